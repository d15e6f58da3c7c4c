#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/planted_names.hpp"
#include "cli/target_files.hpp"
#include "support/test_support.hpp"

// How `-o` treats the file it names, as root and as ordinary users: what is replaced by a
// rename, what is written in place, what is refused, what a signal leaves, and the program's own
// descriptors.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

using Ran = testing::ProgramRun;

enum class Written { Refused, InPlace, Replaced, Created, TooLarge };

// What a case leaves to check after the run, or why it cannot run here.
struct Prepared {
    std::string out = {};
    std::string skip = {};
    std::function<void()> check = [] {};
    bool mode_kept = true;
};

struct Row {
    const char* name;
    Written as_user;
    Written as_root;
    bool needs_root;  // other users' files, or a mount
    std::function<Prepared(const Runner&, const fs::path& folder)> setup;
};

constexpr rlim_t SMALL_FILE_LIMIT = 8192;

// One table of -o targets, each run as root and as an ordinary user (by setpriv) when the test
// runs as root, else as the user it runs as. A file is replaced (a new inode) only where that
// changes nothing but its bytes; otherwise it is written in place (the same inode, its other
// names, ACL and attributes kept), or refused when the user may not write it. Every case keeps
// the owner, the group and the mode, and leaves no stray file in the folder.
TEST(CliOutputTargets, EachTargetIsReplacedWrittenInPlaceOrRefused) {
    const ProtectionsLock steady(ProtectionsLock::Steady);
    const bool root = geteuid() == 0;
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    if (!have_acl_tools() && testing::tools_required()) {
        ADD_FAILURE() << "required tool missing: setfacl and getfacl (Debian acl)";
    }

    Scratch scratch;
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string pdf = convert_input(json, "pdf").value();
    ASSERT_GT(pdf.size(), 2 * SMALL_FILE_LIMIT);
    const std::string input = (scratch.root() / "in.json").string();
    put(input, json, 0644, 0, 0);
    const std::string old_bytes = "earlier result";

    // A file of the runner's own in the case's folder.
    const auto own_file = [&](const Runner& runner, const fs::path& path, mode_t mode) {
        put(path, old_bytes, mode, runner.uid, runner.gid);
    };
    const Row rows[] = {
        {"own file", Written::Replaced, Written::Replaced, false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 0640);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        {"new path: 0666 less the umask", Written::Created, Written::Created, false,
         [&](const Runner&, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             return Prepared{.out = out,
                             .check = [out] { EXPECT_EQ(look(out).mode, mode_t{0644}); }};
         }},
        {"own file of mode 0444", Written::Refused, Written::Replaced, false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 0444);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        {"root's file of mode 0644 in the user's folder", Written::Refused, Written::Replaced, true,
         [&](const Runner&, const fs::path& folder) {
             put(folder / "out.pdf", old_bytes, 0644, 0, 0);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        {"another user's writable file in a sticky folder", Written::InPlace, Written::Replaced,
         true,
         [&](const Runner&, const fs::path& folder) {
             // With the kernel's protection on, the serial tests judge it.
             if (regular_files_protected()) {
                 return Prepared{.skip = "the kernel protects regular files in sticky folders"};
             }
             put(folder / "out.pdf", old_bytes, 0666, OTHER, OTHER_GROUP);
             make_folder(folder, 01777, 0, 0);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        {"writable file in a folder that takes no new file", Written::InPlace, Written::Replaced,
         false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 0644);
             chmod(folder.c_str(), 0555);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        {"file with a second name", Written::InPlace, Written::InPlace, false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 0644);
             const std::string other = (folder / "other-name.pdf").string();
             fs::create_hard_link(folder / "out.pdf", other);
             return Prepared{.out = (folder / "out.pdf").string(), .check = [other, &pdf] {
                                 EXPECT_TRUE(testing::read_file(other) == pdf);
                             }};
         }},
        // Writing drops the set-user-ID bit unless root writes: the system decides, as before.
        {"set-user-ID file", Written::InPlace, Written::InPlace, false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 04755);
             return Prepared{.out = (folder / "out.pdf").string(), .mode_kept = false};
         }},
        {"file with an ACL for another user", Written::InPlace, Written::InPlace, false,
         [&](const Runner& runner, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             if (std::string why = acl_support(folder); !why.empty()) return Prepared{.skip = why};
             own_file(runner, out, 0640);
             EXPECT_TRUE(succeeds("setfacl -m u:" + std::to_string(OTHER) + ":rw '" + out + "'"));
             const std::string acl = acl_of(out);
             EXPECT_NE(acl.find("user:" + std::to_string(OTHER) + ":rw-"), std::string::npos);
             return Prepared{.out = out, .check = [out, acl] { EXPECT_EQ(acl_of(out), acl); }};
         }},
        {"file with a user. attribute", Written::InPlace, Written::InPlace, false,
         [&](const Runner& runner, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             own_file(runner, out, 0644);
             if (setxattr(out.c_str(), "user.origin", "kept", 4, 0) != 0) {
                 return Prepared{.skip = "the filesystem of " + folder.string() +
                                         " takes no user attribute: " + std::strerror(errno)};
             }
             return Prepared{.out = out, .check = [out] {
                                 EXPECT_EQ(attribute_of(out, "user.origin"), "kept");
                             }};
         }},
        // The new file gets what the folder's default ACL grants, as a file that touch makes.
        {"new path in a folder with a default ACL", Written::Created, Written::Created, false,
         [&](const Runner& runner, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             if (std::string why = acl_support(folder); !why.empty()) return Prepared{.skip = why};
             EXPECT_TRUE(succeeds("setfacl -d -m u::rw,g::r,o::-,u:" + std::to_string(OTHER) +
                                  ":rw '" + folder.string() + "'"));
             const std::string touched = (folder / "touched").string();
             EXPECT_EQ(run_as(runner, {"touch", touched}).status, 0);
             const std::string acl = acl_of(touched);
             EXPECT_NE(acl.find("user:" + std::to_string(OTHER) + ":rw-"), std::string::npos);
             EXPECT_NE(acl.find("mask::rw-"), std::string::npos);
             return Prepared{.out = out, .check = [out, acl, touched] {
                                 EXPECT_EQ(acl_of(out), acl);
                                 EXPECT_EQ(look(out).mode, look(touched).mode);
                             }};
         }},
        // A new file would take the folder's default ACL, which the old one does not have.
        {"file without an ACL in a folder with a default ACL", Written::InPlace, Written::InPlace,
         false,
         [&](const Runner& runner, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             if (std::string why = acl_support(folder); !why.empty()) return Prepared{.skip = why};
             own_file(runner, out, 0640);
             const std::string acl = acl_of(out);
             EXPECT_TRUE(succeeds("setfacl -d -m u:" + std::to_string(OTHER) + ":rw '" +
                                  folder.string() + "'"));
             return Prepared{.out = out, .check = [out, acl] { EXPECT_EQ(acl_of(out), acl); }};
         }},
        {"path of 4092 bytes", Written::Replaced, Written::Replaced, false,
         [&](const Runner& runner, const fs::path& folder) {
             std::string path = folder.string();
             constexpr std::size_t LENGTH = 4092;
             while (path.size() + 1 + 200 + 1 + 8 <= LENGTH) {
                 path += "/" + std::string(200, 'd');
                 make_folder(path, 0755, runner.uid, runner.gid);
             }
             path += "/" + std::string(LENGTH - path.size() - 1, 'f');
             own_file(runner, path, 0644);
             EXPECT_EQ(path.size(), LENGTH);
             return Prepared{.out = path};
         }},
        {"own file under a file-size limit", Written::TooLarge, Written::TooLarge, false,
         [&](const Runner& runner, const fs::path& folder) {
             own_file(runner, folder / "out.pdf", 0640);
             return Prepared{.out = (folder / "out.pdf").string()};
         }},
        // A file mounted over another cannot be renamed over.
        {"bind-mounted file", Written::InPlace, Written::InPlace, true,
         [&](const Runner& runner, const fs::path& folder) {
             const std::string out = (folder / "out.pdf").string();
             own_file(runner, folder / "mounted.pdf", 0644);
             own_file(runner, out, 0644);
             if (!testing::own_mount_namespace() ||
                 mount((folder / "mounted.pdf").c_str(), out.c_str(), nullptr, MS_BIND, nullptr) !=
                     0) {
                 return Prepared{.skip =
                                     std::string("no bind mount here: ") + std::strerror(errno)};
             }
             return Prepared{
                 .out = out, .check = [out, folder, &pdf] {
                     EXPECT_TRUE(testing::read_file((folder / "mounted.pdf").string()) == pdf);
                     EXPECT_EQ(umount2(out.c_str(), MNT_DETACH), 0);
                 }};
         }},
    };

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", as " + runner.name);
            if (row.needs_root && !root) {
                skipped.push_back(std::string(row.name) + ": needs root");
                continue;
            }
            const fs::path folder = scratch.root() / ("case-" + std::to_string(case_number++));
            make_folder(folder, 0755, runner.uid, runner.gid);
            const Prepared setup = row.setup(runner, folder);
            if (!setup.skip.empty()) {
                skipped.push_back(std::string(row.name) + ": " + setup.skip);
                continue;
            }
            const fs::path out_folder = fs::path(setup.out).parent_path();
            const std::set<std::string> names = names_in(out_folder);
            const Look before = look(setup.out);
            const Written expected = runner.root() ? row.as_root : row.as_user;

            const Ran run = run_as(
                runner, {BRENMOORWICK_CLI_PATH, "convert", input, "--to", "pdf", "-o", setup.out},
                expected == Written::TooLarge ? SMALL_FILE_LIMIT : 0);
            const Look after = look(setup.out);
            EXPECT_EQ(run.out, "");
            std::set<std::string> names_after = names;
            switch (expected) {
                case Written::Refused:
                case Written::TooLarge:
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.err,
                              "error: Failed to write '" + setup.out + "': " +
                                  (expected == Written::Refused ? "Permission denied (os error 13)"
                                                                : "File too large (os error 27)") +
                                  "\n");
                    EXPECT_EQ(after.bytes, old_bytes);
                    EXPECT_EQ(after.inode, before.inode);
                    break;
                case Written::InPlace:
                case Written::Replaced:
                case Written::Created:
                    EXPECT_EQ(run.status, 0);
                    EXPECT_EQ(run.err, "Wrote " + std::to_string(pdf.size()) + " bytes -> " +
                                           setup.out + "\n");
                    EXPECT_TRUE(after.bytes == pdf);
                    if (expected == Written::InPlace) {
                        EXPECT_EQ(after.inode, before.inode);
                    } else if (expected == Written::Replaced) {
                        EXPECT_NE(after.inode, before.inode);
                    }
                    if (expected == Written::Created) {
                        EXPECT_FALSE(before.exists);
                        names_after.insert(fs::path(setup.out).filename().string());
                    }
                    break;
            }
            if (expected != Written::Created) {
                EXPECT_EQ(after.uid, before.uid);
                EXPECT_EQ(after.gid, before.gid);
                if (setup.mode_kept) {
                    EXPECT_EQ(after.mode, before.mode);
                }
            } else {
                EXPECT_EQ(after.uid, runner.uid);
            }
            EXPECT_EQ(names_in(out_folder), names_after);
            setup.check();
        }
    }
    report_skipped(skipped);
}

#if defined(__x86_64__)
// A result of a megabyte to be written into `folder`.
struct LongWrite {
    Scratch scratch;
    std::string input = (scratch.root() / "big.json").string();
    std::string json = invoice_with_note(std::size_t{1} << 20);
    fs::path folder = scratch.root() / "out";
    std::string out = (folder / "out.json").string();

    LongWrite() {
        put(input, json, 0644, geteuid(), getegid());
        make_folder(folder, 0755, geteuid(), getegid());
    }
};

// A signal that ends the program while the result is being written removes the hidden file and
// then ends the program by the same signal; the target keeps its bytes. One that whoever started
// the program ignores (as nohup does) stays ignored, and the write completes. The signal is sent
// while the hidden file holds a part of the result.
TEST(CliOutputTargets, SignalDuringTheWriteLeavesNoHiddenFile) {
    const LongWrite write;
    const std::string old_bytes = "earlier result";
    const std::string hidden = (fs::canonical(write.folder) / ".out.json.").string();

    struct Case {
        int signal_number;
        bool ignored;
    };
    for (const Case& c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false},
                          Case{SIGQUIT, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal_number)) + (c.ignored ? ", ignored" : ""));
        put(write.out, old_bytes, 0644, geteuid(), getegid());
        const std::set<std::string> names = names_in(write.folder);
        std::vector<std::string> argv = {BRENMOORWICK_CLI_PATH, "parse", write.input, "-o",
                                         write.out};
        if (c.ignored) argv.insert(argv.begin(), {"/usr/bin/env", "--ignore-signal=HUP"});
        const Ran run = run_stopped_in_a_write(
            argv, [&](const std::string& path) { return path.starts_with(hidden); },
            [&](pid_t process) { kill(process, c.signal_number); });
        if (c.ignored) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(testing::read_file(write.out) == write.json);
        } else {
            EXPECT_EQ(run.status, 128 + c.signal_number) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(testing::read_file(write.out), old_bytes);
        }
        EXPECT_EQ(names_in(write.folder), names);
    }
}
#endif

// A file written in place (it has a second name, a user attribute or an ACL, or it is made
// behind a link) whose new bytes cannot all be written, on a full file system or under a
// file-size limit: the run fails with the system's reason before any byte changes, so every name
// keeps its bytes, and a file the run made is gone again. Where the bytes fit, they take the
// place of the old ones exactly, a longer old file cut to them.
TEST(CliOutputTargets, AnInPlaceWriteThatCannotFinishChangesNothing) {
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    Scratch scratch;
    // A file system with 1 MiB of room, in mounts of the test's own.
    const fs::path small = scratch.root() / "small";
    make_folder(small, 0755, 0, 0);
    const bool have_small = geteuid() == 0 && testing::own_mount_namespace() &&
                            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    if (!have_small) skipped.push_back("a full file system: no tmpfs of our own here");
    // Gone before the scratch folder is, which cannot remove a folder something is mounted on.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount(
        have_small ? &small : nullptr,
        [](const fs::path* at) { umount2(at->c_str(), MNT_DETACH); });

    const std::string json = invoice_with_note(1300000);
    const std::string big_json = (scratch.root() / "big.json").string();
    put(big_json, json, 0644, 0, 0);
    const std::string preset = invoice_to_json(preset_b2b_de());
    const std::string pdf = convert_input(preset, "pdf").value();
    ASSERT_GT(pdf.size(), 2 * SMALL_FILE_LIMIT);
    const std::string small_json = (scratch.root() / "small.json").string();
    put(small_json, preset, 0644, 0, 0);
    std::string old_bytes(300 * 1024, '\0');
    for (std::size_t i = 0; i < old_bytes.size(); ++i) {
        old_bytes[i] = static_cast<char>((i * 7919) >> 5);
    }

    struct Condition {
        const char* name;
        bool on_small;
        rlim_t limit;
        std::vector<std::string> command;  // the -o path follows
        std::string written;               // empty when the run must fail
        std::string reason;
    };
    const Condition conditions[] = {
        {"a full file system",
         true,
         0,
         {"parse", big_json},
         "",
         "No space left on device (os error 28)"},
        {"a file-size limit",
         false,
         SMALL_FILE_LIMIT,
         {"convert", small_json, "--to", "pdf"},
         "",
         "File too large (os error 27)"},
        {"room for a shorter result", true, 0, {"parse", small_json}, preset, ""},
    };

    // The names that must keep their bytes, the -o path, and what else must stay.
    struct Kind {
        const char* name;
        std::function<Prepared(const Runner&, const fs::path& folder, std::vector<std::string>&)>
            setup;
    };
    const Kind kinds[] = {
        {"a file with a second name",
         [&](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
             put(folder / "out.json", old_bytes, 0644, runner.uid, runner.gid);
             fs::create_hard_link(folder / "out.json", folder / "other-name.json");
             names = {(folder / "out.json").string(), (folder / "other-name.json").string()};
             return Prepared{.out = names[0]};
         }},
        {"a file with a user. attribute",
         [&](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
             const std::string out = (folder / "out.json").string();
             put(out, old_bytes, 0644, runner.uid, runner.gid);
             if (setxattr(out.c_str(), "user.origin", "kept", 4, 0) != 0) {
                 return Prepared{.skip = "the filesystem of " + folder.string() +
                                         " takes no user attribute: " + std::strerror(errno)};
             }
             names = {out};
             return Prepared{.out = out, .check = [out] {
                                 EXPECT_EQ(attribute_of(out, "user.origin"), "kept");
                             }};
         }},
        {"a file with an ACL",
         [&](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
             const std::string out = (folder / "out.json").string();
             if (std::string why = acl_support(folder); !why.empty()) return Prepared{.skip = why};
             put(out, old_bytes, 0640, runner.uid, runner.gid);
             EXPECT_TRUE(succeeds("setfacl -m u:" + std::to_string(OTHER) + ":rw '" + out + "'"));
             const std::string acl = acl_of(out);
             names = {out};
             return Prepared{.out = out, .check = [out, acl] { EXPECT_EQ(acl_of(out), acl); }};
         }},
        {"a new file behind a link of one's own",
         [&](const Runner& runner, const fs::path& folder, std::vector<std::string>& names) {
             const fs::path link = folder / "out.json";
             fs::create_symlink("made.json", link);
             EXPECT_EQ(lchown(link.c_str(), runner.uid, runner.gid), 0);
             names = {(folder / "made.json").string()};
             return Prepared{.out = link.string()};
         }},
    };

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Condition& condition : conditions) {
            if (condition.on_small && !have_small) continue;
            for (const Kind& kind : kinds) {
                SCOPED_TRACE(std::string(kind.name) + ", " + condition.name + ", as " +
                             runner.name);
                const fs::path folder = (condition.on_small ? small : scratch.root()) /
                                        ("case-" + std::to_string(case_number++));
                make_folder(folder, 0755, runner.uid, runner.gid);
                std::vector<std::string> names;
                const Prepared setup = kind.setup(runner, folder, names);
                if (!setup.skip.empty()) {
                    skipped.push_back(std::string(kind.name) + ": " + setup.skip);
                    fs::remove_all(folder);
                    continue;
                }
                const std::set<std::string> entries = names_in(folder);
                std::vector<Look> before;
                for (const std::string& name : names) before.push_back(look(name));

                std::vector<std::string> argv = {BRENMOORWICK_CLI_PATH};
                argv.insert(argv.end(), condition.command.begin(), condition.command.end());
                argv.insert(argv.end(), {"-o", setup.out});
                const Ran run = run_as(runner, argv, condition.limit);
                EXPECT_EQ(run.out, "");
                for (std::size_t i = 0; i < names.size(); ++i) {
                    SCOPED_TRACE(names[i]);
                    const Look after = look(names[i]);
                    if (condition.written.empty()) {
                        EXPECT_EQ(after.exists, before[i].exists);
                        EXPECT_EQ(after.inode, before[i].inode);
                        EXPECT_TRUE(after.bytes == before[i].bytes)
                            << "now " << after.bytes.size() << " bytes";
                    } else {
                        EXPECT_TRUE(after.bytes == condition.written)
                            << "now " << after.bytes.size() << " bytes";
                        if (before[i].exists) {
                            EXPECT_EQ(after.inode, before[i].inode);
                        }
                    }
                }
                if (condition.written.empty()) {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.err, "error: Failed to write '" + setup.out +
                                           "': " + condition.reason + "\n");
                    EXPECT_EQ(names_in(folder), entries);
                } else {
                    EXPECT_EQ(run.status, 0) << run.err;
                    std::set<std::string> now_there = entries;
                    for (const std::string& name : names) {
                        now_there.insert(fs::path(name).filename().string());
                    }
                    EXPECT_EQ(names_in(folder), now_there);
                }
                setup.check();
                fs::remove_all(folder);
            }
        }
    }
    report_skipped(skipped);
}

#if defined(__x86_64__)
// Behind a dangling link of the run's own, another process makes the file the link names just
// before the run's open, or writes into the file the run has just made. The write then fails at
// the file-size limit, and the file is left with the other process's bytes: the run removes only
// a file that its own open made and that holds nothing but its own bytes.
TEST(CliOutputTargets, AFileSomeoneElseMadeOrWroteIsNotRemoved) {
    if (geteuid() != 0) {
        if (testing::tools_required()) FAIL() << "needs root to trace the program";
        GTEST_SKIP() << "skipped: needs root to trace the program";
    }
    Scratch scratch;
    const std::string input = (scratch.root() / "small.json").string();
    put(input, invoice_to_json(preset_b2b_de()), 0644, 0, 0);
    const std::string theirs = "made by another process\n";
    struct Case {
        const char* name;
        Moment moment;
        std::function<void(const std::string& target)> step_in;
    };
    const Case cases[] = {
        {"made just before the run's open", Moment::BeforeTheCreate,
         [&](const std::string& target) { put(target, theirs, 0644, 0, 0); }},
        {"written just after the run made it", Moment::AfterTheCreate,
         [&](const std::string& target) {
             std::FILE* file = std::fopen(target.c_str(), "ab");
             ASSERT_NE(file, nullptr);
             std::fputs(theirs.c_str(), file);
             std::fclose(file);
         }},
    };
    int case_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch.root() / ("case-" + std::to_string(case_number++));
        make_folder(folder, 0755, 0, 0);
        const std::string link = (folder / "out.pdf").string();
        const std::string target = (folder / "made.pdf").string();
        fs::create_symlink("made.pdf", link);
        const Ran run = run_with_another_process(
            {BRENMOORWICK_CLI_PATH, "convert", input, "--to", "pdf", "-o", link}, SMALL_FILE_LIMIT,
            c.moment, [&] { c.step_in(target); });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "error: Failed to write '" + link + "': File too large (os error 27)\n");
        EXPECT_EQ(look(target).bytes, theirs);
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"out.pdf", "made.pdf"}));
    }
}
#endif

// Another user takes a new name while the run writes its hidden file, at the machine's settings
// of the kernel's link and file protections.
TEST(CliOutputTargets, ANamePlantedDuringTheWriteIsReplacedOrLeftNeverFollowed) {
    const ProtectionsLock steady(ProtectionsLock::Steady);
    check_names_planted_during_the_write();
}

#if defined(__x86_64__)
// A signal that comes while a file is written in place waits until all of it is written, then
// ends the program by that signal: every name of the file shows the old bytes or the whole
// result, never a part. The signal is sent while the file holds a part of the new bytes.
TEST(CliOutputTargets, SignalDuringAnInPlaceWriteWaitsForTheWholeResult) {
    const LongWrite write;
    const std::string other = (write.folder / "other-name.json").string();
    const std::string old_bytes = "earlier result";
    const std::string target = fs::canonical(write.folder) / "out.json";

    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        fs::remove(other);
        put(write.out, old_bytes, 0644, geteuid(), getegid());
        fs::create_hard_link(write.out, other);
        std::size_t held_then = 0;
        const Ran run = run_stopped_in_a_write(
            {BRENMOORWICK_CLI_PATH, "parse", write.input, "-o", write.out},
            [&](const std::string& path) { return path == target; },
            [&](pid_t process) {
                const std::string then = testing::read_file(write.out);
                held_then = then.size();
                EXPECT_TRUE(then != old_bytes && then != write.json)
                    << "the signal would come outside the write";
                kill(process, signal_number);
            });
        EXPECT_EQ(run.status, 128 + signal_number) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string now = testing::read_file(write.out);
        EXPECT_TRUE(now == old_bytes || now == write.json)
            << "holds " << now.size() << " of " << write.json.size() << " bytes, " << held_then
            << " when the signal came";
        EXPECT_TRUE(testing::read_file(other) == now);
        EXPECT_EQ(names_in(write.folder), (std::set<std::string>{"out.json", "other-name.json"}));
    }
}
#endif

// `-o` naming one of the program's own descriptors writes to that descriptor as it stands, as
// the program writes to standard output without -o: after what the shell's `>>` kept, and
// between what the other commands of a redirected group wrote.
TEST(CliOutputTargets, OwnDescriptorsAreWrittenAsTheyStand) {
    Scratch scratch;
    const std::string file = (scratch.root() / "log.txt").string();
    const std::string link = (scratch.root() / "to-stdout").string();
    fs::create_symlink("/proc/self/fd/1", link);
    const std::string cli = std::string("'") + BRENMOORWICK_CLI_PATH + "' preset ";
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string wrote = "Wrote " + std::to_string(json.size()) + " bytes -> ";

    struct Case {
        std::string shell;  // {cli} stands for the program and "preset"
        std::string file;   // what the file holds afterwards
        std::string err;
    };
    std::vector<Case> cases;
    for (const std::string& path : {std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                    std::string("/proc/self/fd/1"), link}) {
        cases.push_back({"echo LOG >'{f}'; {cli} -o " + path + " >>'{f}'", "LOG\n" + json,
                         wrote + path + "\n"});
        cases.push_back({"{ echo HEADER; {cli} -o " + path + "; echo FOOTER; } >'{f}'",
                         "HEADER\n" + json + "FOOTER\n", wrote + path + "\n"});
    }
    cases.push_back(
        {"echo LOG >'{f}'; {cli} -o /dev/fd/3 3>>'{f}'", "LOG\n" + json, wrote + "/dev/fd/3\n"});
    cases.push_back({"echo LOG >'{f}'; {cli} -o /dev/stderr 2>>'{f}'",
                     "LOG\n" + json + wrote + "/dev/stderr\n", ""});
    cases.push_back({"echo LOG >'{f}'; {cli} -o /dev/fd/9 9>&-", "LOG\n",
                     "error: Failed to write '/dev/fd/9': Bad file descriptor (os error 9)\n"});
    for (const Case& c : cases) {
        std::string shell = c.shell;
        for (std::size_t at; (at = shell.find("{f}")) != std::string::npos;) {
            shell.replace(at, 3, file);
        }
        shell.replace(shell.find("{cli}"), 5, cli);
        const std::string err_file = stream_file(".err");
        int status = -1;
        const std::string out =
            testing::run_command("(" + shell + ") 2>'" + err_file + "'", "", &status);
        EXPECT_EQ(status, c.err.starts_with("error") ? 1 : 0) << shell;
        EXPECT_EQ(out, "") << shell;
        EXPECT_TRUE(testing::read_file(file) == c.file) << shell;
        EXPECT_EQ(testing::read_file(err_file), c.err) << shell;
        std::remove(err_file.c_str());
    }
}

}  // namespace
}  // namespace brenmoorwick
