#include "cli/planted_names.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/target_files.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick::testing::targets {

namespace {

// Whether the hidden file of a run writing `name` stands in the folder.
bool hidden_file_in(const fs::path& folder, const std::string& name) {
    for (const std::string& entry : names_in(folder)) {
        if (entry.starts_with("." + name + ".")) return true;
    }
    return false;
}

struct Planting {
    const char* name;
    // The command the other user runs to take the name `out`, in the case folder `folder`.
    std::function<std::vector<std::string>(const fs::path& folder, const std::string& out)> command;
    // What the name must still be when the rename is refused.
    std::function<void(const fs::path& folder, const std::string& out)> still_planted;
};

}  // namespace

void check_names_planted_during_the_write() {
    if (geteuid() != 0) {
        if (tools_required()) FAIL() << "needs root: another user plants the names";
        GTEST_SKIP() << "skipped: needs root, so that another user can plant the names";
    }
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = targets::runners(skipped);
    if (runners.size() < 2) {
        report_skipped(skipped);
        GTEST_SKIP() << "skipped: no other user can be had here";
    }
    const Runner other{OTHER, OTHER_GROUP, "user " + std::to_string(OTHER)};
    Scratch scratch;
    const std::string input = (scratch.root() / "big.json").string();
    // Long enough that the run is still writing when it is stopped at its hidden file.
    const std::string json = invoice_with_note(std::size_t{8} << 20);
    put(input, json, 0644, 0, 0);
    const std::string old_bytes = "earlier result";

    const Planting plantings[] = {
        {"a link to root's file",
         [](const fs::path&, const std::string& out) {
             return std::vector<std::string>{"ln", "-s", "../root-only/root.json", out};
         },
         [](const fs::path&, const std::string& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_EQ(fs::read_symlink(out), "../root-only/root.json");
         }},
        {"a dangling link",
         [](const fs::path&, const std::string& out) {
             return std::vector<std::string>{"ln", "-s", "../home/new.json", out};
         },
         [](const fs::path&, const std::string& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_EQ(fs::read_symlink(out), "../home/new.json");
         }},
        {"a file of its own",
         [](const fs::path& folder, const std::string& out) {
             return std::vector<std::string>{"ln", (folder / "other" / "theirs.json").string(),
                                             out};
         },
         [](const fs::path& folder, const std::string& out) {
             EXPECT_TRUE(fs::equivalent(out, folder / "other" / "theirs.json"));
         }},
    };

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Planting& planting : plantings) {
            SCOPED_TRACE(std::string(planting.name) + ", planted for " + runner.name);
            // A run stopped past its rename, or before its hidden file was there, is tried again.
            bool planted = false;
            for (int attempt = 0; attempt < 10 && !planted; ++attempt) {
                const fs::path folder = scratch.root() / ("case-" + std::to_string(case_number++));
                const fs::path shared = folder / "shared", home = folder / "home";
                make_folder(folder, 0755, 0, 0);
                make_folder(shared, 01777, 0, 0);
                make_folder(home, 0755, runner.uid, runner.gid);
                make_folder(folder / "root-only", 0755, 0, 0);
                make_folder(folder / "other", 0755, OTHER, OTHER_GROUP);
                const std::string root_file = (folder / "root-only" / "root.json").string();
                const std::string theirs = (folder / "other" / "theirs.json").string();
                put(root_file, old_bytes, 0644, 0, 0);
                put(theirs, old_bytes, 0666, OTHER, OTHER_GROUP);
                const std::string out = (shared / "out.json").string();

                const int watch = inotify_init1(IN_CLOEXEC);
                ASSERT_GE(inotify_add_watch(watch, shared.c_str(), IN_CREATE), 0);
                const std::string out_file = stream_file(".out"), err_file = stream_file(".err");
                const pid_t child =
                    start(as_runner(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out}),
                          out_file, err_file);
                const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
                pollfd ready[] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
                poll(ready, std::size(ready), -1);
                close(watch);
                close(ended);
                int status = 0;
                if ((ready[0].revents & POLLIN) != 0 && kill(child, SIGSTOP) == 0 &&
                    waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
                    if (hidden_file_in(shared, "out.json")) {
                        const ProgramRun plant = run_as(other, planting.command(folder, out));
                        ASSERT_EQ(plant.status, 0) << plant.err;
                        planted = true;
                    }
                    kill(child, SIGCONT);
                }
                const ProgramRun run = finish_program(child, out_file, err_file);
                if (!planted) {
                    fs::remove_all(folder);
                    continue;
                }

                EXPECT_EQ(run.out, "");
                if (runner.root()) {
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(run.err,
                              "Wrote " + std::to_string(json.size()) + " bytes -> " + out + "\n");
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
                    const Look written = look(out);
                    EXPECT_EQ(written.uid, 0u);
                    EXPECT_TRUE(written.bytes == json)
                        << "now " << written.bytes.size() << " bytes";
                } else {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.err, "error: Failed to write '" + out +
                                           "': " + std::strerror(EPERM) + " (os error 1)\n");
                    planting.still_planted(folder, out);
                }
                EXPECT_EQ(names_in(shared), std::set<std::string>{"out.json"});
                for (const std::string& kept : {root_file, theirs}) {
                    const std::string now = read_file(kept);
                    EXPECT_TRUE(now == old_bytes)
                        << kept << " now holds " << now.size() << " bytes";
                }
                EXPECT_FALSE(fs::exists(fs::symlink_status(home / "new.json")));
                fs::remove_all(folder);
            }
            EXPECT_TRUE(planted) << "the run was never stopped while its hidden file was there";
        }
    }
    report_skipped(skipped);
}

}  // namespace brenmoorwick::testing::targets
