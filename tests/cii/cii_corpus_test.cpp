// Real CII documents from other producers, and the official D16B schema as the judge of what
// write_cii produces.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/model.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

const std::string CORPUS = BRENMOORWICK_CORPUS_DIR;

std::vector<fs::path> corpus_cii_files() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(CORPUS) / "samples" / "cii")) {
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The schema's verdict on a document: empty when it validates, else xmllint's complaints.
std::string schema_errors(const std::string& xml) {
    const std::string xsd = CORPUS + "/xsd/cii/CrossIndustryInvoice_100pD16B.xsd";
    int status = 0;
    std::string output =
        testing::run_command("xmllint --noout --nonet --schema '" + xsd + "' - 2>&1", xml, &status);
    return status == 0 ? std::string() : output;
}

TEST(CiiCorpus, EveryFileReadsAndSurvivesWriteAndRead) {
    BRENMOORWICK_REQUIRE_CORPUS();
    std::vector<fs::path> files = corpus_cii_files();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        Result<Invoice> first = read_cii(testing::read_file(file.string()));
        ASSERT_TRUE(first.ok()) << file.filename() << ": " << first.error().to_string();
        Result<Invoice> second = read_cii(write_cii(first.value()));
        ASSERT_TRUE(second.ok()) << file.filename() << ": " << second.error().to_string();
        // The groups the warnings name are not written, so their warnings do not come back.
        Invoice expected = first.value();
        expected.conversion_warnings.clear();
        EXPECT_EQ(invoice_to_json(second.value()), invoice_to_json(expected)) << file.filename();
        EXPECT_TRUE(second.value() == expected) << file.filename();
    }
}

TEST(CiiCorpus, WrittenDocumentsMatchTheSchema) {
    BRENMOORWICK_REQUIRE_CORPUS();
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    // The judge must be able to say no: a type code before the document number is out of order.
    std::string misordered = write_cii(preset_b2b_de());
    misordered.insert(misordered.find("<ram:ID>", misordered.find("<rsm:ExchangedDocument>")),
                      "<ram:TypeCode>380</ram:TypeCode>");
    EXPECT_NE(schema_errors(misordered), "");
    for (Invoice (*preset)() : {preset_b2b_de, preset_b2g_xrechnung, preset_reverse_charge,
                                preset_kleinunternehmer, preset_credit_note}) {
        Invoice invoice = preset();
        EXPECT_EQ(schema_errors(write_cii(invoice)), "") << invoice.invoice_number;
    }
    for (const fs::path& file : corpus_cii_files()) {
        Result<Invoice> invoice = read_cii(testing::read_file(file.string()));
        ASSERT_TRUE(invoice.ok()) << file.filename();
        EXPECT_EQ(schema_errors(write_cii(invoice.value())), "") << file.filename();
    }
}

}  // namespace
}  // namespace brenmoorwick
