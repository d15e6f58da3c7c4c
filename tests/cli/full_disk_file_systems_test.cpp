#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/target_files.hpp"
#include "cli/test_disks.hpp"
#include "support/test_support.hpp"

// What `-o` leaves of a file written in place on a nearly full disk, on file systems that set room
// aside and write over old blocks each in their own way: btrfs copies every change to new blocks,
// XFS copies the blocks a reflink shares and wants room again for blocks a file already has, ext4
// and tmpfs write over the old blocks; FUSE (bindfs) and overlay layers tell nothing of what lies
// beneath them. Each is a small file system of the test's own.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

constexpr std::size_t KB = 1024;
constexpr std::size_t BLOCK = 4096;

// The runner's old file: a pattern no result shares, zeros at [hole_from, hole_to) left a hole.
void put_old_file(const fs::path& path, std::size_t size, std::size_t hole_from,
                  std::size_t hole_to, uid_t owner, gid_t group, mode_t mode) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), hole_from, 0), static_cast<ssize_t>(hole_from));
    EXPECT_EQ(pwrite(fd, bytes.data() + hole_to, size - hole_to, static_cast<off_t>(hole_to)),
              static_cast<ssize_t>(size - hole_to));
    EXPECT_EQ(fchown(fd, owner, group), 0);
    EXPECT_EQ(fchmod(fd, mode), 0);
    close(fd);
}

// Root's old file in root's 0755 folder, writable by all: a user may write it, but make no file
// beside it.
enum class Shape { Plain, WithHole, SharedWithCopy, SharedInRootsFolder, InRootsFolder };
enum class Outcome { Written, Refused, OldOrNew };

// What `parse` reads and writes.
struct Input {
    std::string path;
    std::string result;
};

// One file written in place: its old size and shape, the free room left, and whether the run has
// a file-size limit inside the last block of the result (above the result, below its round-up to
// a block).
struct Case {
    std::size_t old_size;
    Shape shape;
    std::size_t free_room;
    const Input& input;
    bool limit_in_last_block = false;
    // How near to `free_room` the disk is filled.
    std::uint64_t close_enough = 8192;
};

// Where a case's files are: `folder` as the program sees it, `below` the same folder on the disk
// beneath a layer (where a reflink is made and room is taken).
struct Place {
    fs::path folder;
    fs::path below;
};

// Makes the case's files, fills the disk, runs the program as the runner and checks that each
// name ends with all of its old bytes or the whole result, that the outcome is the one expected
// where one is, that a refused write leaves the room in use as it was, and that no file is left
// behind. A case that needs a reflink where none can be made is added to `skipped` as `why`.
void run_case(TestDisk& disk, const Place& place, const Runner& runner, const Case& row,
              Outcome outcome, const std::string& why, std::vector<std::string>& skipped) {
    const bool roots = row.shape == Shape::SharedInRootsFolder || row.shape == Shape::InRootsFolder;
    const uid_t owner = roots ? 0 : runner.uid;
    const gid_t group = roots ? 0 : runner.gid;
    make_folder(place.folder, 0755, owner, group);
    const std::string out = (place.folder / "out.json").string();
    const std::string other = (place.folder / "other-name.json").string();
    const std::string copy = (place.folder / "copy.json").string();
    const bool holed = row.shape == Shape::WithHole;
    put_old_file(out, row.old_size, holed ? 64 * KB : row.old_size,
                 holed ? row.old_size - 64 * KB : row.old_size, owner, group, roots ? 0666 : 0644);
    fs::create_hard_link(out, other);
    if (row.shape == Shape::SharedWithCopy || row.shape == Shape::SharedInRootsFolder) {
        const int from = open((place.below / "out.json").c_str(), O_RDONLY | O_CLOEXEC);
        const int to =
            open((place.below / "copy.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool cloned = ioctl(to, FICLONE, from) == 0;
        close(from);
        close(to);
        if (!cloned) {
            if (!std::count(skipped.begin(), skipped.end(), why)) skipped.push_back(why);
            fs::remove_all(place.folder);
            return;
        }
    }
    const std::set<std::string> entries = names_in(place.folder);
    const std::string old_bytes = look(out).bytes;
    const std::string copy_bytes = look(copy).bytes;
    const std::string& result = row.input.result;
    rlim_t limit = 0;
    if (row.limit_in_last_block) {
        ASSERT_NE(result.size() % BLOCK, 0u) << "the result ends on a block boundary";
        limit = result.size() + (BLOCK - result.size() % BLOCK) / 2;
    }
    // A row runs only on the disk it describes.
    const TestDisk::Level level = disk.fill_until(row.free_room, row.close_enough);
    if (!level.failure.empty()) {
        ADD_FAILURE() << level.failure;
        disk.empty();
        fs::remove_all(place.folder);
        return;
    }
    const std::uint64_t room_before = level.room;
    SCOPED_TRACE("free before the run: " + std::to_string(room_before));

    const testing::ProgramRun run =
        run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", row.input.path, "-o", out}, limit);
    const bool written = run.status == 0;
    if (outcome != Outcome::OldOrNew) {
        EXPECT_EQ(written, outcome == Outcome::Written) << run.err;
    }
    for (const std::string& name : {out, other}) {
        const std::string now = look(name).bytes;
        EXPECT_TRUE(now == (written ? result : old_bytes))
            << name << " holds " << now.size() << " bytes, "
            << (now == old_bytes || now == result ? "the other whole ones" : "a mix");
    }
    EXPECT_TRUE(look(copy).bytes == copy_bytes) << "the copy has changed";
    EXPECT_EQ(names_in(place.folder), entries);
    if (!written) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "error: Failed to write '" + out + "': No space left on device (os error 28)\n");
        EXPECT_EQ(disk.free_room(), room_before) << "the room in use has changed";
    }
    disk.empty();
    fs::remove_all(place.folder);
}

struct Runners {
    std::vector<std::string> skipped;
    std::vector<Runner> runners;
    bool usable = false;
};

// Root and a user, or why the test cannot run here.
Runners set_up() {
    Runners setup;
    if (geteuid() != 0 || !testing::own_mount_namespace()) {
        setup.skipped.push_back("full file systems: not root, or no mounts of the test's own");
        return setup;
    }
    setup.runners = testing::targets::runners(setup.skipped);
    setup.usable = true;
    return setup;
}

// Inputs for `parse` whose results are about as long as the notes they carry.
std::vector<Input> make_inputs(const Scratch& scratch, std::initializer_list<std::size_t> notes) {
    std::vector<Input> inputs;
    for (const std::size_t note : notes) {
        inputs.push_back({(scratch.root() / ("in-" + std::to_string(note) + ".json")).string(),
                          invoice_with_note(note)});
        put(inputs.back().path, inputs.back().result, 0644, 0, 0);
    }
    return inputs;
}

struct FileSystem {
    std::string name;
    std::string type;
    std::string mkfs;  // none for a tmpfs
    off_t size;        // small, and no smaller than mkfs takes
    Layer layer = Layer::None;
};

// A disk of the file system's type with its layer over it, or why none can be had here.
struct Mounted {
    std::unique_ptr<TestDisk> disk;
    std::unique_ptr<LayerMount> layer;
    fs::path at;     // where the program writes
    fs::path below;  // the same folder on the disk
    std::string failure;
};

Mounted mount_file_system(const FileSystem& file_system, const Scratch& scratch) {
    Mounted mounted;
    const std::string tool = file_system.mkfs.substr(0, file_system.mkfs.find(' '));
    if (!tool.empty() && !testing::tool_available("command -v " + tool)) {
        mounted.failure = file_system.name + ": no " + tool;
        return mounted;
    }
    if (file_system.layer == Layer::Bindfs && !testing::tool_available("command -v bindfs")) {
        mounted.failure = file_system.name + ": no bindfs (Debian bindfs)";
        return mounted;
    }
    const fs::path disk_at = scratch.root() / (file_system.name + "-disk");
    mounted.disk =
        std::make_unique<TestDisk>(file_system.type, file_system.mkfs, file_system.size,
                                   scratch.root() / (file_system.name + ".img"), disk_at);
    if (!mounted.disk->failure().empty()) {
        mounted.failure = file_system.name + ": " + mounted.disk->failure();
        return mounted;
    }
    mounted.at = mounted.below = disk_at;
    if (file_system.layer == Layer::None) return mounted;
    mounted.at = scratch.root() / file_system.name;
    mounted.layer = std::make_unique<LayerMount>(file_system.layer, disk_at, mounted.at);
    if (file_system.layer == Layer::Overlay) mounted.below = disk_at / "upper";
    if (!mounted.layer->failure().empty()) {
        mounted.failure = file_system.name + ": " + mounted.layer->failure();
    }
    return mounted;
}

// Whether the file system could be had here; else why not is noted, and fails where the tools are
// required.
bool usable(const Mounted& mounted, Runners& setup) {
    if (mounted.failure.empty()) return true;
    if (testing::tools_required()) ADD_FAILURE() << "required: " << mounted.failure;
    setup.skipped.push_back(mounted.failure);
    return false;
}

// Root and a user to run each case as, with what could not be had here reported when a test ends.
class CliOutputFileSystems : public ::testing::Test {
  protected:
    void SetUp() override {
        setup = set_up();
        if (setup.usable) return;
        // A fatal failure, so that the test itself does not run.
        if (testing::tools_required()) FAIL() << "required: " << setup.skipped.back();
        GTEST_SKIP() << setup.skipped.back();
    }
    void TearDown() override { report_skipped(setup.skipped); }

    Runners setup;
};

const FileSystem BTRFS = {"btrfs", "btrfs", "mkfs.btrfs -q", off_t{128} << 20};
const FileSystem XFS = {"xfs", "xfs", "mkfs.xfs -q -f", off_t{300} << 20};
// No blocks kept for root, so that root finds the disk as full as a user does.
const FileSystem EXT4 = {"ext4", "ext4", "mkfs.ext4 -q -m 0", off_t{32} << 20};

// A file with a second name is written in place. On a nearly full disk each of its names ends
// with all of its old bytes or the whole result, a result that fits in the file's blocks and the
// free room is written, and a refused write leaves the room in use as it was.
TEST_F(CliOutputFileSystems, InPlaceWritesOnAFullDiskLeaveTheOldBytesOrTheWholeResult) {
    Scratch scratch;
    // Results of about 4.5 KB, 300 KB, 690 KB and 1.37 MB.
    const std::vector<Input> inputs = make_inputs(scratch, {1400, 300000, 700000, 1370000});
    const Input& short_one = inputs[0];
    const Input& fifth_one = inputs[1];
    const Input& middle_one = inputs[2];
    const Input& long_one = inputs[3];

    struct Row {
        const char* name;
        Case shape;
        Outcome outcome;
    };
    const Row rows[] = {
        {"a short result over a long file",
         {1340 * KB, Shape::Plain, 20 * KB, short_one},
         Outcome::Written},
        {"a shorter result than the file, longer than the free room",
         {1340 * KB, Shape::Plain, 20 * KB, middle_one},
         Outcome::OldOrNew},
        {"a long result, the room for its tail free but not for all of it",
         {605 * KB, Shape::Plain, 1270 * KB, long_one},
         Outcome::OldOrNew},
        {"a long result beyond the free room",
         {300 * KB, Shape::Plain, 20 * KB, long_one},
         Outcome::Refused},
        {"a result over holes larger than the free room",
         {1340 * KB, Shape::WithHole, 20 * KB, long_one},
         Outcome::Refused},
        {"a result over blocks shared with a copy, larger than the free room",
         {1270 * KB, Shape::SharedWithCopy, 700 * KB, long_one},
         Outcome::Refused},
        {"a result a fifth of the file, longer than the free room",
         {1500 * KB, Shape::Plain, 72 * KB, fifth_one},
         Outcome::OldOrNew},
        {"root's file in root's folder, shared with a copy, longer than the free room",
         {1340 * KB, Shape::SharedInRootsFolder, 72 * KB, fifth_one},
         Outcome::Refused},
        {"a shared file, a file-size limit inside the result's last block, a full disk",
         {1340 * KB, Shape::SharedWithCopy, 20 * KB, fifth_one, true},
         Outcome::Refused},
        {"a shared file, a file-size limit inside the result's last block, room for the result",
         {1340 * KB, Shape::SharedWithCopy, 400 * KB, fifth_one, true},
         Outcome::Written},
    };
    const FileSystem file_systems[] = {
        XFS,
        BTRFS,
        EXT4,
        {"tmpfs", "tmpfs", "", off_t{16} << 20},
        {"bindfs-over-btrfs", "btrfs", BTRFS.mkfs, BTRFS.size, Layer::Bindfs},
        {"bindfs-over-ext4", "ext4", EXT4.mkfs, EXT4.size, Layer::Bindfs},
        {"overlay-over-btrfs", "btrfs", BTRFS.mkfs, BTRFS.size, Layer::Overlay},
        {"overlay-over-ext4", "ext4", EXT4.mkfs, EXT4.size, Layer::Overlay},
    };

    for (const FileSystem& file_system : file_systems) {
        SCOPED_TRACE(file_system.name);
        Mounted mounted = mount_file_system(file_system, scratch);
        if (!usable(mounted, setup)) continue;
        int case_number = 0;
        for (const Runner& runner : setup.runners) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.name) + ", as " + runner.name);
                const std::string folder = "case-" + std::to_string(case_number++);
                run_case(*mounted.disk, {mounted.at / folder, mounted.below / folder}, runner,
                         row.shape, row.outcome,
                         file_system.name + ": " + row.name + ": no reflink", setup.skipped);
            }
        }
    }
}

// A shorter result over a file that shares its blocks with a reflink copy, so that the new bytes
// come from a copy cloned in, with the free room in 4 KB steps around the copy's size: at every
// step each name ends all old or all new, and where the room holds the copy and what maps it, all
// new.
TEST_F(CliOutputFileSystems, AShorterResultClonedInLeavesNoFilePartNewPartOld) {
    Scratch scratch;
    const std::vector<Input> inputs = make_inputs(scratch, {300000});
    const std::size_t copy_size = (inputs[0].result.size() + BLOCK - 1) / BLOCK * BLOCK;
    for (const FileSystem& file_system : {XFS, BTRFS}) {
        SCOPED_TRACE(file_system.name);
        Mounted mounted = mount_file_system(file_system, scratch);
        if (!usable(mounted, setup)) continue;
        int case_number = 0;
        for (const Runner& runner : setup.runners) {
            for (std::size_t free_room = copy_size - 7 * BLOCK; free_room <= copy_size + 6 * BLOCK;
                 free_room += BLOCK) {
                SCOPED_TRACE(std::to_string(free_room) + " B free, as " + runner.name);
                const std::string folder = "case-" + std::to_string(case_number++);
                // XFS sets aside room for the blocks that map the copy as well (5 blocks here).
                const Outcome outcome =
                    free_room >= copy_size + 5 * BLOCK ? Outcome::Written : Outcome::OldOrNew;
                run_case(*mounted.disk, {mounted.at / folder, mounted.below / folder}, runner,
                         {1340 * KB, Shape::SharedWithCopy, free_room, inputs[0], false, 2048},
                         outcome, file_system.name + ": no reflink", setup.skipped);
            }
        }
    }
}

// Where the system sets no room aside but cutting a file frees its blocks, a file whose result fits
// once it is cut is written, as the shell's `>` writes it, though the free room alone would not
// hold the whole result: ext3's files without extents, and ramfs, which counts no free room at all
// (a user there may write root's file in root's folder, but make no copy beside it).
TEST_F(CliOutputFileSystems, WhereNoRoomCanBeSetAsideAFileThatFitsOnceCutIsWritten) {
    Scratch scratch;
    const std::vector<Input> inputs = make_inputs(scratch, {700000});
    struct Row {
        const char* name;
        Case shape;
    };
    struct Disk {
        FileSystem file_system;
        std::vector<Row> rows;
    };
    const Disk disks[] = {
        {{"ext3", "ext3", "mkfs.ext3 -q -m 0 -b 4096", off_t{32} << 20},
         {{"a longer result", {300 * KB, Shape::Plain, 500 * KB, inputs[0]}},
          {"a shorter result over holes", {1340 * KB, Shape::WithHole, 600 * KB, inputs[0]}}}},
        {{"ramfs", "ramfs", "", 0},
         {{"a longer result", {300 * KB, Shape::Plain, 0, inputs[0]}},
          {"root's file in root's folder", {300 * KB, Shape::InRootsFolder, 0, inputs[0]}}}},
    };
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.file_system.name);
        Mounted mounted = mount_file_system(disk.file_system, scratch);
        if (!usable(mounted, setup)) continue;
        int case_number = 0;
        for (const Runner& runner : setup.runners) {
            for (const Row& row : disk.rows) {
                SCOPED_TRACE(std::string(row.name) + ", as " + runner.name);
                const fs::path folder = mounted.at / ("case-" + std::to_string(case_number++));
                run_case(*mounted.disk, {folder, folder}, runner, row.shape, Outcome::Written,
                         disk.file_system.name + ": no reflink", setup.skipped);
            }
        }
    }
}

// A hard-linked file on btrfs, bind-mounted over a file in a folder of a full ext4: an anonymous
// file made in the folder lands on the ext4, where it proves nothing of the room on the btrfs and
// no clone reaches the file. A result that fits the btrfs is written, and the ext4 keeps its
// room.
TEST_F(CliOutputFileSystems, AFileBoundIntoAFolderOfAnotherFileSystemIsWrittenWhereItLies) {
    Scratch scratch;
    const std::vector<Input> inputs = make_inputs(scratch, {300000, 1370000});
    Mounted btrfs = mount_file_system(BTRFS, scratch);
    Mounted ext4 = mount_file_system(EXT4, scratch);
    if (!usable(btrfs, setup) || !usable(ext4, setup)) GTEST_SKIP() << setup.skipped.back();
    struct Row {
        const char* name;
        std::size_t old_size;
        const Input& input;
    };
    const Row rows[] = {
        {"a shorter result", 1500 * KB, inputs[0]},
        {"a longer result", 300 * KB, inputs[1]},
    };
    int case_number = 0;
    for (const Runner& runner : setup.runners) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", as " + runner.name);
            const std::string case_name = "case-" + std::to_string(case_number++);
            const fs::path lies = btrfs.at / case_name;
            const fs::path seen = ext4.at / case_name;
            make_folder(lies, 0755, runner.uid, runner.gid);
            make_folder(seen, 0755, runner.uid, runner.gid);
            put_old_file(lies / "out.json", row.old_size, row.old_size, row.old_size, runner.uid,
                         runner.gid, 0644);
            fs::create_hard_link(lies / "out.json", lies / "other-name.json");
            const std::string out = (seen / "out.json").string();
            put(out, "", 0644, runner.uid, runner.gid);
            ASSERT_EQ(mount((lies / "out.json").c_str(), out.c_str(), nullptr, MS_BIND, nullptr), 0)
                << std::strerror(errno);
            const std::set<std::string> entries = names_in(seen);
            const TestDisk::Level level = ext4.disk->fill_until(20 * KB);
            // The disk's own teardown takes the bound file away.
            ASSERT_EQ(level.failure, "");
            const std::uint64_t ext4_room = level.room;

            const testing::ProgramRun run =
                run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", row.input.path, "-o", out});
            EXPECT_EQ(run.status, 0) << run.err;
            for (const fs::path& name : {lies / "out.json", lies / "other-name.json"}) {
                EXPECT_TRUE(look(name).bytes == row.input.result)
                    << name << " holds " << look(name).bytes.size() << " bytes";
            }
            EXPECT_EQ(names_in(seen), entries);
            EXPECT_EQ(ext4.disk->free_room(), ext4_room) << "the room in use on ext4 has changed";
            umount2(out.c_str(), MNT_DETACH);
            ext4.disk->empty();
            fs::remove_all(seen);
            fs::remove_all(lies);
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
