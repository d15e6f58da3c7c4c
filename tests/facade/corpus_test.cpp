/*
 * Runs the program over the sample corpus listed in two tab-separated manifests. Every file must
 * parse with the format its manifest row implies. The command-line validate must print a summary
 * and exit status that agree with parse_and_validate. Our fatal findings on the rules shared with
 * the official rule sets must equal the fatal rules the manifest records. Files listed in
 * UNREADABLE or VERDICT_DIFFERENCES must keep failing in the recorded way, so a file that starts
 * to work fails the test until its entry is removed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// columns keeps the whole row, since the verdict test reads columns past the root.
struct Sample {
    std::string path;  // relative to the corpus
    std::string root;  // root element of the invoice XML, as the manifest records it
    std::vector<std::string> columns;
};

// The file and root columns of a corpus manifest.
std::vector<Sample> manifest(const std::string& name, std::size_t root_column) {
    std::vector<Sample> samples;
    std::istringstream lines(testing::read_file(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + name));
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        // std::getline on tabs drops a trailing empty field, so a row ending in a tab yields one
        // column fewer.
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        // Rows too short to hold the root column are skipped without notice.
        if (columns.size() > root_column) {
            samples.push_back({columns[0], columns[root_column], columns});
        }
    }
    return samples;
}

std::vector<Sample> all_samples() {
    std::vector<Sample> samples = manifest("samples.tsv", 1);
    // PDF rows, whose root sits in column 4, follow the XML rows of samples.tsv.
    for (Sample& pdf : manifest("samples-pdf.tsv", 4)) samples.push_back(pdf);
    return samples;
}

// The .pdf extension decides before the root. Any root other than the two named here is taken as a
// UBL invoice.
InputFormat expected_format(const Sample& sample) {
    if (sample.path.ends_with(".pdf")) return InputFormat::ZugferdPdf;
    if (sample.root == "CrossIndustryInvoice") return InputFormat::Cii;
    if (sample.root == "CreditNote") return InputFormat::UblCreditNote;
    return InputFormat::UblInvoice;
}

// Files that cannot be read, and why.
const std::map<std::string, std::string> UNREADABLE = {};

TEST(CorpusInput, EveryFileIsReadWithItsFormat) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::vector<Sample> samples = all_samples();
    ASSERT_FALSE(samples.empty());
    for (const Sample& sample : samples) {
        const std::string bytes =
            testing::read_file(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + sample.path);
        Result<ParsedInput> parsed = parse_any(bytes);
        auto unreadable = UNREADABLE.find(sample.path);
        // A listed file must still fail with exactly the recorded message; if it now parses, the
        // entry is out of date.
        if (unreadable != UNREADABLE.end()) {
            EXPECT_FALSE(parsed.ok()) << sample.path << " is now read";
            if (!parsed.ok()) {
                EXPECT_EQ(parsed.error().to_string(), unreadable->second) << sample.path;
            }
            continue;
        }
        // ASSERT stops at the first unreadable file, since the format check would rest on its
        // value.
        ASSERT_TRUE(parsed.ok()) << sample.path << ": " << parsed.error().to_string();
        EXPECT_EQ(parsed.value().format, expected_format(sample)) << sample.path;
    }
}

TEST(CorpusInput, ProgramValidatesEveryFile) {
    BRENMOORWICK_REQUIRE_CORPUS();
    // One shell runs the program on every file; each summary is followed by its exit status.
    std::vector<std::string> paths;
    std::string list;
    for (const Sample& sample : all_samples()) {
        if (UNREADABLE.count(sample.path) != 0) continue;
        paths.push_back(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + sample.path);
        list += paths.back() + "\n";
    }
    int status = -1;
    // Paths arrive on the shell's standard input, one per line. IFS= and -r keep spaces and
    // backslashes in them, and 2>/dev/null keeps error text out of the output, so each file yields
    // exactly one summary line and one exit line.
    const std::string out =
        testing::run_command(std::string("while IFS= read -r f; do '") + BRENMOORWICK_CLI_PATH +
                                 "' validate \"$f\" 2>/dev/null; echo \"exit $?\"; done",
                             list, &status);
    // This status belongs to the shell loop, not to the program; each file's exit code is read
    // from the output instead.
    ASSERT_EQ(status, 0);
    std::istringstream lines(out);
    for (const std::string& path : paths) {
        std::string summary, exit_line;
        // Lines are read in the order the paths were written, so a summary spread over two lines
        // would misalign every file after it.
        ASSERT_TRUE(std::getline(lines, summary) && std::getline(lines, exit_line)) << path;
        Result<ValidatedInput> validated = parse_and_validate(testing::read_file(path));
        ASSERT_TRUE(validated.ok()) << path;
        const std::string format(input_format_name(validated.value().format));
        // Only the start of the summary is fixed; everything after "valid": is checked just for
        // its closing brace.
        EXPECT_TRUE(summary.starts_with(
            "{\"detected_format\":\"" + format + "\",\"invoice_number\":\"" +
            json_escape(validated.value().invoice.invoice_number) + "\",\"valid\":"))
            << path << ": " << summary;
        EXPECT_TRUE(summary.ends_with("}")) << path;
        EXPECT_EQ(exit_line, validated.value().report.valid ? "exit 0" : "exit 1") << path;
    }
}

// Rule identifiers that both our rules and the official rule sets use for the same test. Our own
// refinements (BR-09-DATE, BR-CO-18-BASIS) and BR-CO-04, which the official sets use for another
// test, are left out.
const std::set<std::string> SHARED_RULES = {
    "BR-01",    "BR-02",    "BR-03",    "BR-04",    "BR-05",    "BR-06",    "BR-07",    "BR-09",
    "BR-11",    "BR-16",    "BR-21",    "BR-23",    "BR-25",    "BR-27",    "BR-AE-02", "BR-AE-05",
    "BR-CL-18", "BR-CO-10", "BR-CO-11", "BR-CO-12", "BR-CO-13", "BR-CO-14", "BR-CO-15", "BR-CO-16",
    "BR-CO-17", "BR-CO-18", "BR-CO-19", "BR-CO-25", "BR-DE-1",  "BR-DE-2",  "BR-DE-3",  "BR-DE-4",
    "BR-DE-5",  "BR-DE-6",  "BR-DE-7",  "BR-DE-8",  "BR-DE-9",  "BR-DE-15", "BR-DE-16", "BR-DE-17",
    "BR-E-05",  "BR-E-10",  "BR-G-05",  "BR-IC-02", "BR-IC-05", "BR-O-05",  "BR-S-05",  "BR-Z-05",
};

// Where our verdict on a shared rule differs from the official one, and why.
const std::map<std::string, std::string> VERDICT_DIFFERENCES = {
    {"samples/cii/cen__huf_example_cii.xml",
     "BR-CO-17: the forint tax amount is rounded to a whole unit (69180.00 x 27 % = 18678.60 is "
     "written as 18679.00); the official rule set accepts that, ours allows a difference of 0.01"},
};

TEST(CorpusVerdicts, AgreeWithTheOfficialRuleSetsOnSharedRules) {
    BRENMOORWICK_REQUIRE_CORPUS();
    for (const Sample& sample : manifest("samples.tsv", 1)) {
        // Columns: en16931 (10), xrechnung (11), fatal_rules (14).
        if (sample.columns.size() < 11 || sample.columns[10] == "skipped") continue;
        std::set<std::string> official;
        // A missing fatal_rules column counts as no fatal rules. Tokens are separated by white
        // space and read as set:rule.
        std::istringstream rules(sample.columns.size() > 14 ? sample.columns[14] : "");
        for (std::string rule; rules >> rule;) {
            // A token is kept only under the en16931 or xrechnung prefix and only if its rule is
            // shared; "xrechnung:BR-DE-1" becomes "BR-DE-1".
            for (std::string_view set : {"en16931:", "xrechnung:"}) {
                if (rule.starts_with(set) && SHARED_RULES.count(rule.substr(set.size()))) {
                    official.insert(rule.substr(set.size()));
                }
            }
        }
        Result<ParsedInput> parsed =
            parse_any(testing::read_file(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + sample.path));
        ASSERT_TRUE(parsed.ok()) << sample.path;
        std::set<std::string> ours;
        for (const Finding& finding : validate_invoice(parsed.value().invoice).findings) {
            // Warnings, and rules outside the shared set, are ignored, matching what was taken
            // from the manifest.
            if (finding.severity == Severity::Fatal && SHARED_RULES.count(finding.rule_id)) {
                ours.insert(finding.rule_id);
            }
        }
        // A listed file must keep differing; once the sets agree, its entry should be removed.
        if (VERDICT_DIFFERENCES.count(sample.path)) {
            EXPECT_NE(official, ours) << sample.path << " now agrees";
        } else {
            EXPECT_EQ(official, ours) << sample.path;
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
