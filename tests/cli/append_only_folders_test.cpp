#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/target_files.hpp"
#include "support/test_support.hpp"

// `-o` into a folder whose entries can be neither renamed nor removed (append-only, immutable):
// the program writes where the shell's `>` of the same user writes and refuses where it refuses,
// and never leaves a hidden file, which nobody could remove there.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

// Gives the folder the append-only or immutable flag, or clears both (0), by the kernel's own
// call, as chattr does. 0, or the error.
int set_folder_flags(const fs::path& folder, int wanted) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    int code = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = (flags & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | wanted;
    if (code == 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) code = errno;
    close(fd);
    return code;
}

// Folders given a flag, cleared again however the test ends: declared after the scratch folder,
// it goes first, so that the scratch folder can be removed.
class FlaggedFolders {
  public:
    FlaggedFolders() = default;
    FlaggedFolders(const FlaggedFolders&) = delete;
    FlaggedFolders& operator=(const FlaggedFolders&) = delete;
    ~FlaggedFolders() {
        for (const fs::path& folder : folders_) set_folder_flags(folder, 0);
    }
    void set(const fs::path& folder, int flag) {
        folders_.push_back(folder);
        ASSERT_EQ(set_folder_flags(folder, flag), 0) << folder;
    }

  private:
    std::vector<fs::path> folders_;
};

// Why a folder's flags cannot be set here, or nothing when they can.
std::string flag_support(const Scratch& scratch) {
    if (geteuid() != 0) return "needs root to give a folder the append-only flag";
    const fs::path probe = scratch.root() / "probe";
    fs::create_directory(probe);
    const int code = set_folder_flags(probe, FS_APPEND_FL);
    set_folder_flags(probe, 0);
    fs::remove(probe);
    if (code == 0) return "";
    return "the file system of " + scratch.root().string() +
           " takes no append-only flag: " + std::strerror(code);
}

const std::string OLD_BYTES = "earlier result";

// What a case puts in its folder before the flag is set: the -o path, and the names that end
// with the result where the write goes through, or keep what they hold where it is refused.
struct Kind {
    const char* name;
    std::function<std::string(const Runner&, const fs::path&, std::vector<std::string>&)> setup;
};

const Kind KINDS[] = {
    {"a new name",
     [](const Runner&, const fs::path& folder, std::vector<std::string>& names) {
         names = {(folder / "out.json").string()};
         return names[0];
     }},
    {"a file with one name",
     [](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
         names = {(folder / "out.json").string()};
         put(names[0], OLD_BYTES, 0644, runner.uid, runner.gid);
         return names[0];
     }},
    {"a file with a second name",
     [](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
         names = {(folder / "out.json").string(), (folder / "other-name.json").string()};
         put(names[0], OLD_BYTES, 0644, runner.uid, runner.gid);
         fs::create_hard_link(names[0], names[1]);
         return names[0];
     }},
    {"a new name behind a dangling link of one's own",
     [](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
         const fs::path link = folder / "out.json";
         fs::create_symlink("made.json", link);
         EXPECT_EQ(lchown(link.c_str(), runner.uid, runner.gid), 0);
         names = {(folder / "made.json").string()};
         return link.string();
     }},
    // A drop box: its flags cannot be read through a descriptor opened for reading.
    {"a new name in root's folder that others may write but not list",
     [](const Runner&, const fs::path& folder, std::vector<std::string>& names) {
         make_folder(folder, 0733, 0, 0);
         names = {(folder / "out.json").string()};
         return names[0];
     }},
};

// What every test here starts from: a scratch folder whose folders take flags (cleared before it
// goes), the runners, and an input whose result is `json`.
class CliFoldersWhoseEntriesStay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = flag_support(scratch); !why.empty()) {
            if (testing::tools_required()) FAIL() << "cannot run here: " << why;
            GTEST_SKIP() << "skipped: " << why;
        }
        put(input, json, 0644, 0, 0);
    }
    void TearDown() override { report_skipped(skipped); }

    Scratch scratch;
    FlaggedFolders flagged;
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string input = (scratch.root() / "in.json").string();
};

// Each kind of target in an append-only and in an immutable folder, built twice: the shell's `>`
// of the runner writes one, the program the other. The program succeeds exactly where the shell
// does, with the system's reason where it does not; an existing file keeps its inode and all its
// names, and both folders end with the same names: no hidden file, nothing more made.
TEST_F(CliFoldersWhoseEntriesStay, AreWrittenAsTheShellWritesThem) {
    struct Flag {
        const char* name;
        int flag;
    };
    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Flag& flag :
             {Flag{"append-only", FS_APPEND_FL}, Flag{"immutable", FS_IMMUTABLE_FL}}) {
            for (const Kind& kind : KINDS) {
                SCOPED_TRACE(std::string(kind.name) + " in an " + flag.name + " folder, as " +
                             runner.name);
                const std::string number = std::to_string(case_number++);
                const fs::path shell_folder = scratch.root() / ("shell-" + number);
                const fs::path folder = scratch.root() / ("case-" + number);
                std::vector<std::string> shell_names, names;
                make_folder(shell_folder, 0755, runner.uid, runner.gid);
                make_folder(folder, 0755, runner.uid, runner.gid);
                const std::string shell_out = kind.setup(runner, shell_folder, shell_names);
                const std::string out = kind.setup(runner, folder, names);
                flagged.set(shell_folder, flag.flag);
                flagged.set(folder, flag.flag);
                std::vector<Look> before;
                for (const std::string& name : names) before.push_back(look(name));

                const ShellAnswer shell = shell_writes(runner, shell_out);
                const testing::ProgramRun run =
                    run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out});
                EXPECT_EQ(run.status, shell.wrote ? 0 : 1) << run.err;
                if (shell.wrote) {
                    EXPECT_EQ(run.err,
                              "Wrote " + std::to_string(json.size()) + " bytes -> " + out + "\n");
                } else {
                    EXPECT_TRUE(refused_for(run.err, out, shell.reason))
                        << run.err << " where the shell says " << shell.reason;
                }
                for (std::size_t i = 0; i < names.size(); ++i) {
                    SCOPED_TRACE(names[i]);
                    const Look after = look(names[i]);
                    EXPECT_TRUE(after.bytes == (shell.wrote ? json : before[i].bytes))
                        << "now " << after.bytes.size() << " bytes";
                    if (before[i].exists) {
                        EXPECT_EQ(after.inode, before[i].inode);
                    }
                }
                EXPECT_EQ(names_in(folder), names_in(shell_folder));
            }
        }
    }
}

// A result beyond the file-size limit is refused before anything is made in an append-only
// folder, at a new name and behind a dangling link: a file made there could not be removed
// again. (The shell's `>` would leave an empty file there for good.)
TEST_F(CliFoldersWhoseEntriesStay, GetNothingMadeForAResultBeyondTheFileSizeLimit) {
    const rlim_t limit = json.size() / 2;

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Kind& kind : {KINDS[0], KINDS[3]}) {
            SCOPED_TRACE(std::string(kind.name) + ", as " + runner.name);
            const fs::path folder = scratch.root() / ("case-" + std::to_string(case_number++));
            make_folder(folder, 0755, runner.uid, runner.gid);
            std::vector<std::string> names;
            const std::string out = kind.setup(runner, folder, names);
            flagged.set(folder, FS_APPEND_FL);
            const std::set<std::string> entries = names_in(folder);

            const testing::ProgramRun run =
                run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out}, limit);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err,
                      "error: Failed to write '" + out + "': File too large (os error 27)\n");
            EXPECT_EQ(names_in(folder), entries);
        }
    }
}

#if defined(__x86_64__)
// Another user takes the new name in an append-only folder just before the program's create:
// the create fails, the run ends with status 1 and the system's reason, and what was planted,
// and what a planted link names, is left exactly as it was, with no other name in the folder.
TEST_F(CliFoldersWhoseEntriesStay, KeepANameTakenDuringTheRunAsItIs) {
    const std::string theirs = "another user's bytes\n";

    struct Planted {
        const char* name;
        // Plants at `out`; `aside` is a path outside the folder the planted entry may name.
        std::function<void(const fs::path& out, const fs::path& aside)> plant;
        bool aside_exists;
    };
    const auto link_of_other = [](const fs::path& target, const fs::path& out) {
        fs::create_symlink(target, out);
        EXPECT_EQ(lchown(out.c_str(), OTHER, OTHER_GROUP), 0);
    };
    const Planted cases[] = {
        {"another user's file",
         [&](const fs::path& out, const fs::path&) { put(out, theirs, 0644, OTHER, OTHER_GROUP); },
         false},
        {"another user's link to a file anyone may write",
         [&](const fs::path& out, const fs::path& aside) {
             put(aside, theirs, 0666, OTHER, OTHER_GROUP);
             link_of_other(aside, out);
         },
         true},
        {"a dangling link",
         [&](const fs::path& out, const fs::path& aside) { link_of_other(aside, out); }, false},
    };

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Planted& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", as " + runner.name);
            const std::string number = std::to_string(case_number++);
            const fs::path folder = scratch.root() / ("case-" + number);
            const fs::path aside = scratch.root() / ("aside-" + number);
            const fs::path out = folder / "out.json";
            make_folder(folder, 0755, runner.uid, runner.gid);
            flagged.set(folder, FS_APPEND_FL);

            const testing::ProgramRun run = run_with_another_process(
                as_runner(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out.string()}), 0,
                Moment::BeforeTheCreate, [&] { c.plant(out, aside); });
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err,
                      "error: Failed to write '" + out.string() + "': File exists (os error 17)\n");
            EXPECT_EQ(names_in(folder), (std::set<std::string>{"out.json"}));
            if (fs::is_symlink(out)) {
                EXPECT_EQ(fs::read_symlink(out), aside);
            } else {
                EXPECT_EQ(look(out.string()).bytes, theirs);
                EXPECT_EQ(look(out.string()).uid, OTHER);
            }
            EXPECT_EQ(fs::exists(aside), c.aside_exists);
            if (c.aside_exists) {
                EXPECT_EQ(look(aside.string()).bytes, theirs);
            }
        }
    }
}
#endif

}  // namespace
}  // namespace brenmoorwick
