#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenmoorwick::testing {

// True when the outside tool is on this machine. When it is not, the calling test should
// GTEST_SKIP(); with BRENMOORWICK_REQUIRE_TOOLS=1 in the environment the test fails instead.
bool tool_available(const std::string& command_line_probe);

// Runs a shell command, feeding it `input` on standard input; returns standard output and sets
// the exit status.
std::string run_command(const std::string& command, std::string_view input, int* exit_status);

bool tools_required();

// Why the shared corpus of real invoices cannot be read, naming the folder the build was given
// (`wanted`); empty when the build found it (`found`, the folder the tests read).
std::string corpus_missing(std::string_view found, std::string_view wanted);

// For the part of a test that reads the corpus: false without it, which is a failure naming the
// folder when tools are required.
bool corpus_found(std::string_view found, std::string_view wanted);

// Gives this test process mounts of its own, once: a mount it makes ends with the process,
// however the test ends, and no other process sees it. False without the right to.
bool own_mount_namespace();

std::string read_file(const std::string& path);
// Writes the whole of `bytes`, or throws naming the file and why: a full disk must not leave a
// shorter file for the test to blame on the program.
void write_file(const std::string& path, std::string_view bytes);

// A new, empty folder of the test's own in the temporary folder, `<prefix>-<pid>-<six characters>`,
// removed with all it holds when the test ends, a failed assertion that ends it early included.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix);
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// What a program run without a shell left: its exit status (128 + the signal that ended it) and
// its two output streams.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// How the child is set up before it becomes the program.
struct ChildSettings {
    rlim_t file_size_limit = 0;  // none when 0
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT at their defaults, whatever the test runner ignores,
    // and no core file.
    bool default_ending_signals = false;
    std::optional<mode_t> umask;
    // Stopped for a tracer (ptrace) at the start of the program.
    bool traced = false;
};

// Starts `argv` (a path, or a name looked up on PATH) with standard output and standard error
// going to the named files.
pid_t start_program(const std::vector<std::string>& argv, const std::string& out_path,
                    const std::string& err_path, const ChildSettings& settings = {});
// Waits for the child, then reads and removes its two stream files; a child that never started
// (-1 from a failed fork) leaves the status -1 and no streams.
ProgramRun finish_program(pid_t child, const std::string& out_path, const std::string& err_path);

// Runs xmllint over all documents at once (the schemas take long to load) and returns its
// complaints; empty when every document validates.
std::string schema_complaints(const std::vector<std::string>& documents, const std::string& xsd);

// A zlib stream of one fixed-Huffman block: the bytes of `data` as literals, then `repeats` more
// copies of its last byte as back-references of 258 bytes (13 bits each, so 63 MiB fit in about
// 400 KB). Unlike a stored block, or what zlib makes of incompressible data, it hides the bytes
// of its input, so the stream keywords of a PDF inside it stay invisible to the scan of the PDF
// around it.
std::string zlib_fixed_huffman(std::string_view data, std::size_t repeats = 0);

}  // namespace brenmoorwick::testing

// Skips the test when the probe fails, or fails it when tools are required.
#define BRENMOORWICK_REQUIRE_TOOL(probe, what)                 \
    do {                                                       \
        if (!::brenmoorwick::testing::tool_available(probe)) { \
            if (::brenmoorwick::testing::tools_required()) {   \
                FAIL() << "required tool missing: " << (what); \
            }                                                  \
            GTEST_SKIP() << "tool missing: " << (what);        \
        }                                                      \
    } while (0)

// Skips a test that reads the shared corpus when the build found none, or fails it, naming the
// folder, when tools are required: the corpus is what the tests compare with, as a tool is.
#define BRENMOORWICK_REQUIRE_CORPUS()                                               \
    do {                                                                            \
        const std::string missing_corpus = ::brenmoorwick::testing::corpus_missing( \
            BRENMOORWICK_CORPUS_DIR, BRENMOORWICK_CORPUS_WANTED);                   \
        if (!missing_corpus.empty()) {                                              \
            if (::brenmoorwick::testing::tools_required()) {                        \
                FAIL() << "required corpus missing: " << missing_corpus;            \
            }                                                                       \
            GTEST_SKIP() << "no corpus: " << missing_corpus;                        \
        }                                                                           \
    } while (0)

#define BRENMOORWICK_CORPUS_FOUND() \
    ::brenmoorwick::testing::corpus_found(BRENMOORWICK_CORPUS_DIR, BRENMOORWICK_CORPUS_WANTED)
