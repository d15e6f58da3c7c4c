#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/target_files.hpp"
#include "support/test_support.hpp"

// What `-o` leaves of a file written in place on a nearly full disk, on file systems that set room
// aside and write over old blocks each in their own way: btrfs copies every change to new blocks,
// XFS copies the blocks a reflink shares and wants room again for blocks a file already has, ext4
// and tmpfs write over the old blocks. Each is a small file system of the test's own.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

// A file system at `at` in the test's own mounts: a tmpfs, or what `mkfs` makes on a sparse image
// attached to a loop device. Unmounted, detached and removed when it goes, however the test ends.
class TestDisk {
  public:
    TestDisk(const std::string& type, const std::string& mkfs, off_t size, const fs::path& image,
             const fs::path& at)
        : image_(image), at_(at) {
        make_folder(at, 0755, 0, 0);
        std::string device = "tmpfs";
        std::string options;
        if (mkfs.empty()) {
            options = "size=" + std::to_string(size);
        } else {
            image_fd_ = open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (image_fd_ < 0 || ftruncate(image_fd_, size) != 0) {
                failure_ = "no image file: " + std::string(std::strerror(errno));
                return;
            }
            int status = -1;
            const std::string said =
                testing::run_command(mkfs + " '" + image.string() + "' 2>&1", "", &status);
            if (status != 0) {
                failure_ = mkfs + " failed: " + said;
                return;
            }
            device = attach();
            if (device.empty()) return;
        }
        if (mount(device.c_str(), at.c_str(), type.c_str(), 0, options.c_str()) != 0) {
            failure_ = "no " + type + " mount: " + std::strerror(errno);
            return;
        }
        mounted_ = true;
        root_ = open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;
    ~TestDisk() {
        if (root_ >= 0) close(root_);
        if (mounted_ && umount(at_.c_str()) != 0) umount2(at_.c_str(), MNT_DETACH);
        if (loop_ >= 0) {
            ioctl(loop_, LOOP_CLR_FD);
            close(loop_);
        }
        if (image_fd_ >= 0) {
            close(image_fd_);
            std::error_code ignored;
            fs::remove(image_, ignored);
        }
    }

    // Why the file system could not be had, or nothing.
    const std::string& failure() const { return failure_; }

    // The room left for an ordinary user's file, once all that was written or freed is settled.
    std::uint64_t free_room() const {
        syncfs(root_);
        struct statvfs info {};
        statvfs(at_.c_str(), &info);
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }

    // Takes room with files of no bytes set aside until about `left` is free.
    void fill_until(std::uint64_t left) {
        constexpr std::uint64_t CLOSE_ENOUGH = 8192;
        for (int round = 0; round < 4; ++round) {
            const std::uint64_t now = free_room();
            if (now <= left + CLOSE_ENOUGH) return;
            const int fd = open(filler(fillers_++).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(fallocate(fd, 0, 0, static_cast<off_t>(now - left)), 0)
                << std::strerror(errno);
            close(fd);
        }
    }

    // Gives back what fill_until took.
    void empty() {
        for (; fillers_ > 0; --fillers_) fs::remove(filler(fillers_ - 1));
    }

  private:
    fs::path filler(int number) const { return at_ / ("filler-" + std::to_string(number)); }

    // The loop device over the image, which detaches by itself once nothing holds it, as when the
    // end of the test's process takes its mounts away: its path, or nothing.
    std::string attach() {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            failure_ = "no loop devices: " + std::string(std::strerror(errno));
            return "";
        }
        std::string device;
        // Another process may take the free device first.
        for (int attempt = 0; attempt < 10 && device.empty(); ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) break;
            const std::string path = "/dev/loop" + std::to_string(number);
            loop_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (loop_ < 0) continue;
            loop_config config{};
            config.fd = static_cast<std::uint32_t>(image_fd_);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(loop_, LOOP_CONFIGURE, &config) == 0) {
                device = path;
            } else {
                close(loop_);
                loop_ = -1;
            }
        }
        if (device.empty()) failure_ = "no free loop device: " + std::string(std::strerror(errno));
        close(control);
        return device;
    }

    fs::path image_;
    fs::path at_;
    int image_fd_ = -1;
    int loop_ = -1;
    int root_ = -1;
    bool mounted_ = false;
    int fillers_ = 0;
    std::string failure_;
};

// The runner's old file: a pattern no result shares, zeros at [hole_from, hole_to) left a hole.
void put_old_file(const fs::path& path, std::size_t size, std::size_t hole_from,
                  std::size_t hole_to, const Runner& runner) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), hole_from, 0), static_cast<ssize_t>(hole_from));
    EXPECT_EQ(pwrite(fd, bytes.data() + hole_to, size - hole_to, static_cast<off_t>(hole_to)),
              static_cast<ssize_t>(size - hole_to));
    EXPECT_EQ(fchown(fd, runner.uid, runner.gid), 0);
    close(fd);
}

enum class Shape { Plain, WithHole, SharedWithCopy };
enum class Outcome { Written, Refused, OldOrNew };

// A file with a second name is written in place. On a nearly full disk each of its names ends
// with all of its old bytes or the whole result, a result that fits in the file's blocks and the
// free room is written, and a refused write leaves the room in use as it was.
TEST(CliOutputFileSystems, InPlaceWritesOnAFullDiskLeaveTheOldBytesOrTheWholeResult) {
    std::vector<std::string> skipped;
    const auto unavailable = [&](const std::string& why) {
        if (testing::tools_required()) ADD_FAILURE() << "required: " << why;
        skipped.push_back(why);
    };
    if (geteuid() != 0 || !testing::own_mount_namespace()) {
        unavailable("full file systems: not root, or no mounts of the test's own");
        report_skipped(skipped);
        GTEST_SKIP() << skipped.back();
    }
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    Scratch scratch;
    // What `parse` reads and writes: a result of about 4.5 KB, 690 KB and 1.37 MB.
    struct Input {
        std::string path;
        std::string result;
    };
    std::vector<Input> inputs;
    for (const std::size_t note : {1400, 700000, 1370000}) {
        inputs.push_back({(scratch.root() / ("in-" + std::to_string(note) + ".json")).string(),
                          invoice_with_note(note)});
        put(inputs.back().path, inputs.back().result, 0644, 0, 0);
    }
    const Input& short_one = inputs[0];
    const Input& middle_one = inputs[1];
    const Input& long_one = inputs[2];

    constexpr std::size_t KB = 1024;
    struct Row {
        const char* name;
        std::size_t old_size;
        Shape shape;
        std::size_t free_room;
        const Input& input;
        Outcome outcome;
    };
    const Row rows[] = {
        {"a short result over a long file", 1340 * KB, Shape::Plain, 20 * KB, short_one,
         Outcome::Written},
        {"a shorter result than the file, longer than the free room", 1340 * KB, Shape::Plain,
         20 * KB, middle_one, Outcome::OldOrNew},
        {"a long result, the room for its tail free but not for all of it", 605 * KB, Shape::Plain,
         1270 * KB, long_one, Outcome::OldOrNew},
        {"a long result beyond the free room", 300 * KB, Shape::Plain, 20 * KB, long_one,
         Outcome::Refused},
        {"a result over holes larger than the free room", 1340 * KB, Shape::WithHole, 20 * KB,
         long_one, Outcome::Refused},
        {"a result over blocks shared with a copy, larger than the free room", 1270 * KB,
         Shape::SharedWithCopy, 700 * KB, long_one, Outcome::Refused},
    };
    struct FileSystem {
        std::string type;
        std::string mkfs;  // none for a tmpfs
        off_t size;        // small, and no smaller than mkfs takes
    };
    const FileSystem file_systems[] = {
        {"xfs", "mkfs.xfs -q -f", off_t{300} << 20},
        {"btrfs", "mkfs.btrfs -q", off_t{128} << 20},
        // No blocks kept for root, so that root finds the disk as full as a user does.
        {"ext4", "mkfs.ext4 -q -m 0", off_t{32} << 20},
        {"tmpfs", "", off_t{16} << 20},
    };

    for (const FileSystem& file_system : file_systems) {
        SCOPED_TRACE(file_system.type);
        const std::string tool = file_system.mkfs.substr(0, file_system.mkfs.find(' '));
        if (!tool.empty() && !testing::tool_available("command -v " + tool)) {
            unavailable(file_system.type + ": no " + tool);
            continue;
        }
        const fs::path at = scratch.root() / file_system.type;
        TestDisk disk(file_system.type, file_system.mkfs, file_system.size,
                      scratch.root() / (file_system.type + ".img"), at);
        if (!disk.failure().empty()) {
            unavailable(file_system.type + ": " + disk.failure());
            continue;
        }
        int case_number = 0;
        for (const Runner& runner : runners) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.name) + ", as " + runner.name);
                const fs::path folder = at / ("case-" + std::to_string(case_number++));
                make_folder(folder, 0755, runner.uid, runner.gid);
                const std::string out = (folder / "out.json").string();
                const std::string other = (folder / "other-name.json").string();
                const std::string copy = (folder / "copy.json").string();
                const bool holed = row.shape == Shape::WithHole;
                put_old_file(out, row.old_size, holed ? 64 * KB : row.old_size,
                             holed ? row.old_size - 64 * KB : row.old_size, runner);
                fs::create_hard_link(out, other);
                if (row.shape == Shape::SharedWithCopy) {
                    const int from = open(out.c_str(), O_RDONLY | O_CLOEXEC);
                    const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    const bool cloned = ioctl(to, FICLONE, from) == 0;
                    close(from);
                    close(to);
                    const std::string why = file_system.type + ": " + row.name + ": no reflink";
                    if (!cloned) {
                        if (!std::count(skipped.begin(), skipped.end(), why))
                            skipped.push_back(why);
                        fs::remove_all(folder);
                        continue;
                    }
                }
                const std::set<std::string> entries = names_in(folder);
                const std::string old_bytes = look(out).bytes;
                const std::string copy_bytes = look(copy).bytes;
                disk.fill_until(row.free_room);
                const std::uint64_t room_before = disk.free_room();
                SCOPED_TRACE("free before the run: " + std::to_string(room_before));
                EXPECT_TRUE(room_before <= row.free_room + 8 * KB &&
                            room_before + 8 * KB >= row.free_room)
                    << "the disk is not filled to about " << row.free_room;

                const testing::ProgramRun run =
                    run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", row.input.path, "-o", out});
                const std::string& result = row.input.result;
                const bool written = run.status == 0;
                if (row.outcome != Outcome::OldOrNew) {
                    EXPECT_EQ(written, row.outcome == Outcome::Written) << run.err;
                }
                for (const std::string& name : {out, other}) {
                    const std::string now = look(name).bytes;
                    EXPECT_TRUE(now == (written ? result : old_bytes))
                        << name << " holds " << now.size() << " bytes, "
                        << (now == old_bytes || now == result ? "the other whole ones" : "a mix");
                }
                EXPECT_TRUE(look(copy).bytes == copy_bytes) << "the copy has changed";
                EXPECT_EQ(names_in(folder), entries);
                if (!written) {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.err, "error: Failed to write '" + out +
                                           "': No space left on device (os error 28)\n");
                    EXPECT_EQ(disk.free_room(), room_before) << "the room in use has changed";
                }
                disk.empty();
                fs::remove_all(folder);
            }
        }
    }
    report_skipped(skipped);
}

}  // namespace
}  // namespace brenmoorwick
