#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "cli/target_files.hpp"
#include "support/test_support.hpp"

// `-o` at the start of a chain of links, counted as the system counts them: every link on the
// way, those inside folder parts too. Past 40 the system refuses the walk, and so must the
// program; within 40 both make or write the file where the links end.
namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;
using namespace testing::targets;

void link_of(const Runner& runner, const std::string& target, const fs::path& link) {
    fs::create_symlink(target, link);
    EXPECT_EQ(lchown(link.c_str(), runner.uid, runner.gid), 0);
}

// `l1` to `dd/l2`, ..., `l<n-1>` to `dd/l<n>` through `dd` to `.`, and `l<n>` to `t`: each
// step takes two links, 2n - 1 in all from `l1`.
void steps_through_a_folder_link(const Runner& runner, const fs::path& folder, int n) {
    link_of(runner, ".", folder / "dd");
    for (int i = 1; i < n; ++i) {
        link_of(runner, "dd/l" + std::to_string(i + 1), folder / ("l" + std::to_string(i)));
    }
    link_of(runner, "t", folder / ("l" + std::to_string(n)));
}

// `l1` to `l2`, ..., `l<n>` to `t`: n links.
void plain_chain(const Runner& runner, const fs::path& folder, int n) {
    for (int i = 1; i < n; ++i) {
        link_of(runner, "l" + std::to_string(i + 1), folder / ("l" + std::to_string(i)));
    }
    link_of(runner, "t", folder / ("l" + std::to_string(n)));
}

// Each chain is built twice: the shell's `>` of the runner writes one, the program the other.
// The program writes exactly where the shell writes and is refused with the system's reason
// where it is refused, and both folders end with the same names.
TEST(CliOutputTargets, LinksAreCountedAsTheSystemCountsThem) {
    Scratch scratch;
    std::vector<std::string> skipped;
    const std::vector<Runner> runners = testing::targets::runners(skipped);
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string input = (scratch.root() / "in.json").string();
    put(input, json, 0644, 0, 0);
    const std::string old_bytes = "earlier result";

    struct Chain {
        const char* name;
        const char* start;
        std::function<void(const Runner&, const fs::path&)> build;
    };
    const Chain chains[] = {
        {"20 steps through a folder link, then one: 41 links", "l1",
         [](const Runner& runner, const fs::path& folder) {
             steps_through_a_folder_link(runner, folder, 21);
         }},
        {"the same, ending at an existing file", "l1",
         [&](const Runner& runner, const fs::path& folder) {
             steps_through_a_folder_link(runner, folder, 21);
             put(folder / "t", old_bytes, 0644, runner.uid, runner.gid);
         }},
        {"one link, 19 steps through a folder link, then one: 40 links", "l0",
         [](const Runner& runner, const fs::path& folder) {
             steps_through_a_folder_link(runner, folder, 20);
             link_of(runner, "l1", folder / "l0");
         }},
        {"a plain chain of 41 links", "l1",
         [](const Runner& runner, const fs::path& folder) { plain_chain(runner, folder, 41); }},
        {"a plain chain of 40 links", "l1",
         [](const Runner& runner, const fs::path& folder) { plain_chain(runner, folder, 40); }},
    };

    int case_number = 0;
    for (const Runner& runner : runners) {
        for (const Chain& chain : chains) {
            SCOPED_TRACE(std::string(chain.name) + ", as " + runner.name);
            const std::string number = std::to_string(case_number++);
            const fs::path shell_folder = scratch.root() / ("shell-" + number);
            const fs::path folder = scratch.root() / ("case-" + number);
            make_folder(shell_folder, 0755, runner.uid, runner.gid);
            make_folder(folder, 0755, runner.uid, runner.gid);
            chain.build(runner, shell_folder);
            chain.build(runner, folder);
            const Look before = look((folder / "t").string());

            const ShellAnswer shell = shell_writes(runner, (shell_folder / chain.start).string());
            const std::string out = (folder / chain.start).string();
            const testing::ProgramRun run =
                run_as(runner, {BRENMOORWICK_CLI_PATH, "parse", input, "-o", out});
            EXPECT_EQ(run.status, shell.wrote ? 0 : 1) << run.err;
            const Look after = look((folder / "t").string());
            if (shell.wrote) {
                EXPECT_EQ(run.err,
                          "Wrote " + std::to_string(json.size()) + " bytes -> " + out + "\n");
                EXPECT_TRUE(after.bytes == json) << "now " << after.bytes.size() << " bytes";
            } else {
                EXPECT_TRUE(refused_for(run.err, out, shell.reason))
                    << run.err << " where the shell says " << shell.reason;
                EXPECT_EQ(after.exists, before.exists);
                EXPECT_TRUE(after.bytes == before.bytes)
                    << "now " << after.bytes.size() << " bytes";
            }
            EXPECT_EQ(names_in(folder), names_in(shell_folder));
        }
    }
    report_skipped(skipped);
}

}  // namespace
}  // namespace brenmoorwick
