#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/planted_names.hpp"
#include "cli/target_files.hpp"
#include "support/test_support.hpp"

// `-o` in a shared sticky folder such as /tmp, with the kernel's protection of links and files
// there switched on as current distributions ship it: the program refuses exactly where the
// shell's `>` of the same user refuses, and writes just what that `>` would write.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

const char* const PROTECTED_SYMLINKS = "/proc/sys/fs/protected_symlinks";
const char* const PROTECTED_REGULAR = "/proc/sys/fs/protected_regular";

bool write_setting(const char* path, const std::string& value) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

// Both protections at one value for a scope, which no other test of the machine's then changes or
// depends on; the machine's own values come back at its end, however the test ends.
class Protections {
  public:
    explicit Protections(const std::string& value)
        : symlinks_(read_setting(PROTECTED_SYMLINKS)), regular_(read_setting(PROTECTED_REGULAR)) {
        set_ = set_to(value);
    }
    Protections(const Protections&) = delete;
    Protections& operator=(const Protections&) = delete;
    ~Protections() {
        EXPECT_TRUE(write_setting(PROTECTED_SYMLINKS, symlinks_));
        EXPECT_TRUE(write_setting(PROTECTED_REGULAR, regular_));
    }
    bool set() const { return set_; }
    bool set_to(const std::string& value) {
        return write_setting(PROTECTED_SYMLINKS, value) && write_setting(PROTECTED_REGULAR, value);
    }
    // Whether both still hold the value: a process outside these tests may change them too.
    bool still(const std::string& value) const {
        return read_setting(PROTECTED_SYMLINKS) == value + "\n" &&
               read_setting(PROTECTED_REGULAR) == value + "\n";
    }

  private:
    static std::string read_setting(const char* path) {
        try {
            return testing::read_file(path);
        } catch (...) {
            return "0\n";
        }
    }
    ProtectionsLock lock_{ProtectionsLock::Changing};
    std::string symlinks_;
    std::string regular_;
    bool set_ = false;
};

// Runs `one_case` with the protections at `value`, and judges what it found only where they stood
// still meanwhile. A case that saw them change is made anew with them set again, three times at
// most.
void judged_at(Protections& protections, const std::string& value,
               const std::function<void()>& one_case) {
    for (int attempt = 1;; ++attempt) {
        ::testing::TestPartResultArray found;
        bool steady = false;
        {
            const ::testing::ScopedFakeTestPartResultReporter held(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
            steady = protections.set_to(value);
            one_case();
            steady = steady && protections.still(value);
        }
        if (steady || attempt == 3) {
            for (int i = 0; i < found.size(); ++i) {
                const ::testing::TestPartResult& result = found.GetTestPartResult(i);
                ADD_FAILURE_AT(result.file_name() ? result.file_name() : "?", result.line_number())
                    << result.message();
            }
            EXPECT_TRUE(steady) << "another process changed the kernel's protections during "
                                   "each of three tries of the case";
            return;
        }
    }
}

// Every entry under a folder as a path sees it: kind, owner, mode, and the bytes of a file or
// the target of a link. Inodes are left out: the program may replace a file the shell rewrites.
struct Entry {
    char kind;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::string data;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

// The paths at which two trees differ, for the message of a failed comparison.
std::string differences(const Tree& seen, const Tree& wanted) {
    std::string text;
    for (const auto& [path, entry] : seen) {
        const auto other = wanted.find(path);
        if (other == wanted.end()) {
            text += " " + path + " (not wanted)";
        } else if (!(other->second == entry)) {
            text += " " + path + " (differs)";
        }
    }
    for (const auto& [path, entry] : wanted) {
        if (!seen.contains(path)) text += " " + path + " (missing)";
    }
    return text;
}

// Walked by lstat alone: with the protections on, following another user's link in a sticky
// folder is refused to root too.
void add_tree(const fs::path& root, const fs::path& folder, Tree& tree) {
    for (const auto& item : fs::directory_iterator(folder)) {
        struct stat info {};
        if (lstat(item.path().c_str(), &info) != 0) continue;
        Entry entry{'?', info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777), ""};
        if (S_ISLNK(info.st_mode)) {
            entry.kind = 'l';
            entry.data = fs::read_symlink(item.path()).string();
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = 'f';
            entry.data = testing::read_file(item.path().string());
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = 'd';
            add_tree(root, item.path(), tree);
        }
        tree[item.path().lexically_relative(root).string()] = entry;
    }
}

Tree tree_of(const fs::path& root) {
    Tree tree;
    add_tree(root, root, tree);
    return tree;
}

// A case's three folders: a shared sticky folder owned by root, as /tmp is; the runner's own;
// root's own.
struct Folders {
    fs::path shared, home, root_only;
};

struct Case {
    const char* name;
    bool shell_refuses_when_protected;
    // Makes `shared/out.json` what the case needs.
    std::function<void(const Runner&, const Folders&)> setup;
};

// A link in the shared folder, to a path relative to it, so that the two copies of a case
// compare equal.
void link_as(const std::string& target, const fs::path& link, uid_t uid, gid_t gid) {
    fs::create_symlink(target, link);
    EXPECT_EQ(lchown(link.c_str(), uid, gid), 0) << link;
}

// Each case is set up twice in a fresh folder: once for the shell's `printf ... > out`, once for
// the program, both run by the same user. Where the shell is refused, the program is refused
// with the system's message and nothing under the folder changes; where the shell writes, the
// program leaves the same tree, with its bytes where the shell's stand. With the protections off
// the same holds, as it did before they were heeded.
TEST(CliProtectedPaths, OutputIsRefusedExactlyWhereTheShellIsRefused) {
    if (geteuid() != 0 || access(PROTECTED_SYMLINKS, W_OK) != 0 ||
        access(PROTECTED_REGULAR, W_OK) != 0) {
        if (testing::tools_required()) FAIL() << "needs root and a writable /proc/sys/fs";
        GTEST_SKIP() << "skipped: needs root and a writable /proc/sys/fs";
    }
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    Scratch scratch;
    const std::string input = (scratch.root() / "in.json").string();
    const std::string json = invoice_to_json(preset_b2b_de());
    put(input, json, 0644, 0, 0);
    const std::string shell_bytes = "written by the shell\n";
    const std::string old_bytes = "earlier result";

    const Case cases[] = {
        {"another user's link to root's file", true,
         [&](const Runner&, const Folders& f) {
             put(f.root_only / "root.json", old_bytes, 0644, 0, 0);
             link_as("../root-only/root.json", f.shared / "out.json", OTHER, OTHER_GROUP);
         }},
        {"another user's link to the runner's file", true,
         [&](const Runner& runner, const Folders& f) {
             put(f.home / "mine.json", old_bytes, 0644, runner.uid, runner.gid);
             link_as("../home/mine.json", f.shared / "out.json", OTHER, OTHER_GROUP);
         }},
        {"another user's dangling link", true,
         [&](const Runner&, const Folders& f) {
             link_as("../home/new.json", f.shared / "out.json", OTHER, OTHER_GROUP);
         }},
        {"another user's file of mode 0666", true,
         [&](const Runner&, const Folders& f) {
             put(f.shared / "out.json", old_bytes, 0666, OTHER, OTHER_GROUP);
         }},
        {"a link of one's own to one's file", false,
         [&](const Runner& runner, const Folders& f) {
             put(f.home / "mine.json", old_bytes, 0644, runner.uid, runner.gid);
             link_as("../home/mine.json", f.shared / "out.json", runner.uid, runner.gid);
         }},
        {"a file of one's own", false,
         [&](const Runner& runner, const Folders& f) {
             put(f.shared / "out.json", old_bytes, 0644, runner.uid, runner.gid);
         }},
        {"a new name", false, [](const Runner&, const Folders&) {}},
    };

    int case_number = 0;
    for (const char* setting : {"1", "0"}) {
        Protections protections(setting);
        ASSERT_TRUE(protections.set()) << "cannot set the protections to " << setting;
        for (const Runner& runner : runners) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", as " + runner.name + ", protections " +
                             setting);
                judged_at(protections, setting, [&] {
                    // The same case, made anew in its own folder for each of the two runs.
                    const auto prepare = [&] {
                        const fs::path folder =
                            scratch.root() / ("case-" + std::to_string(case_number++));
                        make_folder(folder, 0755, 0, 0);
                        const Folders f{folder / "shared", folder / "home", folder / "root-only"};
                        make_folder(f.shared, 01777, 0, 0);
                        make_folder(f.home, 0755, runner.uid, runner.gid);
                        make_folder(f.root_only, 0755, 0, 0);
                        c.setup(runner, f);
                        return folder;
                    };

                    const fs::path shell_folder = prepare();
                    const Tree shell_before = tree_of(shell_folder);
                    const std::string shell_out = (shell_folder / "shared" / "out.json").string();
                    const testing::ProgramRun shell =
                        run_as(runner,
                               {"sh", "-c", "printf '%s' \"$1\" > \"$0\"", shell_out, shell_bytes});
                    Tree expected = tree_of(shell_folder);
                    const bool refused = shell.status != 0;
                    if (std::string(setting) == "1") {
                        EXPECT_EQ(refused, c.shell_refuses_when_protected) << shell.err;
                    }
                    if (refused) {
                        EXPECT_TRUE(expected == shell_before)
                            << differences(expected, shell_before);
                    }
                    for (auto& [path, entry] : expected) {
                        if (entry.kind == 'f' && entry.data == shell_bytes) entry.data = json;
                    }

                    const fs::path folder = prepare();
                    const std::string out = (folder / "shared" / "out.json").string();
                    const testing::ProgramRun run =
                        run_as(runner, {BRENMOORWICK_CLI_PATH, "preset", "b2b_de", "-o", out});
                    if (refused) {
                        EXPECT_EQ(run.status, 1);
                        EXPECT_EQ(run.err, "error: Failed to write '" + out +
                                               "': " + std::strerror(EACCES) + " (os error 13)\n")
                            << "the shell said: " << shell.err;
                    } else {
                        EXPECT_EQ(run.status, 0) << run.err;
                        EXPECT_EQ(run.err, "Wrote " + std::to_string(json.size()) + " bytes -> " +
                                               out + "\n");
                    }
                    EXPECT_EQ(run.out, "");
                    const Tree after = tree_of(folder);
                    EXPECT_TRUE(after == expected)
                        << "differs from the shell's:" << differences(after, expected);
                });
            }
        }
    }
    report_skipped(skipped);
}

// A name another user takes during the write is replaced or left, never followed, with the
// protections on as they are off.
TEST(CliProtectedPaths, ANamePlantedDuringTheWriteIsNeverFollowed) {
    if (geteuid() != 0 || access(PROTECTED_SYMLINKS, W_OK) != 0 ||
        access(PROTECTED_REGULAR, W_OK) != 0) {
        if (testing::tools_required()) FAIL() << "needs root and a writable /proc/sys/fs";
        GTEST_SKIP() << "skipped: needs root and a writable /proc/sys/fs";
    }
    const Protections protections("1");
    ASSERT_TRUE(protections.set()) << "cannot turn the protections on";
    check_names_planted_during_the_write();
}

}  // namespace
}  // namespace brenmoorwick
