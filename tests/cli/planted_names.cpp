/*
 * Checks what happens when the CLI's `parse -o` writes into a root-owned sticky folder and another
 * user takes the output name while the write is under way. The run is held while it writes a file
 * whose path starts with the hidden prefix, and the other user plants one of three names during
 * that pause. Each runner is paired with each planting in a fresh case folder. A root runner must
 * end with its own regular file holding every byte, and an ordinary runner must fail with EPERM
 * and leave the planted name in place.
 */
#include "cli/planted_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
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

// One way to take the name: `name` labels the trace, `command` builds the other user's argv, and
// `still_planted` checks the name afterwards.
struct Planting {
    const char* name;
    // The command the other user runs to take the name `out`, in the case folder `folder`.
    std::function<std::vector<std::string>(const fs::path& folder, const std::string& out)> command;
    // What the name must still be when the rename is refused.
    std::function<void(const fs::path& folder, const std::string& out)> still_planted;
};

}  // namespace

void check_names_planted_during_the_write() {
#if !defined(__x86_64__)
    GTEST_SKIP() << "skipped: the run is stopped at its write by a tracer of x86-64 registers";
#else
    if (geteuid() != 0) {
        if (tools_required()) FAIL() << "needs root: another user plants the names";
        GTEST_SKIP() << "skipped: needs root, so that another user can plant the names";
    }
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = targets::runners(skipped);
    // With fewer than two runners the loops below would test too little, so the test skips and
    // still reports why runners were dropped.
    if (runners.size() < 2) {
        report_skipped(skipped);
        GTEST_SKIP() << "skipped: no other user can be had here";
    }
    // Only plants names; it never runs the program.
    const Runner other{OTHER, OTHER_GROUP, "user " + std::to_string(OTHER)};
    Scratch scratch;
    const std::string input = (scratch.root() / "big.json").string();
    // The note is sized 1 << 20 = 1048576.
    const std::string json = invoice_with_note(std::size_t{1} << 20);
    // Owned by root with mode 0644, so every runner can read it.
    put(input, json, 0644, 0, 0);
    const std::string old_bytes = "earlier result";

    const Planting plantings[] = {
        {"a link to root's file",
         [](const fs::path&, const std::string& out) {
             // A relative target, resolved from `shared`, so it names this case's own
             // `root-only/root.json`.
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
             // A hard link to the other user's 0666 file, so `out` and `theirs.json` are one
             // inode.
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
            // Counts across both loops: two runners times three plantings gives case-0 to case-5.
            const fs::path folder = scratch.root() / ("case-" + std::to_string(case_number++));
            const fs::path shared = folder / "shared", home = folder / "home";
            make_folder(folder, 0755, 0, 0);
            // Mode 01777, owned by root: anyone may create names here, but the sticky bit limits
            // who may replace or remove them.
            make_folder(shared, 01777, 0, 0);
            make_folder(home, 0755, runner.uid, runner.gid);
            make_folder(folder / "root-only", 0755, 0, 0);
            make_folder(folder / "other", 0755, OTHER, OTHER_GROUP);
            const std::string root_file = (folder / "root-only" / "root.json").string();
            const std::string theirs = (folder / "other" / "theirs.json").string();
            put(root_file, old_bytes, 0644, 0, 0);
            put(theirs, old_bytes, 0666, OTHER, OTHER_GROUP);
            const std::string out = (shared / "out.json").string();
            // Canonical, with the trailing dot, so any suffix the run adds to its hidden name
            // still passes `starts_with`.
            const std::string hidden = (fs::canonical(shared) / ".out.json.").string();

            // The other user plants the name while the run writes its hidden file.
            const ProgramRun run = run_stopped_in_a_write(
                as_runner(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out}),
                [&](const std::string& path) { return path.starts_with(hidden); },
                [&](pid_t) {
                    // Runs while the program is held, so the name exists before its rename.
                    const ProgramRun plant = run_as(other, planting.command(folder, out));
                    EXPECT_EQ(plant.status, 0) << plant.err;
                });

            EXPECT_EQ(run.out, "");
            if (runner.root()) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err,
                          "Wrote " + std::to_string(json.size()) + " bytes -> " + out + "\n");
                // `symlink_status` does not follow a link, so a link left at `out` fails here.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
                const Look written = look(out);
                EXPECT_EQ(written.uid, 0u);
                EXPECT_TRUE(written.bytes == json) << "now " << written.bytes.size() << " bytes";
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "error: Failed to write '" + out + "': " + std::strerror(EPERM) +
                                       " (os error 1)\n");
                planting.still_planted(folder, out);
            }
            // In either outcome the hidden file must be gone, leaving `out.json` as the only name.
            EXPECT_EQ(names_in(shared), std::set<std::string>{"out.json"});
            // Neither file a planting points at may change, whether it was reached by a symlink or
            // a hard link.
            for (const std::string& kept : {root_file, theirs}) {
                const std::string now = read_file(kept);
                EXPECT_TRUE(now == old_bytes) << kept << " now holds " << now.size() << " bytes";
            }
            // The dangling link's target must never be created.
            EXPECT_FALSE(fs::exists(fs::symlink_status(home / "new.json")));
        }
    }
    report_skipped(skipped);
#endif
}

}  // namespace brenmoorwick::testing::targets
