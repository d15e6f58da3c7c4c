/*
 * Exercises recalculate on hand-built invoices, covering line amounts, category normalization and
 * grouping, and document-level allowances and charges. It also covers exemption texts, payable
 * adjustments, identifier and currency defaults, and extreme amounts. Line amounts come from
 * price, base quantity and line-level records. Helpers build lines and records from decimal text
 * and print breakdowns compactly, so a whole breakdown list can be compared as one string.
 */
#include <gtest/gtest.h>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

Decimal dec(const char* text) {
    return parse_decimal(text).value();
}

// Sets only price, quantity, base quantity, category and rate. The base defaults to "1", so the
// line amount is price times quantity unless a test passes another base.
InvoiceLine line(const char* price, const char* quantity, const char* category, const char* rate,
                 const char* base = "1") {
    InvoiceLine l;
    l.net_price = dec(price);
    l.quantity = dec(quantity);
    l.base_quantity = dec(base);
    l.tax_category = category;
    l.tax_rate = dec(rate);
    return l;
}

// Builds an allowance or charge with an amount and, optionally, a category and rate. Leaving both
// unset exercises the path for records without a category.
AllowanceCharge record(bool is_charge, const char* amount, OptText category = std::nullopt,
                       std::optional<Decimal> rate = std::nullopt) {
    AllowanceCharge r;
    r.is_charge = is_charge;
    r.amount = dec(amount);
    r.tax_category = std::move(category);
    r.tax_rate = rate;
    return r;
}

// Prints each breakdown as [category rate taxable tax], with the rate normalized and amounts to
// two places, for example [S 19 150.00 28.50]. A blank category prints as a space right after the
// bracket.
std::string breakdown_text(const Invoice& invoice) {
    std::string out;
    for (const TaxBreakdown& b : invoice.tax_breakdowns) {
        out += "[" + b.category_code + " " + format_normalized(b.rate_percent) + " " +
               format_decimal(b.taxable_amount, 2) + " " + format_decimal(b.tax_amount, 2) + "]";
    }
    return out;
}

// The texts recalculate fills in for E and AE breakdowns when no earlier text is remembered for
// that category.
constexpr const char* EXEMPT_E = "Steuerbefreit gemäß §19 UStG (Kleinunternehmerregelung)";
constexpr const char* EXEMPT_AE =
    "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge §13b UStG)";

// 2.50 × 25 / 10 = 6.25. The second line adds the 1.005 charge for 7.255, which rounds to 7.26.
// The third line's base 0 counts as 1, so 3 × 2 = 6. The total is 6.25 + 7.26 + 6 = 19.51.
TEST(Recalculate, LineAmountFromPriceBaseQuantityAndLineCharges) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("2.50", "25", "S", "19", "10"), line("2.50", "25", "S", "19", "10"),
                     line("3", "2", "S", "19", "0")};
    invoice.lines[1].allowances_charges.push_back(record(true, "1.005"));
    recalculate(invoice);
    EXPECT_EQ(invoice.lines[0].line_extension_amount, dec("6.25"));
    EXPECT_EQ(invoice.lines[1].line_extension_amount, dec("7.26"));  // 7.255 away from zero
    EXPECT_EQ(invoice.lines[2].line_extension_amount, dec("6"));     // base 0 counts as 1
    EXPECT_EQ(invoice.totals.line_extension_amount, dec("19.51"));
}

// " s", "S" and even a blank category all become S. Rates 19 and 19.00 group together: 100 + 50 =
// 150 taxable and 28.50 tax. Breakdowns sort by category, then by rate. Tax is 0.70 + 28.50 =
// 29.20, and the payable amount is 210 + 29.20 = 239.20.
TEST(Recalculate, CategoriesAreTrimmedUpperCasedAndGroupedByRateValue) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("100", "1", " s", "19"), line("50", "1", "S", "19.00"),
                     line("10", "1", "  ", "7"), line("30", "1", "e", "0"),
                     line("20", "1", "AE", "0")};
    recalculate(invoice);
    EXPECT_EQ(invoice.lines[0].tax_category, "S");
    EXPECT_EQ(invoice.lines[2].tax_category, "S");
    EXPECT_EQ(breakdown_text(invoice),
              "[AE 0 20.00 0.00][E 0 30.00 0.00][S 7 10.00 0.70][S 19 150.00 28.50]");
    EXPECT_EQ(invoice.tax_breakdowns[0].exemption_reason, EXEMPT_AE);
    EXPECT_EQ(invoice.tax_breakdowns[1].exemption_reason, EXEMPT_E);
    EXPECT_FALSE(invoice.tax_breakdowns[2].exemption_reason);
    EXPECT_EQ(invoice.totals.tax_total_amount, dec("29.20"));
    EXPECT_EQ(invoice.totals.payable_amount, dec("239.20"));
}

// The 10.004 allowance becomes S at rate 0 with taxable -10.00. The 5 charge joins S 19: 100 + 5 =
// 105, with 19.95 tax. The blank-category allowance stays blank at 7 percent with -1.00 taxable
// and -0.07 tax. Tax-exclusive is 100 - 11 + 5 = 94, tax is 19.95 - 0.07 = 19.88, and inclusive is
// 113.88.
TEST(Recalculate, DocumentAllowanceWithoutCategoryFormsItsOwnBreakdown) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("100", "1", "S", "19")};
    invoice.allowances_charges = {record(false, "10.004"), record(true, "5", "S", dec("19")),
                                  record(false, "1", std::string(" "), dec("7"))};
    recalculate(invoice);
    // The blank category sorts before every other; the allowance without category is S at 0.
    EXPECT_EQ(breakdown_text(invoice), "[ 7 -1.00 -0.07][S 0 -10.00 0.00][S 19 105.00 19.95]");
    EXPECT_EQ(invoice.totals.allowance_total_amount, dec("11"));
    EXPECT_EQ(invoice.totals.charge_total_amount, dec("5"));
    EXPECT_EQ(invoice.totals.tax_exclusive_amount, dec("94"));
    EXPECT_EQ(invoice.totals.tax_total_amount, dec("19.88"));
    EXPECT_EQ(invoice.totals.tax_inclusive_amount, dec("113.88"));
    EXPECT_EQ(invoice.allowances_charges[0].amount, dec("10.004"));  // records are not changed
}

// Remembered texts are keyed by the category upper-cased but untrimmed, so " ae" never matches AE
// and the default AE text applies with no code. "e" and "E" share a key, and the later
// "Kleinunternehmer" wins for E at both rates. K gets a default text while keeping its code. Z has
// no text.
TEST(Recalculate, ExemptionTextsAreRememberedByUpperCasedUntrimmedCategory) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("10", "1", "E", "0"), line("10", "1", "E", "5"),
                     line("10", "1", "AE", "0"), line("10", "1", "Z", "0"),
                     line("10", "1", "K", "0")};
    invoice.tax_breakdowns = {
        {"E", dec("0"), {}, {}, "first", std::nullopt},
        {"e", dec("9"), {}, {}, "Kleinunternehmer", std::nullopt},
        {" ae", dec("0"), {}, {}, "not lent", "VATEX-X"},
        {"K", dec("0"), {}, {}, std::nullopt, "VATEX-EU-IC"},
    };
    recalculate(invoice);
    ASSERT_EQ(invoice.tax_breakdowns.size(), 5u);
    // std::tie binds references so the five sorted breakdowns (AE, E 0, E 5, K, Z) can be named;
    // the size ASSERT above guards these indexes.
    const auto& [ae, e0, e5, k, z] =
        std::tie(invoice.tax_breakdowns[0], invoice.tax_breakdowns[1], invoice.tax_breakdowns[2],
                 invoice.tax_breakdowns[3], invoice.tax_breakdowns[4]);
    EXPECT_EQ(ae.exemption_reason, EXEMPT_AE);
    EXPECT_FALSE(ae.exemption_reason_code);
    EXPECT_EQ(e0.exemption_reason, "Kleinunternehmer");  // the later entry wins, at every rate
    EXPECT_EQ(e5.exemption_reason, "Kleinunternehmer");
    EXPECT_EQ(k.exemption_reason, "Steuerfreie innergemeinschaftliche Lieferung (§4 Nr. 1b UStG)");
    EXPECT_EQ(k.exemption_reason_code, "VATEX-EU-IC");
    EXPECT_EQ(z.category_code, "Z");
    EXPECT_FALSE(z.exemption_reason);

    Invoice again = invoice;
    recalculate(again);
    EXPECT_EQ(again, invoice);  // idempotent on its own output
}

// With no lines and no document records, the given breakdowns are kept and only summed: 19 + 0.7 =
// 19.70 tax. The tax-inclusive total is then the tax alone. An empty invoice ends with no
// breakdowns and default totals.
TEST(Recalculate, KeepsBreakdownsWhenThereIsNothingToDeriveThemFrom) {
    Invoice invoice = default_invoice();
    invoice.tax_breakdowns = {{"S", dec("19"), dec("100"), dec("19"), {}, {}},
                              {"S", dec("7"), dec("10"), dec("0.7"), {}, {}}};
    std::vector<TaxBreakdown> before = invoice.tax_breakdowns;
    recalculate(invoice);
    EXPECT_EQ(invoice.tax_breakdowns, before);
    EXPECT_EQ(invoice.totals.tax_total_amount, dec("19.70"));
    EXPECT_EQ(invoice.totals.tax_inclusive_amount, dec("19.70"));

    Invoice empty = default_invoice();
    recalculate(empty);
    EXPECT_TRUE(empty.tax_breakdowns.empty());
    EXPECT_EQ(empty.totals, Totals{});
}

// Prepaid 100 is subtracted: 119 - 100 = 19. With a rounding amount of 0.004, the payable of 10
// stays 10 at cent precision, while the stored rounding_amount keeps 0.004.
TEST(Recalculate, PayableTakesPrepaidAndRoundingAmounts) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("100", "1", "S", "19")};
    invoice.totals.prepaid_amount = dec("100");
    recalculate(invoice);
    EXPECT_EQ(invoice.totals.payable_amount, dec("19"));

    Invoice rounded = default_invoice();
    rounded.lines = {line("10", "1", "S", "0")};
    rounded.totals.rounding_amount = dec("0.004");
    recalculate(rounded);
    EXPECT_EQ(rounded.totals.payable_amount, dec("10"));
    EXPECT_EQ(rounded.totals.rounding_amount, dec("0.004"));
}

// A whitespace-only customization id is replaced by the profile's id, and an empty currency
// becomes EUR. Non-blank values are kept as they are, even when padded or lower-case.
TEST(Recalculate, FillsBlankIdentifierAndCurrencyOnly) {
    Invoice invoice = default_invoice();
    invoice.profile = Profile::Basic;
    invoice.customization_id = " \t";
    invoice.currency = "";
    recalculate(invoice);
    EXPECT_EQ(invoice.customization_id, profile_customization_id(Profile::Basic));
    EXPECT_EQ(invoice.currency, "EUR");

    invoice.customization_id = " custom ";
    invoice.currency = "usd";
    recalculate(invoice);
    EXPECT_EQ(invoice.customization_id, " custom ");
    EXPECT_EQ(invoice.currency, "usd");
}

// Two huge equal line amounts are summed. The test only requires the totals to stay above zero, so
// an overflow must not wrap to a negative value.
TEST(Recalculate, ExtremeAmountsSaturateInsteadOfWrapping) {
    Invoice invoice = default_invoice();
    invoice.lines = {line("170141183460469231731687303715", "1", "S", "19"),
                     line("170141183460469231731687303715", "1", "S", "19")};
    recalculate(invoice);
    EXPECT_GT(invoice.totals.line_extension_amount, Decimal::zero());
    EXPECT_GT(invoice.totals.payable_amount, Decimal::zero());
}

}  // namespace
}  // namespace brenmoorwick
