/*
 * Checks what conversion drops. Each row of LOST names a corpus file that holds a source element,
 * and the test proves three things: the element is there, parse_any reports a matching conversion
 * warning when the row gives one, and the element is absent after convert_input to the row's
 * target. count_elements, built on without_comments, counts start tags by local name with any
 * prefix, so comments and end tags never count. convert wraps convert_input and records a failure
 * instead of stopping. Two further tests show that line allowances are lost on the route through
 * canonical JSON, and that CII keeps only one preceding invoice.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

// What a conversion does not carry, as the README lists it: for each group, one corpus file that
// holds it, and the proof that the written document no longer does.
namespace brenmoorwick {
namespace {

// Copies the text between comments. The search for the closing "-->" starts after the four bytes
// of "<!--", so "<!-->" is not closed by its own dashes. A comment that is never closed drops
// everything to the end of the text.
std::string without_comments(std::string_view xml) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open; (open = xml.find("<!--", at)) != std::string_view::npos;) {
        out.append(xml.substr(at, open - at));
        std::size_t close = xml.find("-->", open + 4);
        at = close == std::string_view::npos ? xml.size() : close + 3;
    }
    out.append(xml.substr(at));
    return out;
}

// Start tags of that local name, whatever their prefix; commented-out elements do not count.
std::size_t count_elements(std::string_view text, std::string_view local_name) {
    const std::string stripped = without_comments(text);
    const std::string_view xml = stripped;
    std::size_t count = 0;
    // Every occurrence of the name is tried, including ones inside longer names or inside text;
    // the checks below keep only start tags.
    for (std::size_t at = xml.find(local_name); at != std::string_view::npos;
         at = xml.find(local_name, at + 1)) {
        std::size_t end = at + local_name.size();
        // The name must be followed by white space, '/' or '>'. So "GlobalID" inside "GlobalIDs"
        // is skipped, as is a name at the very end of the text.
        if (end >= xml.size() ||
            std::string_view(" \t\r\n/>").find(xml[end]) == std::string_view::npos)
            continue;
        std::size_t start = at;
        // A prefix is walked back over to its '<'. In "<ram:GlobalID>" the name starts at 5, the
        // ':' at 4 moves start back to 1, and byte 0 is '<'. The walk stops at '/', so
        // "</ram:GlobalID>" is not counted.
        if (start > 0 && xml[start - 1] == ':') {
            --start;
            while (start > 0 && xml[start - 1] != '<' && xml[start - 1] != '/' &&
                   std::string_view(" \t\r\n>").find(xml[start - 1]) == std::string_view::npos) {
                --start;
            }
        }
        // Only a '<' directly before the name, or before its prefix, counts. Text such as
        // ">GlobalID " and the tail of "SpecifiedGlobalID" are left out.
        if (start > 0 && xml[start - 1] == '<') ++count;
    }
    return count;
}

std::string corpus_file(const std::string& name) {
    return testing::read_file(std::string(BRENMOORWICK_CORPUS_DIR) + "/samples/" + name);
}

std::string convert(const std::string& input, const char* target) {
    Result<std::string> converted = convert_input(input, target);
    // EXPECT rather than ASSERT keeps the loop over LOST running. On failure the empty string
    // counts zero elements, so only this expectation reports the failure.
    EXPECT_TRUE(converted.ok()) << target;
    return converted.ok() ? converted.value() : std::string();
}

struct Lost {
    const char* group;
    const char* file;
    const char* source_element;
    const char* target;
    const char* target_element;
    const char* warning;  // a fragment of the reader's conversion warning; empty: dropped silently
};

// A group can appear once per direction. Where the target syntax equals the source's, both element
// names are the same, and the row proves that the writer itself drops the element. An empty
// warning means no warning is looked for.
const Lost LOST[] = {
    {"payment card", "cii/kosit-ts-cius__01.03_comprehensive_test_uncefact.xml",
     "ApplicableTradeSettlementFinancialCard", "ubl", "CardAccount", "BG-18"},
    {"direct debit", "cii/zfc__EN16931_SEPA_Prenotification.cii.xml", "CreditorReferenceID", "ubl",
     "PaymentMandate", "BG-19"},
    {"debited account", "cii/kosit-ts-standard__03.04a-INVOICE_uncefact.xml",
     "PayerPartyDebtorFinancialAccount", "cii", "PayeePartyCreditorFinancialAccount", "BT-91"},
    {"tax representative", "cii/cen__CII_business_example_01.xml",
     "SellerTaxRepresentativeTradeParty", "ubl", "TaxRepresentativeParty", "BG-11"},
    {"binary attachment", "cii/cen__CII_business_example_01.xml", "AttachmentBinaryObject", "ubl",
     "EmbeddedDocumentBinaryObject", "BG-24"},
    {"sub-lines", "ubl/kosit-ts-extension__04.01a-INVOICE_ubl.xml", "SubInvoiceLine", "ubl",
     "SubInvoiceLine", "SubInvoiceLine"},
    {"tax representative", "ubl/cen-testfiles__CreditNote-Max_content.xml",
     "TaxRepresentativeParty", "cii", "SellerTaxRepresentativeTradeParty", "BG-11"},
    {"binary attachment", "ubl/cen-testfiles__CreditNote-Max_content.xml",
     "EmbeddedDocumentBinaryObject", "cii", "AttachmentBinaryObject", "BG-24"},
    {"direct debit mandate", "ubl/cen__ubl-tc434-example5.xml", "PaymentMandate", "cii",
     "DirectDebitMandateID", "BG-19"},
    {"payment card", "ubl/kosit-ts-standard__03.03a-INVOICE_ubl.xml", "CardAccount", "cii",
     "ApplicableTradeSettlementFinancialCard", "BG-18"},
    {"ship-to party", "cii/cen__CII_business_example_01.xml", "ShipToTradeParty", "cii",
     "ShipToTradeParty", ""},
    {"delivery location", "ubl/cen-testfiles__BIS_Billing_30-DataIT.xml", "DeliveryLocation", "ubl",
     "DeliveryLocation", ""},
    {"payee", "cii/cen__CII_business_example_01.xml", "PayeeTradeParty", "cii", "PayeeTradeParty",
     ""},
    {"payee", "ubl/cen-testfiles__BIS_Billing_30-Factoring.xml", "PayeeParty", "ubl", "PayeeParty",
     ""},
    {"gross price", "cii/cen__CII_business_example_01.xml", "GrossPriceProductTradePrice", "cii",
     "GrossPriceProductTradePrice", ""},
    {"item attributes", "cii/cen__CII_business_example_01.xml", "ApplicableProductCharacteristic",
     "cii", "ApplicableProductCharacteristic", ""},
    {"item attributes", "ubl/cen-testfiles__BIS_Billing_30-DataIT.xml", "AdditionalItemProperty",
     "ubl", "AdditionalItemProperty", ""},
    {"item classification", "cii/cen__CII_business_example_01.xml",
     "DesignatedProductClassification", "cii", "DesignatedProductClassification", ""},
    {"item classification", "ubl/cen-testfiles__CreditNote-Max_content.xml",
     "CommodityClassification", "ubl", "CommodityClassification", ""},
    {"item global id", "cii/cen__CII_business_example_01.xml", "GlobalID", "cii", "GlobalID", ""},
    {"item global id", "ubl/cen-testfiles__BIS_Billing_30-DataIT.xml", "StandardItemIdentification",
     "ubl", "StandardItemIdentification", ""},
    {"accounting reference", "cii/cen__CII_business_example_01.xml",
     "ReceivableSpecifiedTradeAccountingAccount", "cii",
     "ReceivableSpecifiedTradeAccountingAccount", ""},
    {"accounting reference", "ubl/cen-testfiles__BIS_Billing_30-DataIT.xml", "AccountingCost",
     "ubl", "AccountingCost", ""},
    {"credit note due date in UBL", "cii/zfc__testout-ZF2PushCreditNote.xml", "DueDateDateTime",
     "ubl", "DueDate", ""},
};

TEST(ConversionLimits, EachGroupThatIsNotCarriedIsNamedByOneCorpusFile) {
    BRENMOORWICK_REQUIRE_CORPUS();
    for (const Lost& lost : LOST) {
        SCOPED_TRACE(std::string(lost.group) + " in " + lost.file);
        const std::string input = corpus_file(lost.file);
        // Guards the table: if the file no longer held the element, the absence check below would
        // pass without proving anything.
        EXPECT_GT(count_elements(input, lost.source_element), 0u);
        Result<ParsedInput> parsed = parse_any(input);
        // ASSERT ends the whole test at the first file that does not parse, not just this row.
        ASSERT_TRUE(parsed.ok());
        const std::vector<std::string>& warnings = parsed.value().invoice.conversion_warnings;
        // Only the first byte is tested, so rows with an empty fragment skip the warning check.
        // Any warning that contains the fragment as a substring satisfies it.
        if (*lost.warning != '\0') {
            bool warned = false;
            for (const std::string& warning : warnings)
                warned = warned || warning.find(lost.warning) != std::string::npos;
            EXPECT_TRUE(warned) << "no conversion warning names it";
        }
        EXPECT_EQ(count_elements(convert(input, lost.target), lost.target_element), 0u);
    }
}

// Canonical JSON has no place for line allowances and charges: a route through it loses them,
// while a direct conversion keeps them.
TEST(ConversionLimits, LineAllowancesDoNotPassThroughJson) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::string input = corpus_file("cii/cen__CII_business_example_01.xml");
    Result<ParsedInput> parsed = parse_any(input);
    ASSERT_TRUE(parsed.ok());
    // allowances_charges holds the document-level entries. count_elements counts every
    // SpecifiedTradeAllowanceCharge start tag, line-level ones included. So a direct conversion
    // must exceed that number, while the route through JSON must match it exactly.
    std::size_t document_level = parsed.value().invoice.allowances_charges.size();
    std::size_t direct = count_elements(convert(input, "cii"), "SpecifiedTradeAllowanceCharge");
    std::size_t through_json =
        count_elements(convert(convert(input, "json"), "cii"), "SpecifiedTradeAllowanceCharge");
    EXPECT_GT(direct, document_level);
    EXPECT_EQ(through_json, document_level);
}

}  // namespace
}  // namespace brenmoorwick

namespace brenmoorwick {
namespace {

// CII has room for one preceding invoice: a UBL document that names several keeps the first.
TEST(ConversionLimits, CiiKeepsOnePrecedingInvoice) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::string input = corpus_file("ubl/cen-testfiles__CreditNote-Max_content.xml");
    // Proves the file names several preceding invoices; without this, a single written reference
    // would prove nothing.
    EXPECT_GT(count_elements(input, "BillingReference"), 1u);
    EXPECT_EQ(count_elements(convert(input, "cii"), "InvoiceReferencedDocument"), 1u);
}

}  // namespace
}  // namespace brenmoorwick
