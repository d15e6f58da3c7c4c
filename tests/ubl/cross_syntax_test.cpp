// CII and UBL carry almost the same fields. A corpus invoice of one syntax, written in the other
// and read again, keeps every field both carry; the adjustments below are the only fields that
// cannot survive, each with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"
#include "support/test_support.hpp"
#include "ubl/ubl_test_support.hpp"

namespace brenmoorwick {
namespace {

using testing::after_ubl_round_trip;
using testing::corpus_files;
using testing::dec;
using testing::is_category_o;
using testing::read_file;

// An invoice read from CII, after write_ubl and read_ubl. Besides the UBL round trip itself
// (warnings, "EM" for a missing endpoint scheme, "S" for a document allowance without category,
// no category on line allowances, no rate for a line or allowance of category "O", a trading
// name standing in for an empty name), a credit note loses its due date and project reference:
// the UBL 2.1 CreditNote has neither element at its head.
Invoice cii_after_ubl(const Invoice& from_cii) {
    return after_ubl_round_trip(from_cii);
}

// An invoice read from UBL, after write_cii and read_cii.
Invoice ubl_after_cii(Invoice invoice) {
    // Below BASIC the CII profiles have no lines and no line total.
    if (invoice.profile < Profile::Basic) {
        invoice.lines.clear();
        invoice.totals.line_extension_amount = Decimal::zero();
    }
    // CII has one payment reference for the document: the first one stands for every means.
    std::optional<std::string> reference;
    for (const PaymentMeans& means : invoice.payment_means) {
        if (!reference) reference = means.payment_id;
    }
    for (PaymentMeans& means : invoice.payment_means) means.payment_id = reference;
    // UBL keeps what follows a note's subject code as written ('#AAK#' and a line break);
    // CII holds the content in an element of its own, which is read trimmed.
    for (Note& note : invoice.notes) note.content = std::string(trim(note.content));
    for (Party* party : {&invoice.seller, &invoice.buyer}) {
        if (party->endpoint_id && !party->endpoint_scheme) party->endpoint_scheme = "EM";
    }
    for (AllowanceCharge& record : invoice.allowances_charges) {
        if (!record.tax_category) record.tax_category = "S";
        if (is_category_o(*record.tax_category)) record.tax_rate.reset();
    }
    for (InvoiceLine& line : invoice.lines) {
        if (line.unit_code.empty()) line.unit_code = "C62";
        if (is_category_o(line.tax_category)) line.tax_rate = Decimal::zero();
        // A line allowance is taxed with its line in both syntaxes: neither writer gives it a
        // category.
        for (AllowanceCharge& record : line.allowances_charges) {
            record.tax_category.reset();
            record.tax_rate.reset();
        }
    }
    // CII has room for one preceding invoice: the first.
    if (invoice.preceding_invoices.size() > 1) invoice.preceding_invoices.resize(1);
    // Warnings name what the first reading could not hold; the second reading has nothing to warn
    // of.
    invoice.conversion_warnings.clear();
    return invoice;
}

TEST(CrossSyntax, CiiCorpusInvoicesWrittenAsUbl) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::vector<std::filesystem::path> files = corpus_files("samples/cii");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::filesystem::path& file : files) {
        Result<Invoice> from_cii = read_cii(read_file(file.string()));
        ASSERT_TRUE(from_cii.ok()) << file.filename() << ": " << from_cii.error().to_string();
        Result<Invoice> back = read_ubl(write_ubl(from_cii.value()));
        ASSERT_TRUE(back.ok()) << file.filename();
        EXPECT_EQ(invoice_to_json(back.value()), invoice_to_json(cii_after_ubl(from_cii.value())))
            << file.filename();
    }
}

TEST(CrossSyntax, UblCorpusInvoicesWrittenAsCii) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::vector<std::filesystem::path> files = corpus_files("samples/ubl");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::filesystem::path& file : files) {
        Result<Invoice> from_ubl = read_ubl(read_file(file.string()));
        ASSERT_TRUE(from_ubl.ok()) << file.filename();
        Result<Invoice> back = read_cii(write_cii(from_ubl.value()));
        ASSERT_TRUE(back.ok()) << file.filename() << ": " << back.error().to_string();
        EXPECT_EQ(invoice_to_json(back.value()), invoice_to_json(ubl_after_cii(from_ubl.value())))
            << file.filename();
    }
}

// The losses above on one invoice that has each of them, so that none hides behind a corpus
// that happens not to use it.
// A Swedish bank giro number is no IBAN and must not be written as one; an IBAN that a CII
// document gives as a proprietary account number is written as the IBAN it is.
TEST(CrossSyntax, AccountNumbersKeepTheirKindInCii) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::string corpus = BRENMOORWICK_CORPUS_DIR;
    auto account_of = [](const std::string& cii) {
        const XmlDocument document = parse_xml(cii).value();
        const XmlElement* account = document.root().child_by_path(
            {"SupplyChainTradeTransaction", "ApplicableHeaderTradeSettlement",
             "SpecifiedTradeSettlementPaymentMeans", "PayeePartyCreditorFinancialAccount"});
        std::vector<std::pair<std::string, std::string>> children;
        if (account == nullptr) return children;
        for (const XmlElement& child : account->children) {
            children.emplace_back(child.local_name, child.text);
        }
        return children;
    };
    using Children = std::vector<std::pair<std::string, std::string>>;
    const Invoice giro = read_ubl(read_file(corpus + "/samples/ubl/"
                                                     "cen-testfiles__BIS_Billing_30-Factoring.xml"))
                             .value();
    EXPECT_EQ(account_of(write_cii(giro)),
              (Children{{"AccountName", "AccountName"}, {"ProprietaryID", "12345678"}}));

    std::string proprietary =
        read_file(BRENMOORWICK_SOURCE_DIR "/tests/fixtures/invoices/xrechnung_skonto.cii.xml");
    const std::string iban = "<ram:IBANID>DE02120300000000202051</ram:IBANID>";
    ASSERT_NE(proprietary.find(iban), std::string::npos);
    proprietary.replace(proprietary.find(iban), iban.size(),
                        "<ram:ProprietaryID>DE02120300000000202051</ram:ProprietaryID>");
    EXPECT_EQ(account_of(write_cii(read_cii(proprietary).value())),
              (Children{{"IBANID", "DE02120300000000202051"}}));
}

TEST(CrossSyntax, FieldsThatCannotSurvive) {
    Invoice invoice = preset_credit_note();
    invoice.due_date = "2026-12-31";
    invoice.project_reference = "PRJ-1";
    invoice.seller.endpoint_scheme.reset();
    invoice.payment_means = {PaymentMeans{"58", {}, {}, "DE02", {}, {}},
                             PaymentMeans{"30", {}, "REF-2", {}, {}, {}}};
    invoice.lines.front().allowances_charges = {
        AllowanceCharge{false, dec("1"), {}, {}, {}, "Rabatt", "S", dec("19")}};
    invoice.conversion_warnings = {"a warning"};
    invoice.notes = {Note{"AAK", "\nText"}};
    invoice.preceding_invoices.push_back({"RE-2026-0999", std::nullopt});

    const Invoice via_ubl = read_ubl(write_ubl(invoice)).value();
    EXPECT_EQ(via_ubl.due_date, std::nullopt);
    EXPECT_EQ(via_ubl.project_reference, std::nullopt);
    EXPECT_EQ(via_ubl.seller.endpoint_scheme, "EM");
    EXPECT_EQ(via_ubl.lines.front().allowances_charges.front().tax_category, std::nullopt);
    EXPECT_TRUE(via_ubl.conversion_warnings.empty());
    EXPECT_EQ(via_ubl, cii_after_ubl(invoice));

    const Invoice via_cii = read_cii(write_cii(invoice)).value();
    EXPECT_EQ(via_cii.due_date, "2026-12-31");
    EXPECT_EQ(via_cii.project_reference, "PRJ-1");
    EXPECT_EQ(via_cii.payment_means[0].payment_id, "REF-2");
    EXPECT_EQ(via_cii.payment_means[1].payment_id, "REF-2");
    EXPECT_EQ(via_cii.notes.front().content, "Text");
    ASSERT_EQ(via_cii.preceding_invoices.size(), 1u);
    EXPECT_EQ(via_cii.preceding_invoices.front().number, "RE-2026-1042");
    EXPECT_EQ(via_cii, ubl_after_cii(invoice));

    invoice.profile = Profile::BasicWl;
    invoice.customization_id = std::string(profile_customization_id(Profile::BasicWl));
    const Invoice basic_wl = read_cii(write_cii(invoice)).value();
    EXPECT_TRUE(basic_wl.lines.empty());
    EXPECT_EQ(basic_wl.totals.line_extension_amount, Decimal::zero());
    EXPECT_EQ(basic_wl, ubl_after_cii(invoice));
}

// The readers trim the payment terms; a last line that ends in a "#...#" group (cash discount
// terms) needs the line feed after it back. Both writers give it, and the readers take the text
// back as stored. Any other text is written byte for byte as stored.
TEST(CrossSyntax, PaymentTermsEndingInAStructuredLineGetTheirLineFeed) {
    const std::string skonto =
        "#SKONTO#TAGE=7#PROZENT=2.00#\n#SKONTO#TAGE=14#PROZENT=1.00#\n"
        "#SKONTO#TAGE=30#PROZENT=0.00#";
    struct Case {
        std::string stored;
        std::string written;
    };
    const Case cases[] = {
        {skonto, skonto + "\n"},
        {"Zahlbar innerhalb von 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2.00#",
         "Zahlbar innerhalb von 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2.00#\n"},
        {"#SKONTO#TAGE=14#PROZENT=2.00#\nZahlbar netto.",
         "#SKONTO#TAGE=14#PROZENT=2.00#\nZahlbar netto."},
        {"#SKONTO#TAGE=14#PROZENT=2.00", "#SKONTO#TAGE=14#PROZENT=2.00"},
        // Now ended too: the line's last "#...#" group is what wants the line feed, wherever
        // the line begins.
        {"SKONTO#TAGE=14#PROZENT=2.00#", "SKONTO#TAGE=14#PROZENT=2.00#\n"},
        {"Zahlbar sofort.\n    #SKONTO#TAGE=14#PROZENT=2.00#",
         "Zahlbar sofort.\n    #SKONTO#TAGE=14#PROZENT=2.00#\n"},
        {"\t#SKONTO#TAGE=14#PROZENT=2.00#", "\t#SKONTO#TAGE=14#PROZENT=2.00#\n"},
        {"#SKONTO#TAGE=14#PROZENT=2.00#\nVerwendungszweck #RE-4711#",
         "#SKONTO#TAGE=14#PROZENT=2.00#\nVerwendungszweck #RE-4711#\n"},
        {"#SKONTO#TAGE=14#PROZENT=2.00# \t ", "#SKONTO#TAGE=14#PROZENT=2.00# \t \n"},
        {"#a#", "#a#\n"},
        // No group: a lone '#', an empty pair, a group that text follows, a group on a line
        // before, a line feed after a group already there, CR LF line ends.
        {"#", "#"},
        {"Preis ##", "Preis ##"},
        {"#SKONTO#TAGE=14#PROZENT=2.00# netto", "#SKONTO#TAGE=14#PROZENT=2.00# netto"},
        {"#SKONTO#TAGE=14#\n#", "#SKONTO#TAGE=14#\n#"},
        {"#SKONTO#TAGE=14#PROZENT=2.00#\n  \t", "#SKONTO#TAGE=14#PROZENT=2.00#\n  \t"},
        {"#SKONTO#TAGE=14#PROZENT=2.00#\r\n", "#SKONTO#TAGE=14#PROZENT=2.00#\r\n"},
        // Already ended (canonical JSON keeps what it is given): no second line feed.
        {skonto + "\n", skonto + "\n"},
        {"30 Tage netto", "30 Tage netto"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Invoice invoice = preset_b2g_xrechnung();
        invoice.payment_terms = c.stored;
        const std::string cii = write_cii(invoice);
        const std::string ubl = write_ubl(invoice);
        const XmlDocument cii_root = parse_xml(cii).value();
        const XmlDocument ubl_root = parse_xml(ubl).value();
        const XmlElement* description = cii_root.root().child_by_path(
            {"SupplyChainTradeTransaction", "ApplicableHeaderTradeSettlement",
             "SpecifiedTradePaymentTerms", "Description"});
        const XmlElement* note = ubl_root.root().child_by_path({"PaymentTerms", "Note"});
        ASSERT_NE(description, nullptr) << c.stored;
        ASSERT_NE(note, nullptr) << c.stored;
        EXPECT_EQ(description->text, c.written) << c.stored;
        EXPECT_EQ(note->text, c.written) << c.stored;
        if (c.stored == trim(c.stored) && !c.stored.empty()) {
            EXPECT_EQ(read_cii(cii).value().payment_terms, c.stored);
            EXPECT_EQ(read_ubl(ubl).value().payment_terms, c.stored);
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
