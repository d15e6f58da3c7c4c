#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

struct Sample {
    std::string path;  // relative to the corpus
    std::string root;  // root element of the invoice XML, as the manifest records it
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
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        if (columns.size() > root_column) samples.push_back({columns[0], columns[root_column]});
    }
    return samples;
}

std::vector<Sample> all_samples() {
    std::vector<Sample> samples = manifest("samples.tsv", 1);
    for (Sample& pdf : manifest("samples-pdf.tsv", 4)) samples.push_back(pdf);
    return samples;
}

InputFormat expected_format(const Sample& sample) {
    if (sample.path.ends_with(".pdf")) return InputFormat::ZugferdPdf;
    if (sample.root == "CrossIndustryInvoice") return InputFormat::Cii;
    if (sample.root == "CreditNote") return InputFormat::UblCreditNote;
    return InputFormat::UblInvoice;
}

// Files that cannot be read, and why.
const std::map<std::string, std::string> kUnreadable = {
};

#define REQUIRE_CORPUS()                                                              \
    do {                                                                              \
        if (std::string(BRENMOORWICK_CORPUS_DIR).empty()) {                           \
            if (testing::tools_required()) FAIL() << "corpus directory not set";      \
            GTEST_SKIP() << "corpus directory not set";                               \
        }                                                                             \
    } while (0)

TEST(CorpusInput, EveryFileIsReadWithItsFormat) {
    REQUIRE_CORPUS();
    const std::vector<Sample> samples = all_samples();
    ASSERT_FALSE(samples.empty());
    for (const Sample& sample : samples) {
        const std::string bytes =
            testing::read_file(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + sample.path);
        Result<ParsedInput> parsed = parse_any(bytes);
        auto unreadable = kUnreadable.find(sample.path);
        if (unreadable != kUnreadable.end()) {
            EXPECT_FALSE(parsed.ok()) << sample.path << " is now read";
            if (!parsed.ok()) {
                EXPECT_EQ(parsed.error().to_string(), unreadable->second) << sample.path;
            }
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << sample.path << ": " << parsed.error().to_string();
        EXPECT_EQ(parsed.value().format, expected_format(sample)) << sample.path;
    }
}

TEST(CorpusInput, ProgramValidatesEveryFile) {
    REQUIRE_CORPUS();
    // One shell runs the program on every file; each summary is followed by its exit status.
    std::vector<std::string> paths;
    std::string list;
    for (const Sample& sample : all_samples()) {
        if (kUnreadable.count(sample.path) != 0) continue;
        paths.push_back(std::string(BRENMOORWICK_CORPUS_DIR) + "/" + sample.path);
        list += paths.back() + "\n";
    }
    int status = -1;
    const std::string out = testing::run_command(
        std::string("while IFS= read -r f; do '") + BRENMOORWICK_CLI_PATH +
            "' validate \"$f\" 2>/dev/null; echo \"exit $?\"; done",
        list, &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(out);
    for (const std::string& path : paths) {
        std::string summary, exit_line;
        ASSERT_TRUE(std::getline(lines, summary) && std::getline(lines, exit_line)) << path;
        Result<ValidatedInput> validated = parse_and_validate(testing::read_file(path));
        ASSERT_TRUE(validated.ok()) << path;
        const std::string format(input_format_name(validated.value().format));
        EXPECT_TRUE(summary.starts_with("{\"detected_format\":\"" + format +
                                        "\",\"invoice_number\":\"" +
                                        json_escape(validated.value().invoice.invoice_number) +
                                        "\",\"valid\":"))
            << path << ": " << summary;
        EXPECT_TRUE(summary.ends_with("}")) << path;
        EXPECT_EQ(exit_line, validated.value().report.valid ? "exit 0" : "exit 1") << path;
    }
}

}  // namespace
}  // namespace brenmoorwick
