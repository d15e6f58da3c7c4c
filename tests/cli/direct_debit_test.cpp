// An invoice the seller collects by direct debit names the buyer's own account, the one to be
// debited. What a recipient gets from the program must never offer that account for a transfer:
// no payment code on the HTML or PDF page, no "IBAN" that is the buyer's, none in the JSON.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

struct DebitFile {
    const char* file;          // under the corpus's samples/
    const char* debited_iban;  // the payer's account the document names
};

const DebitFile DEBIT_FILES[] = {
    {"cii/kosit-ts-standard__03.04a-INVOICE_uncefact.xml", "DE79000000001234567890"},
    {"cii/zfc__EN16931_SEPA_Prenotification.cii.xml", "DE21860000000086001055"},
    {"pdf/zfc-v2ok__zugferd_2p1_EN16931_SEPA_Prenotification.pdf", "DE21860000000086001055"},
};

std::string corpus_path(const char* file) {
    return std::string(BRENMOORWICK_CORPUS_DIR) + "/samples/" + file;
}

std::string run(const std::string& args, int* status) {
    return testing::run_command("'" BRENMOORWICK_CLI_PATH "' " + args + " 2>/dev/null", "", status);
}

class DirectDebit : public ::testing::Test {
  protected:
    void SetUp() override {
        BRENMOORWICK_REQUIRE_CORPUS();
        dir_ = fs::path(::testing::TempDir()) / ("direct-debit-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(DirectDebit, CanonicalJsonHasNoIban) {
    for (const DebitFile& debit : DEBIT_FILES) {
        SCOPED_TRACE(debit.file);
        int status = -1;
        const std::string json = run("parse '" + corpus_path(debit.file) + "'", &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(json.find(debit.debited_iban), std::string::npos);
        Result<Invoice> invoice = invoice_from_json(json);
        ASSERT_TRUE(invoice.ok());
        ASSERT_EQ(invoice.value().payment_means.size(), 1u);
        EXPECT_EQ(invoice.value().payment_means[0].type_code, "59");
        EXPECT_EQ(invoice.value().payment_means[0].iban, std::nullopt);
    }
}

TEST_F(DirectDebit, HtmlPageHasNoPaymentCodeAndNoDebitedAccount) {
    for (const DebitFile& debit : DEBIT_FILES) {
        for (const char* language : {"de", "en"}) {
            SCOPED_TRACE(std::string(debit.file) + " " + language);
            int status = -1;
            const std::string page =
                run("render-html '" + corpus_path(debit.file) + "' --lang " + language, &status);
            ASSERT_EQ(status, 0);
            EXPECT_NE(page.find("<strong>IBAN:</strong> \xE2\x80\x94<br/>"), std::string::npos);
            EXPECT_EQ(page.find(debit.debited_iban), std::string::npos);
            EXPECT_EQ(page.find("<svg"), std::string::npos);
            EXPECT_EQ(page.find("class=\"bw-qr\""), std::string::npos);
        }
    }
}

// The page rendered by an independent PDF reader holds no symbol an independent decoder finds,
// and its text does not show the debited account.
TEST_F(DirectDebit, PdfPageHasNoPaymentCodeAndNoDebitedAccount) {
    BRENMOORWICK_REQUIRE_TOOL("pdftoppm -v && pdftotext -v", "pdftoppm, pdftotext (poppler-utils)");
    BRENMOORWICK_REQUIRE_TOOL("zbarimg --version", "zbarimg (zbar-tools)");
    for (const DebitFile& debit : DEBIT_FILES) {
        SCOPED_TRACE(debit.file);
        const std::string pdf = (dir_ / "page.pdf").string();
        const std::string png = (dir_ / "page").string();
        int status = -1;
        run("generate-pdf '" + corpus_path(debit.file) + "' -o '" + pdf + "'", &status);
        ASSERT_EQ(status, 0);
        testing::run_command("pdftoppm -r 150 -png -singlefile '" + pdf + "' '" + png + "'", "",
                             &status);
        ASSERT_EQ(status, 0);
        const std::string decoded = testing::run_command(
            "zbarimg -q --raw -Sbinary '" + png + ".png' 2>/dev/null", "", &status);
        EXPECT_EQ(decoded, "");
        EXPECT_NE(status, 0);  // zbarimg found no symbol
        const std::string text = testing::run_command("pdftotext '" + pdf + "' -", "", &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(text.find(debit.debited_iban), std::string::npos);
    }
}

// The same holds for an invoice that comes as canonical JSON with an account on a direct debit:
// the page may show what the JSON states, but offers no transfer to it.
TEST_F(DirectDebit, JsonDirectDebitWithAnAccountGetsNoPaymentCode) {
    for (const char* code : {"59", "49"}) {
        SCOPED_TRACE(code);
        Invoice invoice = preset_b2b_de();
        invoice.payment_means.front().type_code = code;
        const std::string input = (dir_ / "debit.json").string();
        std::ofstream(input, std::ios::binary) << invoice_to_json(invoice);
        int status = -1;
        const std::string page = run("render-html '" + input + "'", &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(page.find("<svg"), std::string::npos);
    }
}

}  // namespace
}  // namespace brenmoorwick
