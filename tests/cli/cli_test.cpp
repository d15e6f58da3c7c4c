/*
 * Tests the command-line program by running it as a child process and comparing its exit status,
 * standard output and standard error with what the library's own functions produce for the same
 * invoice. `cli` runs it through a shell so that callers can add redirections and `ulimit`
 * prefixes, while `cli_exec` runs it with no shell; both give standard error a temporary file
 * named per call. `CliFiles` supplies scratch inputs that are removed when it goes out of scope,
 * and `NearlyFullFolder` creates a lack of space. The cases cover usage and version output,
 * argument handling, write failures of both the `-o` file and standard output, the rule that a
 * failed command leaves its `-o` target as it was, the input size cap, and memory exhaustion.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

using testing::run_command;

using CliRun = testing::ProgramRun;

// Runs the program with the given shell-quoted arguments, capturing both streams; `shell_prefix`
// runs first in the same child shell.
CliRun cli(const std::string& args, const std::string& shell_prefix = "") {
    // Static, so successive calls in one process get distinct stderr files; the pid in the name
    // keeps test processes running side by side apart.
    static int counter = 0;
    std::string err_path = ::testing::TempDir() + "cli-stderr-" + std::to_string(getpid()) + "-" +
                           std::to_string(counter++);
    CliRun run;
    // `args` is spliced in unquoted, so callers quote their own paths and may append redirections
    // such as `>/dev/full`; only the program path is quoted here. Standard output comes back from
    // `run_command`, and standard error through the file.
    run.out = run_command(
        shell_prefix + "'" + BRENMOORWICK_CLI_PATH + "' " + args + " 2>'" + err_path + "'", "",
        &run.status);
    // The file is read and then deleted at once, so repeated calls leave nothing behind in the
    // temp folder.
    run.err = testing::read_file(err_path);
    std::remove(err_path.c_str());
    return run;
}

// The exact text every help form must print to standard error, one usage line per command, ending
// with a blank line.
const char* const USAGE =
    "Brenmoorwick 1.0.0 \xE2\x80\x94 Zero-Dependency E-Invoice CLI (EN 16931 / XRechnung 3.0 / "
    "ZUGFeRD 2.x / Factur-X)\n"
    "\n"
    "USAGE:\n"
    "brenmoorwick-cli validate <input.xml|pdf|json>\n"
    "brenmoorwick-cli parse <input.xml|pdf|json> [-o out.json]\n"
    "brenmoorwick-cli convert <input> --to <cii|ubl|json|pdf|html|csv> [-o out]\n"
    "brenmoorwick-cli generate-pdf <input> [--lang de|en] -o <out.pdf>\n"
    "brenmoorwick-cli extract-pdf <input.pdf> [-o factur-x.xml]\n"
    "brenmoorwick-cli render-html <input> [--lang de|en] [-o out.html]\n"
    "brenmoorwick-cli export-csv <input> [-o datev.csv]\n"
    "brenmoorwick-cli preset <b2b_de|b2g_xrechnung|reverse_charge|kleinunternehmer|credit_note> "
    "[-o out.json]\n"
    "\n";

// No arguments, `help`, `-h` and `--help` all print the usage to standard error with status 0,
// while the version goes to standard output; trailing words after `version` do not change its
// output.
TEST(Cli, UsageAndVersion) {
    for (const char* args : {"", "help", "-h", "--help"}) {
        CliRun run = cli(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(run.err, USAGE) << args;
    }
    for (const char* args : {"version", "--version", "version extra -o x"}) {
        CliRun run = cli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "1.0.0\n");
        EXPECT_EQ(run.err, "");
    }
}

// A command word is matched with exact case, and the unknown word is echoed back in the error.
TEST(Cli, UnknownCommandsAreCaseSensitive) {
    for (const char* word : {"Parse", "PRESET", "bogus"}) {
        CliRun run = cli(word);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  std::string("error: Unknown command '") + word + "'. Run with --help.\n");
    }
}

// Each case names the preset function whose JSON must appear on standard output. Unmatched names,
// such as `reverse_charge_eu`, an upper-case word or a name with a leading space, fall back to
// `b2b_de` with status 0 rather than failing.
TEST(Cli, PresetNamesAreComparedExactly) {
    struct Case {
        const char* args;
        Invoice (*expected)();
    };
    const Case cases[] = {
        {"preset", preset_b2b_de},
        {"preset b2b_de", preset_b2b_de},
        {"preset rc", preset_reverse_charge},
        {"preset reverse_charge", preset_reverse_charge},
        {"preset ku", preset_kleinunternehmer},
        {"preset kleinunternehmer", preset_kleinunternehmer},
        {"preset b2g", preset_b2g_xrechnung},
        {"preset xrechnung", preset_b2g_xrechnung},
        {"preset b2g_xrechnung", preset_b2g_xrechnung},
        {"preset credit", preset_credit_note},
        {"preset credit_note", preset_credit_note},
        {"preset gutschrift", preset_credit_note},
        {"preset reverse_charge_eu", preset_b2b_de},
        {"preset CREDIT", preset_b2b_de},
        {"preset ' rc'", preset_b2b_de},
        {"preset credit -o", preset_credit_note},  // -o as the last argument is ignored
        {"preset ku -o=/nonexistent-dir/x", preset_kleinunternehmer},  // not an option
    };
    for (const Case& c : cases) {
        CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args;
        EXPECT_EQ(run.out, invoice_to_json(c.expected())) << c.args;
        EXPECT_EQ(run.err, "") << c.args;
    }
}

// Pipes the default preset into Python's `json` module, so the output is checked by a parser other
// than this library's; the printed line holds the payable amount, the line count and the profile.
TEST(Cli, PresetOutputIsValidJsonForAnIndependentParser) {
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import json'", "python3");
    int status = -1;
    std::string out = run_command(
        std::string("'") + BRENMOORWICK_CLI_PATH +
            "' preset | /usr/bin/python3 -c 'import json,sys; d=json.load(sys.stdin); "
            "print(d[\"totals\"][\"payable_amount\"], len(d[\"lines\"]), d[\"profile\"])'",
        "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "4249.40 2 EN16931\n");
}

// The stale file is longer than the result, so any leftover `x` bytes would show up if the file
// were not truncated; the report goes to standard error and standard output stays empty.
TEST(Cli, WritesTheOutputFileAndReportsIt) {
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("cli-out-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "out.json").string();
    {
        std::FILE* stale = std::fopen(path.c_str(), "w");
        std::fputs(std::string(10000, 'x').c_str(), stale);  // longer than the result: truncated
        std::fclose(stale);
    }
    CliRun run = cli("preset ku -o '" + path + "'");
    std::string expected = invoice_to_json(preset_kleinunternehmer());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Wrote " + std::to_string(expected.size()) + " bytes -> " + path + "\n");
    EXPECT_EQ(testing::read_file(path), expected);
    std::filesystem::remove_all(dir);
}

// Failure texts end with the system's message and `(os error N)`, where N is the errno value, 2
// for a missing folder and 28 for a full device.
TEST(Cli, WriteFailuresCarryTheSystemText) {
    CliRun missing_dir = cli("preset -o /nonexistent-dir/out.json");
    EXPECT_EQ(missing_dir.status, 1);
    EXPECT_EQ(missing_dir.err,
              "error: Failed to write '/nonexistent-dir/out.json': No such file or directory "
              "(os error 2)\n");

    // The skip comes after the first check, so the missing-folder case still runs on systems
    // without `/dev/full`.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CliRun full = cli("preset >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "error: stdout write error: No space left on device (os error 28)\n");
}

// The program is run with fork and exec, not a shell, so that its standard output is exactly the
// pipe's write end.
TEST(Cli, ClosedOutputPipeIsAWriteError) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed before the fork, no process anywhere holds it.
    close(fds[0]);  // nobody will ever read: every write fails with EPIPE
    std::string err_path = ::testing::TempDir() + "cli-pipe-" + std::to_string(getpid());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Child process: stdout becomes the pipe and stderr the file, then the program replaces this
    // image. `_exit(127)` runs only if exec fails, and it skips this test process's exit handlers.
    if (child == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fds[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execl(BRENMOORWICK_CLI_PATH, BRENMOORWICK_CLI_PATH, "preset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // After this close the child holds the only write end.
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program must end through exit rather than be killed by a signal, and it must report the
    // broken pipe as a write error.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testing::read_file(err_path),
              "error: stdout write error: Broken pipe (os error 32)\n");
    std::remove(err_path.c_str());
}

// A scratch directory with the given files, removed at the end of the test.
class CliFiles {
  public:
    // The pid plus a static counter give each instance its own folder.
    CliFiles() {
        static int counter = 0;
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("cli-in-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
    }
    // Removes the folder and every file added to it, even when assertions failed earlier in the
    // test.
    ~CliFiles() { std::filesystem::remove_all(dir_); }
    // Writes the bytes in binary mode and returns the full path for use on the command line.
    std::string add(const std::string& name, const std::string& content) {
        std::string path = (dir_ / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        return path;
    }
    // Only builds the path, so the file can be given as an `-o` target that does not exist yet.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};

// Arguments are positional: the first word after the command is the input path even when it looks
// like an option. That is why `convert --to` reports a missing format and `render-html --lang`
// tries to read a file named `--lang`. For `convert`, the format check comes before the file is
// read.
TEST(Cli, InputCommandsNeedAnInput) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"validate", "Missing input file path"},
        {"parse", "Missing input file path"},
        {"convert", "Missing input file path"},
        {"convert --to", "Missing --to <format>"},  // "--to" is the input path here
        {"extract-pdf", "Missing PDF input path"},
        {"generate-pdf", "Missing input file path"},
        {"render-html", "Missing input file path"},
        {"render-html --lang", "Cannot read '--lang': No such file or directory (os error 2)"},
        {"export-csv", "Missing input file path"},
        {"convert /nonexistent/in.xml", "Missing --to <format>"},
        {"convert /nonexistent/in.xml --to", "Missing --to <format>"},
        {"validate /nonexistent/in.xml",
         "Cannot read '/nonexistent/in.xml': No such file or directory (os error 2)"},
        {"parse /", "Cannot read '/': Is a directory (os error 21)"},
        {"extract-pdf /nonexistent/in.pdf",
         "Cannot read '/nonexistent/in.pdf': No such file or directory (os error 2)"},
    };
    for (const Case& c : cases) {
        CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(run.err, std::string("error: ") + c.message + "\n") << c.args;
    }
}

// `validate` prints a JSON summary to standard output and ignores `-o`; no file is created at that
// path.
TEST(Cli, ValidatePrintsTheSummary) {
    CliFiles files;
    Invoice invoice = preset_b2b_de();
    const std::string valid = files.add("valid.json", invoice_to_json(invoice));
    // A quote and a backslash in the invoice number test the escaping in the summary, and the
    // empty seller name makes validation fail.
    invoice.invoice_number = "RE \"7\" \\ 1";
    invoice.seller.name = "";
    const std::string invalid = files.add("invalid.json", invoice_to_json(invoice));

    CliRun ok = cli("validate '" + valid + "' -o '" + files.path("unused") + "'");
    ValidationReport report =
        validate_invoice(invoice_from_json(invoice_to_json(preset_b2b_de())).value());
    // `substr(1)` drops the report's opening brace, because the expected text supplies its own `{`
    // before the two leading fields.
    std::string body = report_to_json(report).substr(1);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "{\"detected_format\":\"json\",\"invoice_number\":\"" +
                          preset_b2b_de().invoice_number + "\"," + body + "\n");
    EXPECT_EQ(ok.err, "");
    EXPECT_FALSE(std::filesystem::exists(files.path("unused")));

    CliRun bad = cli("validate '" + invalid + "'");
    ValidationReport failed = validate_invoice(invoice_from_json(invoice_to_json(invoice)).value());
    ASSERT_FALSE(failed.valid);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "{\"detected_format\":\"json\",\"invoice_number\":\"RE \\\"7\\\" \\\\ 1\"," +
                           report_to_json(failed).substr(1) + "\n");
    // A failed validation still prints the summary on standard output, adds the fatal and error
    // counts on standard error, and exits with status 1.
    EXPECT_EQ(bad.err, "error: Validation failed: " + std::to_string(failed.fatal_count) +
                           " fatal, " + std::to_string(failed.error_count) + " errors\n");
    // The summary stays JSON whatever the invoice number holds.
    JsonCursor cursor{bad.out, 0};
    // The summary must parse as one complete JSON value that ends right before the trailing
    // newline.
    Result<JsonDocument> summary = parse_json_value(cursor, 0);
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(cursor.pos, bad.out.size() - 1);

    // An XML file that is neither CII nor UBL fails in format detection, before any validation,
    // and prints nothing on standard output.
    CliRun unreadable = cli("validate '" + files.add("x.xml", "<html/>") + "'");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err,
              "error: Format error: XML document is neither UN/CEFACT CII nor OASIS UBL 2.1\n");
}

// Expected outputs are built from the invoice as read back from UBL, the same route the program
// takes for `in.xml`. The fake PDF is a minimal file with a `%PDF-` header and the CII text inside
// a stream, which is enough for extraction.
TEST(Cli, ParseConvertAndExtract) {
    CliFiles files;
    const Invoice invoice = preset_credit_note();
    const std::string ubl = write_ubl(invoice);
    const std::string ubl_path = files.add("in.xml", ubl);
    const Invoice read_back = read_ubl(ubl).value();
    const std::string cii = write_cii(read_back);
    const std::string pdf_path =
        files.add("in.pdf", "%PDF-1.7\n1 0 obj\n<< /Type /EmbeddedFile >>\nstream\n" + cii +
                                "\nendstream\nendobj\n%%EOF\n");

    struct Case {
        std::string args;
        std::string out;
    };
    // Format and language values are trimmed and compared without case (for example `' CII '` and
    // `' DE '`), `datev` and `html_en` are accepted targets, and `--lang` with no value falls back
    // to German.
    const Case cases[] = {
        {"parse '" + ubl_path + "'", invoice_to_json(read_back)},
        {"parse '" + pdf_path + "'", invoice_to_json(read_cii(cii).value())},
        {"convert '" + ubl_path + "' --to ' CII '", cii},
        {"convert '" + ubl_path + "' --to json", invoice_to_json(read_back)},
        {"extract-pdf '" + pdf_path + "'", cii},
        {"export-csv '" + ubl_path + "'", export_datev_csv(read_back)},
        {"convert '" + ubl_path + "' --to datev", export_datev_csv(read_back)},
        {"render-html '" + ubl_path + "'", render_html(read_back, "de")},
        {"render-html '" + ubl_path + "' --lang en", render_html(read_back, "en")},
        {"render-html '" + ubl_path + "' --lang ' DE '", render_html(read_back, "de")},
        {"render-html '" + ubl_path + "' --lang", render_html(read_back, "de")},
        {"convert '" + ubl_path + "' --to html_en", render_html(read_back, "en")},
    };
    for (const Case& c : cases) {
        CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, "") << c.args;
    }

    CliRun written = cli("convert '" + ubl_path + "' --to cii -o '" + files.path("out.xml") + "'");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.err,
              "Wrote " + std::to_string(cii.size()) + " bytes -> " + files.path("out.xml") + "\n");
    EXPECT_EQ(testing::read_file(files.path("out.xml")), cii);

    // An option name in the input's place is a path; the failure leaves the -o file untouched.
    CliRun option_first = cli("parse -o '" + files.path("never.json") + "'");
    EXPECT_EQ(option_first.status, 1);
    EXPECT_EQ(option_first.err,
              "error: Cannot read '-o': No such file or directory (os error 2)\n");
    EXPECT_FALSE(std::filesystem::exists(files.path("never.json")));

    // The message lists every accepted target name.
    CliRun unknown = cli("convert '" + ubl_path + "' --to xml");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              "error: Format error: Unsupported target format 'xml' (expected cii, ubl, json, pdf, "
              "pdf_en, html, html_en, csv)\n");

    // XML given to `extract-pdf` fails the `%PDF-` header check.
    CliRun not_pdf = cli("extract-pdf '" + ubl_path + "'");
    EXPECT_EQ(not_pdf.status, 1);
    EXPECT_EQ(not_pdf.err, "error: PDF/A-3b error: Input does not contain a valid %PDF- header\n");
}

TEST(Cli, GeneratePdf) {
    CliFiles files;
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string input = files.add("in.json", json);
    const Invoice invoice = invoice_from_json(json).value();

    // German unless --lang says otherwise; standard output without -o, and no "Wrote" line.
    struct Case {
        std::string args;
        std::string language;
    };
    const Case cases[] = {
        {"generate-pdf '" + input + "'", "de"},
        {"generate-pdf '" + input + "' --lang en", "en"},
        {"generate-pdf '" + input + "' --lang ' DE'", "de"},
        {"generate-pdf '" + input + "' --lang", "de"},
    };
    for (const Case& c : cases) {
        CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        // Compared with `==` inside `EXPECT_TRUE`, so a mismatch does not print the binary PDF
        // into the log.
        EXPECT_TRUE(run.out == generate_pdf(invoice, c.language)) << c.args;
        EXPECT_EQ(run.err, "") << c.args;
    }

    const std::string out = files.path("out.pdf");
    CliRun written = cli("generate-pdf '" + input + "' --lang en -o '" + out + "'");
    const std::string pdf = generate_pdf(invoice, "en");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.err, "Wrote " + std::to_string(pdf.size()) + " bytes -> " + out + "\n");
    EXPECT_TRUE(testing::read_file(out) == pdf);

    CliRun unreadable = cli("generate-pdf '" + files.add("x.xml", "<html/>") + "'");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err,
              "error: Format error: XML document is neither UN/CEFACT CII nor OASIS UBL 2.1\n");
}

// A command that fails writes nothing: an existing -o file keeps its bytes, a new one is not made.
TEST(Cli, AFailedCommandLeavesTheOutputFileAsItWas) {
    CliFiles files;
    const std::string valid = files.add("in.xml", write_cii(preset_b2b_de()));
    const std::string broken = files.add("broken.xml", "<rsm:CrossIndustryInvoice><unclosed>");
    const std::string html = files.add("page.xml", "<html/>");
    const std::string kept = files.add("kept.out", "earlier result");
    const std::string fresh = files.path("fresh.out");
    // `{out}` is replaced in turn by a file that already exists and by a path that does not; each
    // command fails for its own reason: a missing input, an unknown format, broken XML,
    // unrecognised XML, a non-PDF input or a failed validation.
    const std::string cases[] = {
        "convert /nonexistent/in.xml --to cii -o '{out}'",
        "convert '" + valid + "' --to xml -o '{out}'",
        "convert '" + broken + "' --to ubl -o '{out}'",
        "parse '" + broken + "' -o '{out}'",
        "export-csv '" + html + "' -o '{out}'",
        "extract-pdf '" + valid + "' -o '{out}'",
        "validate '" + broken + "' -o '{out}'",
    };
    for (std::string args : cases) {
        for (const std::string& out : {kept, fresh}) {
            // The copy keeps `{out}` in `args` for the second target; 5 is the length of `{out}`.
            std::string run_args = args;
            run_args.replace(run_args.find("{out}"), 5, out);
            CliRun run = cli(run_args);
            EXPECT_EQ(run.status, 1) << run_args;
            EXPECT_EQ(run.out, "") << run_args;
            EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run_args;
        }
        // Checked after both runs of a case, so neither run may touch the kept file or create the
        // fresh one.
        EXPECT_EQ(testing::read_file(kept), "earlier result") << args;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << args;
    }
}

TEST(Cli, OutputFileThatCannotBeWritten) {
    CliFiles files;
    const std::string input = files.add("in.json", invoice_to_json(preset_b2b_de()));
    const std::string missing_dir = files.path("no-such-dir") + "/datev.csv";
    CliRun run = cli("export-csv '" + input + "' -o '" + missing_dir + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: Failed to write '" + missing_dir +
                           "': No such file or directory (os error 2)\n");
    // `/dev/full` accepts the open but fails the write with ENOSPC, reported as a failure of the
    // `-o` file.
    CliRun full = cli("export-csv '" + input + "' -o /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "error: Failed to write '/dev/full': No space left on device (os error 28)\n");
}

namespace fs = std::filesystem;

// Runs the program with these arguments and no shell; a `file_size_limit` other than 0 is set on
// the child, which otherwise keeps the signal dispositions of a fresh process.
CliRun cli_exec(const std::vector<std::string>& args, rlim_t file_size_limit = 0) {
    static int counter = 0;
    const std::string base = ::testing::TempDir() + "cli-exec-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter++);
    const std::string out_path = base + ".out", err_path = base + ".err";
    // The program path becomes `argv[0]` and the arguments follow unquoted, since no shell parses
    // them.
    std::vector<std::string> argv = {BRENMOORWICK_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::ChildSettings settings;
    settings.file_size_limit = file_size_limit;
    return testing::finish_program(testing::start_program(argv, out_path, err_path, settings),
                                   out_path, err_path);
}

// A folder with little room left: a small tmpfs filled up but for ROOM bytes when this process
// may mount one, else an ordinary folder whose writers get a file-size limit of ROOM bytes.
class NearlyFullFolder {
  public:
    // 8192 bytes of room; the test below requires a PDF of more than four times this, so it cannot
    // fit.
    static constexpr std::size_t ROOM = 8192;

    explicit NearlyFullFolder(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        // The 1 MiB tmpfs is mounted over the folder only when `own_mount_namespace()` returns
        // true; if that or the mount fails, `mounted_` stays false and the file-size limit is used
        // instead.
        mounted_ = testing::own_mount_namespace() &&
                   mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~NearlyFullFolder() {
        // A lazy detach, so the unmount goes through even if something still holds the mount open.
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    // Once the folder holds its files: takes all the space but ROOM bytes.
    void fill() {
        // Without a mount, the file-size limit alone leaves the room, so there is nothing to fill.
        if (!mounted_) return;
        const std::string filler = (dir_ / ".filler").string();
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(4096, 'f');
        // Writes 4096-byte blocks until a write fails or writes nothing, which on the tmpfs
        // happens once it is full.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
        std::error_code ignored;
        // Shrinking the filler by ROOM frees that many bytes; the error code keeps a failure from
        // throwing out of the test.
        fs::resize_file(filler, fs::file_size(filler) - ROOM, ignored);
    }
    // 0 tells `cli_exec` to set no limit, since the mounted tmpfs already runs out of space.
    rlim_t file_size_limit() const { return mounted_ ? 0 : ROOM; }
    // The failing write's errno differs by method: ENOSPC (28) on the full tmpfs, EFBIG (27) under
    // the limit.
    std::string error_text() const {
        return mounted_ ? "No space left on device (os error 28)" : "File too large (os error 27)";
    }

  private:
    fs::path dir_;
    bool mounted_ = false;
};

fs::perms mode_of(const std::string& path) {
    return fs::status(path).permissions();
}

// The names in a folder, a filler of NearlyFullFolder left out.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != ".filler") out.insert(entry.path().filename().string());
    }
    return out;
}

// The -o file is replaced only by a whole result: on a disk that fills up halfway through the
// write, or under a file-size limit, the old bytes, mode and links stay and no stray file is
// left; with room the new bytes arrive under the old mode, and a link stays a link.
TEST(Cli, OutputFileIsReplacedOnlyByAWholeResult) {
    const std::string json = invoice_to_json(preset_b2b_de());
    const std::string pdf = convert_input(json, "pdf").value();
    ASSERT_GT(pdf.size(), 4 * NearlyFullFolder::ROOM);
    const std::string old_bytes = "earlier result";
    // `umask` can only be read by setting it, so the old mask is restored at once; it gives the
    // mode a new file is expected to get.
    const mode_t mask = umask(0);
    umask(mask);

    // Existing is a plain file at `-o`; Input makes `-o` name the input file itself; Link is a
    // symbolic link to the file; New is a path that does not exist yet.
    enum class Kind { Existing, Input, Link, New };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Existing, "existing file"},
        {Kind::Input, "the input itself"},
        {Kind::Link, "symbolic link"},
        {Kind::New, "new path"},
    };
    for (const bool full : {true, false}) {
        for (const auto& [kind, name] : kinds) {
            SCOPED_TRACE(std::string(name) + (full ? ", full" : ", with room"));
            CliFiles root;  // outlives the mount inside it
            const fs::path outside = root.path("outside");
            fs::create_directories(outside);
            std::optional<NearlyFullFolder> disk;
            const fs::path dir = root.path("disk");
            if (full) {
                disk.emplace(dir);
            } else {
                fs::create_directories(dir);
            }
            // The explicit `chmod` makes the starting mode exact, whatever the umask.
            const auto add = [](const fs::path& path, const std::string& bytes, mode_t mode) {
                std::FILE* file = std::fopen(path.c_str(), "wb");
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
                chmod(path.c_str(), mode);
            };
            const std::string input = (dir / "in.json").string();
            add(input, json, 0604);
            std::string out = (dir / "out.pdf").string();
            // `target` differs from `out` only for Link, where the bytes land in the file the link
            // names.
            std::string target = out;  // the file that holds the result
            std::string before = old_bytes;
            mode_t mode = 0640;
            switch (kind) {
                case Kind::Existing:
                    add(out, old_bytes, mode);
                    break;
                case Kind::Input:
                    // Here the old content is the JSON input and the mode is the input's 0604.
                    out = target = input;
                    before = json;
                    mode = 0604;
                    break;
                case Kind::Link:
                    // Relative, and from another folder: the file is replaced where it lies.
                    add(out, old_bytes, mode);
                    out = (outside / "link.pdf").string();
                    // The relative target is resolved from `outside/`, so it names `disk/out.pdf`.
                    fs::create_symlink("../disk/out.pdf", out);
                    break;
                case Kind::New:
                    // A new file is expected to get 0666 minus the umask; for example, a mask of
                    // 022 gives 0644.
                    mode = 0666 & ~mask;
                    break;
            }
            // Filling happens after the files are placed, so that they still fit.
            if (disk) disk->fill();
            // Snapshots of both folders, to catch any extra file the program might create and
            // leave behind.
            const std::set<std::string> names = names_in(dir), outside_names = names_in(outside);

            CliRun run = cli_exec({"convert", input, "--to", "pdf", "-o", out},
                                  disk ? disk->file_size_limit() : 0);
            if (full) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err,
                          "error: Failed to write '" + out + "': " + disk->error_text() + "\n");
                // On a full disk a new path must not appear at all, and an existing target keeps
                // both its bytes and its mode.
                if (kind == Kind::New) {
                    EXPECT_FALSE(fs::exists(target));
                } else {
                    EXPECT_EQ(testing::read_file(target), before);
                    EXPECT_EQ(mode_of(target), static_cast<fs::perms>(mode));
                }
                EXPECT_EQ(names_in(dir), names);
            } else {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err,
                          "Wrote " + std::to_string(pdf.size()) + " bytes -> " + out + "\n");
                EXPECT_TRUE(testing::read_file(target) == pdf);
                EXPECT_EQ(mode_of(target), static_cast<fs::perms>(mode));
                // With room, the only name allowed to appear is `out.pdf`, and only for a new
                // path.
                std::set<std::string> expected = names;
                if (kind == Kind::New) expected.insert("out.pdf");
                EXPECT_EQ(names_in(dir), expected);
            }
            EXPECT_EQ(names_in(outside), outside_names);
            // The link itself must stay a link with the same text; only the file it names is
            // replaced.
            if (kind == Kind::Link) {
                EXPECT_TRUE(fs::is_symlink(out));
                EXPECT_EQ(fs::read_symlink(out), "../disk/out.pdf");
            }
        }
    }
}

// A file-size limit is a write error like a full disk: a message and status 1, not the signal
// that would end the program without a word; a special file as -o is written as it stands.
TEST(Cli, FileSizeLimitIsAWriteError) {
    CliFiles files;
    const std::string input = files.add("in.json", invoice_to_json(preset_b2b_de()));
    const std::string out = files.path("out.pdf");
    // The shell's `ulimit -f 8` applies to the program it starts, so exceeding the limit raises
    // the size-limit error instead of ending the program by signal; the `-o` file must not exist
    // afterwards.
    CliRun limited = cli("generate-pdf '" + input + "' -o '" + out + "'", "ulimit -f 8; ");
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.err, "error: Failed to write '" + out + "': File too large (os error 27)\n");
    EXPECT_FALSE(fs::exists(out));
    // Here the shell creates the file itself for the redirection, so only the error message is
    // checked.
    CliRun to_stdout = cli("generate-pdf '" + input + "' >'" + out + "'", "ulimit -f 8; ");
    EXPECT_EQ(to_stdout.status, 1);
    EXPECT_EQ(to_stdout.err, "error: stdout write error: File too large (os error 27)\n");

    // `/dev/stdout` as `-o` is opened and written in place, so the JSON arrives on the captured
    // standard output.
    CliRun device = cli("preset -o /dev/stdout");
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.out, invoice_to_json(preset_b2b_de()));
}

}  // namespace
}  // namespace brenmoorwick

namespace brenmoorwick {
namespace {

// Every command that writes to standard output says so when it cannot: status 1 and the
// system's text, the validation summary and the version included.
TEST(Cli, FullStandardOutputIsAnErrorForEveryCommand) {
    // Skipped where `/dev/full` does not exist, as in the earlier test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CliFiles files;
    Invoice invoice = preset_b2b_de();
    const std::string valid = files.add("valid.json", invoice_to_json(invoice));
    invoice.seller.name = "";
    const std::string invalid = files.add("invalid.json", invoice_to_json(invoice));
    const std::string pdf =
        files.add("in.pdf", "%PDF-1.7\n1 0 obj\n<< /Type /EmbeddedFile >>\nstream\n" +
                                write_cii(preset_b2b_de()) + "\nendstream\nendobj\n%%EOF\n");
    // The invalid input shows that the stdout write error is reported for a failing validation
    // too.
    for (const std::string& args :
         {std::string("version"), std::string("--version"), "validate '" + valid + "'",
          "validate '" + invalid + "'", "parse '" + valid + "'", "convert '" + valid + "' --to ubl",
          "extract-pdf '" + pdf + "'", "export-csv '" + valid + "'"}) {
        CliRun run = cli(args + " >/dev/full");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.err, "error: stdout write error: No space left on device (os error 28)\n")
            << args;
    }
}

// Input files are read up to 256 MiB: a larger file is refused before it is read, and a device
// that never ends is refused once that much has come.
TEST(Cli, InputFilesOver256MiBAreRefused) {
    CliFiles files;
    const std::string sparse = files.path("sparse.pdf");
    // Sparse files, 300 MiB and exactly 256 MiB, take no real disk space. The larger one is
    // refused by its size before reading; the one at the cap is read and then fails only the PDF
    // header check, so the cap itself is allowed.
    for (const auto& [size, message] :
         {std::pair<std::uintmax_t, std::string>{std::uintmax_t{300} << 20,
                                                 "Cannot read '" + sparse + "': file too large"},
          {std::uintmax_t{256} << 20,
           "PDF/A-3b error: Input does not contain a valid %PDF- header"}}) {
        {
            // Reopening with `wb` truncates the file, so each size starts from an empty file.
            std::FILE* file = std::fopen(sparse.c_str(), "wb");
            std::fclose(file);
        }
        std::filesystem::resize_file(sparse, size);
        CliRun run = cli("extract-pdf '" + sparse + "'");
        EXPECT_EQ(run.status, 1) << size;
        EXPECT_EQ(run.out, "") << size;
        EXPECT_EQ(run.err, "error: " + message + "\n") << size;
    }
    // `/dev/zero` never ends, so the refusal can come only after 256 MiB have been read.
    CliRun endless = cli("validate /dev/zero");
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "error: Cannot read '/dev/zero': file too large\n");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines `__SANITIZE_ADDRESS__` under AddressSanitizer, and Clang reports it through
// `__has_feature`.
#define BRENMOORWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENMOORWICK_ASAN 1
#endif
#endif

// Running out of memory is an error like any other: a message, status 1, no output and no
// signal. The JSON text needs several times its size as a value tree, more than the limit.
TEST(Cli, OutOfMemoryIsAnError) {
#ifdef BRENMOORWICK_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit";
#else
    CliFiles files;
    // About 24 MiB of `[],` elements, roughly 8 million empty arrays, make the value tree outgrow
    // the memory limit.
    std::string json = "{\"notes\":[";
    while (json.size() < (std::size_t{24} << 20)) json += "[],";
    json += "[]]}";
    const std::string path = files.add("big.json", json);
    for (const char* command : {"validate", "parse"}) {
        // `ulimit -v 65536` caps the program's virtual memory at 64 MiB, since the shell counts in
        // KiB. Both commands must parse the JSON, so both hit the limit.
        CliRun run = cli(std::string(command) + " '" + path + "'", "ulimit -v 65536; ");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, "error: out of memory\n") << command;
    }
#endif
}

}  // namespace
}  // namespace brenmoorwick
