// The UBL writer and reader against material nobody here wrote: the corpus files and the
// official UBL 2.1 schemas.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/ubl.hpp"
#include "support/test_support.hpp"
#include "ubl/ubl_test_support.hpp"

namespace brenmoorwick {
namespace {

using testing::after_ubl_round_trip;
using testing::corpus_files;
using testing::read_file;

// Reads, writes and reads again each UBL corpus file; the second reading must equal the first once
// after_ubl_round_trip has applied the known losses, and a mismatch prints both invoices as JSON.
TEST(UblCorpus, EveryFileReadsAndSurvivesWritingAndReadingAgain) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::vector<std::filesystem::path> files = corpus_files("samples/ubl");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::filesystem::path& file : files) {
        Result<Invoice> first = read_ubl(read_file(file.string()));
        ASSERT_TRUE(first.ok()) << file.filename() << ": " << first.error().to_string();
        Result<Invoice> second = read_ubl(write_ubl(first.value()));
        ASSERT_TRUE(second.ok()) << file.filename() << ": " << second.error().to_string();
        EXPECT_EQ(second.value(), after_ubl_round_trip(first.value()))
            << file.filename() << "\nfirst:  " << invoice_to_json(first.value())
            << "\nsecond: " << invoice_to_json(second.value());
    }
}

// Pairs a temporary file with a readable label (a preset name or a corpus file name), so that a
// schema complaint can be traced back to its source.
struct WrittenDocument {
    std::string label;
    std::filesystem::path path;
};

// Hands only the paths to the shared helper, giving one xmllint run per schema; the caller swaps
// the paths for labels afterwards.
std::string schema_complaints(const std::vector<WrittenDocument>& documents,
                              const std::string& xsd) {
    std::vector<std::string> paths;
    for (const WrittenDocument& document : documents) paths.push_back(document.path.string());
    return testing::schema_complaints(paths, xsd);
}

TEST(UblCorpus, WrittenDocumentsValidateAgainstTheOfficialSchemas) {
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    BRENMOORWICK_REQUIRE_CORPUS();  // the schemas come with it
    const std::string corpus = BRENMOORWICK_CORPUS_DIR;

    std::vector<std::pair<std::string, Invoice>> invoices = {
        {"preset b2b_de", preset_b2b_de()},
        {"preset b2g_xrechnung", preset_b2g_xrechnung()},
        {"preset reverse_charge", preset_reverse_charge()},
        {"preset kleinunternehmer", preset_kleinunternehmer()},
        {"preset credit_note", preset_credit_note()},
        {"every element", testing::invoice_with_every_element()},
    };
    // Copies the every-element invoice and gives the copy type code 381, so that a credit note
    // with every element is written and validated as well.
    invoices.emplace_back("every element of a credit note", invoices.back().second);
    invoices.back().second.type_code = "381";
    for (const std::filesystem::path& file : corpus_files("samples/ubl")) {
        Result<Invoice> invoice = read_ubl(read_file(file.string()));
        ASSERT_TRUE(invoice.ok()) << file.filename();
        invoices.emplace_back(file.filename().string(), std::move(invoice).value());
    }

    // The folder and all written files are removed when the test ends, a failed ASSERT included;
    // each file is named by its index in invoices, not by its label.
    const testing::TempFolder folder("brenmoorwick-ubl-schema");
    const std::filesystem::path& dir = folder.path();
    std::vector<WrittenDocument> invoice_documents;
    std::vector<WrittenDocument> credit_note_documents;
    // Invoices and credit notes go to separate lists because each list is validated against its
    // own maindoc schema.
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const auto& [label, invoice] = invoices[i];
        const WrittenDocument document{label, dir / (std::to_string(i) + ".xml")};
        testing::write_file(document.path.string(), write_ubl(invoice));
        (is_credit_note(invoice) ? credit_note_documents : invoice_documents).push_back(document);
    }
    // Guards the split: at least one document must have gone to the credit note list, and the
    // first one there must be the credit_note preset.
    ASSERT_FALSE(credit_note_documents.empty());
    EXPECT_EQ(credit_note_documents.front().label, "preset credit_note");

    const std::string maindoc = corpus + "/xsd/ubl/maindoc/";
    std::string complaints =
        schema_complaints(invoice_documents, maindoc + "UBL-Invoice-2.1.xsd") +
        schema_complaints(credit_note_documents, maindoc + "UBL-CreditNote-2.1.xsd");
    // Name the source of each complaint rather than the temporary file.
    for (const auto& documents : {invoice_documents, credit_note_documents}) {
        for (const WrittenDocument& document : documents) {
            const std::string path = document.path.string();
            // Replaces every occurrence, since xmllint may name the same file in several
            // complaints.
            for (std::size_t at; (at = complaints.find(path)) != std::string::npos;) {
                complaints.replace(at, path.size(), document.label);
            }
        }
    }
    EXPECT_TRUE(complaints.empty()) << complaints;
}

}  // namespace
}  // namespace brenmoorwick
