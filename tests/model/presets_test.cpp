/*
 * Checks the five preset invoice builders against a table of expected line amounts, tax breakdown
 * rows and totals. Each builder must be deterministic, and its output must be a fixed point of
 * recalculate, so the stored breakdowns and totals equal what recalculation derives. A second test
 * checks the fields each derived preset sets differently from the b2b base. A third runs sample
 * identifiers from the presets through the identifier validators.
 */
#include <gtest/gtest.h>

#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

// Calls value() on the parse result, so a malformed literal in the table fails immediately.
Decimal dec(const char* text) {
    return parse_decimal(text).value();
}

// One expected tax breakdown row, kept as decimal text and parsed only when compared. Rows are
// listed in the order the preset's tax_breakdowns must have.
struct BreakdownRow {
    const char* category;
    const char* rate;
    const char* taxable;
    const char* tax;
};

// One preset's builder and its expected values. line_total is checked against both the line
// extension total and the tax-exclusive total. payable is checked against both the tax-inclusive
// total and the payable amount.
struct PresetCase {
    const char* name;
    Invoice (*build)();
    std::vector<const char*> line_amounts;
    std::vector<BreakdownRow> breakdowns;
    const char* line_total;
    const char* tax_total;
    const char* payable;
};

// A function-local static built once on first call and returned by reference. Worked for b2b_de:
// 3490 at 19 percent gives 663.10, and 90 at 7 percent gives 6.30. That makes 669.40 tax, and 3580
// + 669.40 = 4249.40 payable.
const std::vector<PresetCase>& preset_cases() {
    static const std::vector<PresetCase> cases = {
        {"b2b_de",
         preset_b2b_de,
         {"3490", "90"},
         {{"S", "7", "90", "6.30"}, {"S", "19", "3490", "663.10"}},
         "3580",
         "669.40",
         "4249.40"},
        {"b2g_xrechnung",
         preset_b2g_xrechnung,
         {"3490", "90"},
         {{"S", "7", "90", "6.30"}, {"S", "19", "3490", "663.10"}},
         "3580",
         "669.40",
         "4249.40"},
        {"reverse_charge",
         preset_reverse_charge,
         {"1190"},
         {{"AE", "0", "1190", "0"}},
         "1190",
         "0",
         "1190"},
        {"kleinunternehmer",
         preset_kleinunternehmer,
         {"480"},
         {{"E", "0", "480", "0"}},
         "480",
         "0",
         "480"},
        {"credit_note",
         preset_credit_note,
         {"250"},
         {{"S", "19", "250", "47.50"}},
         "250",
         "47.50",
         "297.50"},
    };
    return cases;
}

TEST(Presets, AmountsBreakdownsAndTotals) {
    for (const PresetCase& c : preset_cases()) {
        // All presets run inside one test, so SCOPED_TRACE labels every failure in this iteration
        // with the preset's name.
        SCOPED_TRACE(c.name);
        Invoice invoice = c.build();
        // ASSERT_EQ returns from the whole test on a count mismatch, which also skips the
        // remaining presets. It stops the indexed loop from reading past the end of lines.
        ASSERT_EQ(invoice.lines.size(), c.line_amounts.size());
        for (std::size_t i = 0; i < c.line_amounts.size(); ++i) {
            EXPECT_EQ(invoice.lines[i].line_extension_amount, dec(c.line_amounts[i]));
        }
        ASSERT_EQ(invoice.tax_breakdowns.size(), c.breakdowns.size());
        for (std::size_t i = 0; i < c.breakdowns.size(); ++i) {
            const TaxBreakdown& b = invoice.tax_breakdowns[i];
            EXPECT_EQ(b.category_code, c.breakdowns[i].category);
            EXPECT_EQ(b.rate_percent, dec(c.breakdowns[i].rate));
            EXPECT_EQ(b.taxable_amount, dec(c.breakdowns[i].taxable));
            EXPECT_EQ(b.tax_amount, dec(c.breakdowns[i].tax));
        }
        const Totals& t = invoice.totals;
        EXPECT_EQ(t.line_extension_amount, dec(c.line_total));
        EXPECT_EQ(t.tax_exclusive_amount, dec(c.line_total));
        EXPECT_EQ(t.tax_total_amount, dec(c.tax_total));
        EXPECT_EQ(t.tax_inclusive_amount, dec(c.payable));
        EXPECT_EQ(t.payable_amount, dec(c.payable));
        EXPECT_EQ(c.build(), invoice);  // every call builds the same invoice

        // Recalculating a copy must leave it unchanged, which proves the builder already stores
        // the derived breakdowns and totals.
        Invoice again = invoice;
        recalculate(again);
        EXPECT_EQ(again, invoice);
    }
}

// Each derived preset is compared with the b2b base, or with fixed values, on the fields its
// scenario concerns. For b2g these are profile, buyer routing and references. Reverse charge has a
// foreign buyer and an exemption text, and the small business case has no seller VAT id and its
// own unit code. The credit note has a preceding invoice, no due date and no IBAN.
TEST(Presets, DerivedPresetsChangeWhatTheyAreAbout) {
    Invoice base = preset_b2b_de();
    EXPECT_EQ(base.profile, Profile::En16931);
    EXPECT_EQ(base.customization_id, "urn:cen.eu:en16931:2017");
    // The base preset reuses the seller's endpoint id as its contact email and uses the seller
    // name as the account name.
    EXPECT_EQ(base.seller.contact->email, base.seller.endpoint_id);
    EXPECT_EQ(base.payment_means.at(0).account_name, base.seller.name);
    EXPECT_NE(base.seller.endpoint_id->find('@'), std::string::npos);
    EXPECT_NE(base.buyer.endpoint_id->find('@'), std::string::npos);

    Invoice b2g = preset_b2g_xrechnung();
    EXPECT_EQ(b2g.profile, Profile::XRechnung);
    EXPECT_EQ(b2g.invoice_number, "XR-2026-0088");
    // In the b2g preset the buyer's endpoint id is the buyer reference itself, and the payment id
    // repeats the invoice number.
    EXPECT_EQ(b2g.buyer.endpoint_id, b2g.buyer_reference);
    EXPECT_EQ(b2g.buyer.endpoint_scheme, "0204");
    EXPECT_EQ(b2g.buyer.vat_id, base.buyer.vat_id);
    EXPECT_EQ(b2g.payment_means.at(0).payment_id, "XR-2026-0088");

    Invoice rc = preset_reverse_charge();
    EXPECT_EQ(rc.buyer.vat_id, "ATU12345678");
    EXPECT_EQ(rc.buyer.address.country_code, "AT");
    EXPECT_EQ(rc.buyer.address.postal_code.size(), 4u);
    EXPECT_FALSE(rc.buyer.address.subdivision);
    EXPECT_EQ(rc.buyer.id, base.buyer.id);
    EXPECT_EQ(rc.tax_breakdowns.at(0).exemption_reason,
              "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge §13b UStG)");

    Invoice ku = preset_kleinunternehmer();
    EXPECT_FALSE(ku.seller.vat_id);
    EXPECT_EQ(ku.seller.tax_number, "257/215/09123");
    EXPECT_EQ(ku.lines.at(0).unit_code, "HUR");
    EXPECT_EQ(ku.tax_breakdowns.at(0).exemption_reason,
              "Steuerbefreit gemäß §19 UStG (Kleinunternehmerregelung)");

    Invoice credit = preset_credit_note();
    EXPECT_TRUE(is_credit_note(credit));
    EXPECT_FALSE(credit.due_date);
    ASSERT_EQ(credit.preceding_invoices.size(), 1u);
    EXPECT_EQ(credit.preceding_invoices[0].number, "RE-2026-1042");
    ASSERT_EQ(credit.payment_means.size(), 1u);
    EXPECT_EQ(credit.payment_means[0].type_code, "97");
    EXPECT_FALSE(credit.payment_means[0].iban);
}

// The IBAN's length and country prefix are checked before validate_iban, so a failure shows which
// property differs. The streamed value is printed on failure.
TEST(Presets, SampleIdentifiersPassTheirChecks) {
    Invoice base = preset_b2b_de();
    const PaymentMeans& means = base.payment_means.at(0);
    EXPECT_EQ(means.iban->size(), 22u);
    EXPECT_EQ(means.iban->substr(0, 2), "DE");
    EXPECT_TRUE(validate_iban(*means.iban)) << *means.iban;
    EXPECT_EQ(means.bic->size(), 11u);
    EXPECT_TRUE(validate_bic(*means.bic)) << *means.bic;
    EXPECT_TRUE(validate_vat_id(*base.seller.vat_id));
    EXPECT_TRUE(validate_vat_id(*base.buyer.vat_id));
    EXPECT_TRUE(validate_vat_id(*preset_reverse_charge().buyer.vat_id));
    EXPECT_TRUE(validate_date(base.issue_date));
    EXPECT_TRUE(validate_date(*base.due_date));

    // ASSERT on the size stops the test before indexing 8 and 14 on a shorter string. Eight digits
    // fill indexes 0-7, a dash sits at 8, five digits fill 9-13, a dash sits at 14, and two digits
    // fill 15-16, giving 17 characters.
    std::string leitweg = *preset_b2g_xrechnung().buyer_reference;
    ASSERT_EQ(leitweg.size(), 17u);  // eight digits, five digits, two check digits
    EXPECT_EQ(leitweg[8], '-');
    EXPECT_EQ(leitweg[14], '-');
    EXPECT_TRUE(looks_like_leitweg_id(leitweg));
    EXPECT_TRUE(validate_leitweg_id(leitweg)) << leitweg;
}

}  // namespace
}  // namespace brenmoorwick
