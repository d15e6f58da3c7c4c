/*
 * Drives validate_invoice through tables of cases. Each case starts from one of four valid base
 * invoices, applies one mutation, and expects the exact findings as finding_words renders them,
 * and the exact number of evaluations relative to the base's known count. The helpers build what
 * the mutations need (empty breakdowns, taxes shifted with their totals, allowances and charges,
 * payment instructions, sellers outside VAT) so that each case trips only the rules it names. Each
 * table is instantiated as its own suite of the one parameterized test, and its cases print by
 * label.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"
#include "validation/validation_support.hpp"

namespace brenmoorwick {
namespace {

using testing::B2B_RULES;
using testing::B2G_RULES;
using testing::CREDIT_NOTE_RULES;
using testing::dec;
using testing::finding_words;

// ---------------------------------------------------------------------------------------------
// The starting points of the rule tables: valid invoices with known counts.

enum class Base { B2b, B2bBasicWl, B2g, CreditNote };

// BASICWL drops BR-11, BR-16, the four document sums and BR-CO-25, so that line amounts can move
// alone.
constexpr std::size_t B2B_BASICWL_RULES = B2B_RULES - 7;

// Returns a new invoice by value, so each case mutates its own copy and no mutation reaches
// another case.
Invoice make_base(Base base) {
    switch (base) {
        case Base::B2b:
            return preset_b2b_de();
        case Base::B2bBasicWl: {
            Invoice invoice = preset_b2b_de();
            invoice.profile = Profile::BasicWl;
            return invoice;
        }
        case Base::B2g:
            return preset_b2g_xrechnung();
        case Base::CreditNote:
            return preset_credit_note();
    }
    // Reached by no enumerator; it gives every path a return value.
    return {};
}

// Must agree with make_base on every enumerator, since a case's expected count is this value plus
// its change.
std::size_t base_rules(Base base) {
    switch (base) {
        case Base::B2b:
            return B2B_RULES;
        case Base::B2bBasicWl:
            return B2B_BASICWL_RULES;
        case Base::B2g:
            return B2G_RULES;
        case Base::CreditNote:
            return CREDIT_NOTE_RULES;
    }
    return 0;
}

// A breakdown with nothing to tax leaves every document sum as it was.
TaxBreakdown empty_breakdown(std::string category, std::string_view rate) {
    // The tax amount and other fields keep their defaults. The category goes in untrimmed, so a
    // case can pass " s\t" to test how categories are read.
    TaxBreakdown breakdown;
    breakdown.category_code = std::move(category);
    breakdown.rate_percent = dec(rate);
    return breakdown;
}

// Moves the first breakdown's tax and every total that depends on it, so that only the
// breakdown's own check sees the change.
void shift_first_tax(Invoice& invoice, std::string_view delta) {
    // For "0.01", the first breakdown's tax and the tax total, tax-inclusive and payable amounts
    // all rise by 0.01, so BR-CO-14, BR-CO-15 and BR-CO-16 still see consistent figures and only
    // BR-CO-17 on BG-23[1] can fail.
    Decimal d = dec(delta);
    invoice.tax_breakdowns[0].tax_amount += d;
    invoice.totals.tax_total_amount += d;
    invoice.totals.tax_inclusive_amount += d;
    invoice.totals.payable_amount += d;
}

// Only the amount is set; charge() marks the same entry as a charge.
AllowanceCharge allowance(Decimal amount) {
    AllowanceCharge entry;
    entry.amount = amount;
    return entry;
}

AllowanceCharge charge(Decimal amount) {
    AllowanceCharge entry = allowance(amount);
    entry.is_charge = true;
    return entry;
}

// The first `lines_in_o` lines outside the scope of VAT, the breakdowns and totals to match, and
// no seller VAT identifier or tax number.
void seller_without_vat_ids(Invoice& invoice, std::size_t lines_in_o) {
    // Bounded by the line count, so asking for more lines than exist changes all of them.
    for (std::size_t n = 0; n < lines_in_o && n < invoice.lines.size(); ++n) {
        invoice.lines[n].tax_category = "O";
        invoice.lines[n].tax_rate = Decimal::zero();
    }
    recalculate(invoice);
    for (TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        // Only the O breakdowns that recalculate left get a reason; the others stay as it built
        // them.
        if (breakdown.category_code == "O") breakdown.exemption_reason = "Not subject to VAT";
    }
    invoice.seller.vat_id.reset();
    invoice.seller.tax_number.reset();
}

// Only the type code is set, with no IBAN or BIC, so the IBAN and BIC checks have nothing to
// evaluate unless a case sets them.
PaymentMeans means(std::string type_code) {
    PaymentMeans entry;
    entry.type_code = std::move(type_code);
    return entry;
}

struct RuleCase {
    const char* label;
    Base base;
    // Changes the base in place; the tables' captureless lambdas convert to this plain function
    // pointer.
    void (*mutate)(Invoice&);
    // What the case adds to or takes from its base's count of evaluations.
    int change;
    // finding_words of the report: "" when every evaluated rule passes.
    const char* findings;
};

// gtest finds this through argument-dependent lookup in this namespace, so a failing case shows
// its label rather than raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.label;
}

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// Compares all findings as one string, so their order matters too. The count check fails a case
// where a rule starts or stops being evaluated, even when that rule would pass.
TEST_P(RuleTable, FindsExactlyTheFailedRules) {
    const RuleCase& c = GetParam();
    Invoice invoice = make_base(c.base);
    c.mutate(invoice);
    ValidationReport report = validate_invoice(invoice);
    EXPECT_EQ(finding_words(report), c.findings);
    // A negative change wraps when cast to size_t, and the unsigned addition wraps back: "no
    // lines" gives B2B_RULES + (SIZE_MAX + 1 − 10), which is B2B_RULES − 10.
    EXPECT_EQ(report.rules_checked, base_rules(c.base) + static_cast<std::size_t>(c.change));
}

// clang-format off
const RuleCase HEADER_CASES[] = {
    {"blank customization id", Base::B2b, [](Invoice& i) { i.customization_id = " \t"; }, +0, "BR-01:fatal:BT-24"},
    {"blank invoice number", Base::B2b, [](Invoice& i) { i.invoice_number = "\xC2\xA0"; }, +0, "BR-02:fatal:BT-1"},
    {"impossible issue date", Base::B2b, [](Invoice& i) { i.issue_date = "2026-02-30"; }, +0, "BR-03:fatal:BT-2"},
    {"empty type code", Base::B2b, [](Invoice& i) { i.type_code = ""; }, +0, "BR-04:fatal:BT-3"},
    {"lower-case currency", Base::B2b, [](Invoice& i) { i.currency = "eur"; }, +0, "BR-05:fatal:BT-5"},
    {"unknown currency", Base::B2b, [](Invoice& i) { i.currency = "ABC"; }, +0, "BR-05:fatal:BT-5"},
    {"currency before the table", Base::B2b, [](Invoice& i) { i.currency = "AAA"; }, +0, "BR-05:fatal:BT-5"},
    {"currency after the table", Base::B2b, [](Invoice& i) { i.currency = "ZZZ"; }, +0, "BR-05:fatal:BT-5"},
    {"currency with spaces", Base::B2b, [](Invoice& i) { i.currency = " EUR\t"; }, +0, ""},
    {"first currency", Base::B2b, [](Invoice& i) { i.currency = "AED"; }, +0, ""},
    {"currency ZWG", Base::B2b, [](Invoice& i) { i.currency = "ZWG"; }, +0, ""},
    {"last currency ZWL", Base::B2b, [](Invoice& i) { i.currency = "ZWL"; }, +0, ""},
    {"blank seller name", Base::B2b, [](Invoice& i) { i.seller.name = "  "; }, +0, "BR-06:fatal:BT-27"},
    {"empty buyer name", Base::B2b, [](Invoice& i) { i.buyer.name = ""; }, +0, "BR-07:fatal:BT-44"},
    {"seller country of three letters", Base::B2b, [](Invoice& i) { i.seller.address.country_code = "DEU"; }, +0, "BR-09:fatal:BT-40"},
    {"seller country in lower case", Base::B2b, [](Invoice& i) { i.seller.address.country_code = "de"; }, +0, "BR-09:fatal:BT-40"},
    {"seller country with a digit", Base::B2b, [](Invoice& i) { i.seller.address.country_code = "D1"; }, +0, "BR-09:fatal:BT-40"},
    {"seller country with spaces", Base::B2b, [](Invoice& i) { i.seller.address.country_code = " DE "; }, +0, ""},
    {"buyer country in lower case", Base::B2b, [](Invoice& i) { i.buyer.address.country_code = "at"; }, +0, "BR-11:fatal:BT-55"},
    {"no lines", Base::B2b, [](Invoice& i) { i.lines.clear(); }, -10, "BR-16:fatal:BG-25 BR-CO-10:fatal:BT-106"},
    // BASICWL and MINIMUM skip BR-11, BR-16, the document sums and the payment-terms rule.
    {"BASICWL skips the BASIC rules", Base::B2b, [](Invoice& i) { i.profile = Profile::BasicWl; i.buyer.address.country_code = "x"; i.lines.clear(); }, -17, ""},
    {"MINIMUM skips the BASIC rules", Base::B2b, [](Invoice& i) { i.profile = Profile::Minimum; }, -7, ""},
    {"BASIC runs them", Base::B2b, [](Invoice& i) { i.profile = Profile::Basic; }, +0, ""},
    {"MINIMUM without breakdowns", Base::B2b, [](Invoice& i) { i.profile = Profile::Minimum; i.tax_breakdowns.clear(); }, -13, ""},
    {"BASICWL without breakdowns", Base::B2b, [](Invoice& i) { i.profile = Profile::BasicWl; i.tax_breakdowns.clear(); }, -12, "BR-CO-18:fatal:BG-23"},
    {"invalid due date", Base::B2b, [](Invoice& i) { i.due_date = "2026-12-32"; }, +0, "BR-09-DATE:error:BT-9"},
    {"empty due date", Base::B2b, [](Invoice& i) { i.due_date = ""; }, +0, "BR-09-DATE:error:BT-9"},
    {"no due date", Base::B2b, [](Invoice& i) { i.due_date.reset(); }, -1, ""},
    {"period across the new year", Base::B2b, [](Invoice& i) { i.period_start = "2026-12-31"; i.period_end = "2027-01-01"; }, +1, ""},
    {"period of one day", Base::B2b, [](Invoice& i) { i.period_start = "2026-12-31"; i.period_end = "2026-12-31"; }, +1, ""},
    {"period reversed", Base::B2b, [](Invoice& i) { i.period_start = "2027-01-01"; i.period_end = "2026-12-31"; }, +1, "BR-CO-19:error:BG-14"},
    {"period with invalid start", Base::B2b, [](Invoice& i) { i.period_start = "2026-02-29"; i.period_end = "2026-12-31"; }, +1, "BR-CO-19:error:BG-14"},
    {"period with invalid end", Base::B2b, [](Invoice& i) { i.period_start = "2026-01-01"; i.period_end = "31.12.2026"; }, +1, "BR-CO-19:error:BG-14"},
    {"period start only", Base::B2b, [](Invoice& i) { i.period_start = "2027-01-01"; }, +0, ""},
    {"period end only", Base::B2b, [](Invoice& i) { i.period_end = "2027-01-01"; }, +0, ""},
};

// A line finding carries the 1-based position of its line: lines[1] reports as BG-25[2]. A line
// amount may differ by up to 0.02 either way from quantity times price over base quantity, with
// line charges added and allowances taken off; 0.021 fails BR-CO-04. A base quantity of zero
// counts as one. A default line priced −1 with amount 90 fails all five line rules, and they
// appear in the order BR-21, BR-23, BR-25, BR-27, BR-CO-04.
const RuleCase LINE_CASES[] = {
    {"blank line id", Base::B2b, [](Invoice& i) { i.lines[1].id = " "; }, +0, "BR-21:error:BG-25[2]/BT-126"},
    {"empty unit code", Base::B2b, [](Invoice& i) { i.lines[1].unit_code = ""; }, +0, "BR-23:error:BG-25[2]/BT-130"},
    {"empty item name", Base::B2b, [](Invoice& i) { i.lines[0].name = "\n"; }, +0, "BR-25:error:BG-25[1]/BT-153"},
    {"negative price", Base::B2b, [](Invoice& i) { i.lines[0].net_price = dec("-0.000000001"); }, +0, "BR-27:error:BG-25[1]/BT-146 BR-CO-04:error:BG-25[1]/BT-131"},
    {"zero price, zero amount", Base::B2bBasicWl, [](Invoice& i) { i.lines[0].net_price = Decimal::zero(); i.lines[0].line_extension_amount = Decimal::zero(); }, +0, ""},
    {"every line rule of one line, in order", Base::B2b, [](Invoice& i) { i.lines[1] = InvoiceLine{}; i.lines[1].net_price = dec("-1"); i.lines[1].line_extension_amount = dec("90"); }, +0,
     "BR-21:error:BG-25[2]/BT-126 BR-23:error:BG-25[2]/BT-130 BR-25:error:BG-25[2]/BT-153 BR-27:error:BG-25[2]/BT-146 BR-CO-04:error:BG-25[2]/BT-131"},
    {"line amount 0.02 above", Base::B2bBasicWl, [](Invoice& i) { i.lines[0].line_extension_amount += dec("0.02"); }, +0, ""},
    {"line amount 0.02 below", Base::B2bBasicWl, [](Invoice& i) { i.lines[0].line_extension_amount -= dec("0.02"); }, +0, ""},
    {"line amount 0.021 above", Base::B2bBasicWl, [](Invoice& i) { i.lines[0].line_extension_amount += dec("0.021"); }, +0, "BR-CO-04:error:BG-25[1]/BT-131"},
    {"line amount 0.021 below", Base::B2bBasicWl, [](Invoice& i) { i.lines[1].line_extension_amount -= dec("0.021"); }, +0, "BR-CO-04:error:BG-25[2]/BT-131"},
    {"base quantity 0 counts as 1", Base::B2bBasicWl, [](Invoice& i) { i.lines[0].base_quantity = Decimal::zero(); }, +0, ""},
    {"base quantity 10 divides", Base::B2bBasicWl, [](Invoice& i) {
         // 5 units at 3.00 per base quantity of 10 come to 5 × 3.00 / 10 = 1.50.
         InvoiceLine& l = i.lines[0];
         l.base_quantity = dec("10"); l.quantity = dec("5"); l.net_price = dec("3.00"); l.line_extension_amount = dec("1.50"); }, +0, ""},
    {"base quantity 10 ignored would be wrong", Base::B2bBasicWl, [](Invoice& i) {
         // 15.00 is 5 × 3.00 with the base quantity left out, 13.50 above the expected 1.50, so
         // BR-CO-04 fails.
         InvoiceLine& l = i.lines[0];
         l.base_quantity = dec("10"); l.quantity = dec("5"); l.net_price = dec("3.00"); l.line_extension_amount = dec("15.00"); }, +0, "BR-CO-04:error:BG-25[1]/BT-131"},
    {"line charge adds, allowance subtracts", Base::B2bBasicWl, [](Invoice& i) {
         // The charge adds 10 and the allowance takes off 4, so the stored amount must rise by 6
         // to 3496 to match.
         InvoiceLine& l = i.lines[0];
         l.allowances_charges = {charge(dec("10")), allowance(dec("4"))};
         l.line_extension_amount = dec("3496"); }, +0, ""},
    {"line allowance not taken off", Base::B2bBasicWl, [](Invoice& i) {
         // The allowance lowers the expected amount by 4 while the stored amount stays, a gap well
         // past the 0.02 allowed.
         i.lines[0].allowances_charges = {allowance(dec("4"))}; }, +0, "BR-CO-04:error:BG-25[1]/BT-131"},
};

// The document sums allow 0.01, where a line allows 0.02: 0.01 off passes and 0.011 fails. The
// tax-exclusive amount is checked twice, by BR-CO-13 against the line total with allowances and
// charges and by BR-CO-18-BASIS, so moving it trips both. Clearing the breakdowns takes five
// evaluations away and fails BR-CO-18.
const RuleCase TOTAL_CASES[] = {
    {"line total 0.01 above", Base::B2b, [](Invoice& i) { i.totals.line_extension_amount += dec("0.01"); }, +0, ""},
    {"line total 0.011 above", Base::B2b, [](Invoice& i) { i.totals.line_extension_amount += dec("0.011"); }, +0, "BR-CO-10:fatal:BT-106"},
    {"line total 0.011 below", Base::B2b, [](Invoice& i) { i.totals.line_extension_amount -= dec("0.011"); }, +0, "BR-CO-10:fatal:BT-106"},
    {"allowance missing from its total", Base::B2b, [](Invoice& i) { i.allowances_charges = {allowance(dec("5"))}; }, +0, "BR-CO-11:error:BT-107"},
    {"charge missing from its total", Base::B2b, [](Invoice& i) { i.allowances_charges = {charge(dec("5"))}; }, +0, "BR-CO-12:error:BT-108"},
    {"allowance total 0.01 off", Base::B2b, [](Invoice& i) {
         // Each total is 0.01 from its entries (5.01 for 5, 1.99 for 2), which BR-CO-11 and
         // BR-CO-12 accept. The tax-exclusive amount drops by 5.01 − 1.99 = 3.02, so BR-CO-13,
         // which works from the totals, holds, while BR-CO-18-BASIS and BR-CO-15 see it 3.02 away
         // from amounts left unchanged.
         i.allowances_charges = {allowance(dec("5")), charge(dec("2"))};
         i.totals.allowance_total_amount = dec("5.01"); i.totals.charge_total_amount = dec("1.99");
         i.totals.tax_exclusive_amount -= dec("3.02"); }, +0, "BR-CO-18-BASIS:fatal:BT-109 BR-CO-15:fatal:BT-112"},
    {"allowance total not subtracted", Base::B2b, [](Invoice& i) {
         // The allowance total matches the allowance, but the tax-exclusive amount still includes
         // the 5, so BR-CO-13 alone fails; the breakdowns and the tax-inclusive amount still agree
         // with the unchanged tax-exclusive amount.
         i.allowances_charges = {allowance(dec("5"))}; i.totals.allowance_total_amount = dec("5"); }, +0, "BR-CO-13:fatal:BT-109"},
    {"tax exclusive 0.011 off", Base::B2b, [](Invoice& i) { i.totals.tax_exclusive_amount += dec("0.011"); }, +0, "BR-CO-13:fatal:BT-109 BR-CO-18-BASIS:fatal:BT-109"},
    {"tax total 0.01 off", Base::B2b, [](Invoice& i) { i.totals.tax_total_amount -= dec("0.01"); }, +0, ""},
    {"tax total 0.011 off", Base::B2b, [](Invoice& i) { i.totals.tax_total_amount -= dec("0.011"); }, +0, "BR-CO-14:fatal:BT-110"},
    {"no breakdown", Base::B2b, [](Invoice& i) { i.tax_breakdowns.clear(); }, -5, "BR-CO-18:fatal:BG-23"},
    {"tax inclusive 0.01 off", Base::B2b, [](Invoice& i) { i.totals.tax_inclusive_amount += dec("0.01"); }, +0, ""},
    {"tax inclusive 0.011 off", Base::B2b, [](Invoice& i) { i.totals.tax_inclusive_amount += dec("0.011"); }, +0, "BR-CO-15:fatal:BT-112"},
    {"payable 0.01 off", Base::B2b, [](Invoice& i) { i.totals.payable_amount -= dec("0.01"); }, +0, ""},
    {"payable 0.011 off", Base::B2b, [](Invoice& i) { i.totals.payable_amount -= dec("0.011"); }, +0, "BR-CO-16:fatal:BT-115"},
    {"prepaid and rounding", Base::B2b, [](Invoice& i) {
         // Prepaid 100 lowers the payable amount and rounding 0.45 raises it, a net change of
         // −99.55; without that change, as in the next case, the 0.45 alone fails BR-CO-16.
         i.totals.prepaid_amount = dec("100"); i.totals.rounding_amount = dec("0.45"); i.totals.payable_amount -= dec("99.55"); }, +0, ""},
    {"rounding not added", Base::B2b, [](Invoice& i) { i.totals.rounding_amount = dec("0.45"); }, +0, "BR-CO-16:fatal:BT-115"},
};

// The base has two breakdowns, so each pushed one reports as BG-23[3]. A pushed breakdown adds two
// evaluations, or three for E and AE, which also test an exemption reason or both VAT identifiers.
// Categories are trimmed and upper-cased before they are matched, and an empty reason or VAT
// identifier counts as present; only an absent one fails.
const RuleCase BREAKDOWN_CASES[] = {
    {"tax 0.01 off the rate", Base::B2b, [](Invoice& i) { shift_first_tax(i, "0.01"); }, +0, ""},
    {"tax 0.011 off the rate", Base::B2b, [](Invoice& i) { shift_first_tax(i, "0.011"); }, +0, "BR-CO-17:fatal:BG-23[1]/BT-117"},
    {"category trimmed and upper-cased", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown(" s\t", "19")); }, +2, ""},
    {"S at rate 0", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("S", "0")); }, +2, "BR-S-05:fatal:BG-23[3]/BT-119"},
    {"Z at rate 0", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("Z", "0")); }, +2, ""},
    {"Z at a rate", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("Z", "7")); }, +2, "BR-Z-05:fatal:BG-23[3]/BT-119"},
    {"G at a rate", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("G", "0.000000001")); }, +2, "BR-G-05:fatal:BG-23[3]/BT-119"},
    {"O with tax", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("O", "0")); i.tax_breakdowns.back().tax_amount = dec("0.01"); }, +2, "BR-O-05:fatal:BG-23[3]/BT-119"},
    {"E without a reason", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("E", "0")); }, +3, "BR-E-10:error:BG-23[3]/BT-120"},
    {"E with an empty reason", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("E", "0")); i.tax_breakdowns.back().exemption_reason = ""; }, +3, ""},
    {"E with a reason code", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("E", "0")); i.tax_breakdowns.back().exemption_reason_code = "VATEX-EU-132"; }, +3, ""},
    {"E at a rate, without a reason", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("E", "19")); }, +3, "BR-E-05:fatal:BG-23[3]/BT-119 BR-E-10:error:BG-23[3]/BT-120"},
    {"AE with both VAT ids", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("AE", "0")); }, +3, ""},
    {"AE without buyer VAT id, twice", Base::B2b, [](Invoice& i) {
         // The second breakdown's lower-case "ae" counts as AE, so each breakdown adds three
         // evaluations (+6) and each reports BR-AE-02 once; that finding names no breakdown
         // position.
         i.buyer.vat_id.reset();
         i.tax_breakdowns.push_back(empty_breakdown("AE", "0")); i.tax_breakdowns.push_back(empty_breakdown("ae", "0")); }, +6,
     "BR-AE-02:error:BT-31/BT-48 BR-AE-02:error:BT-31/BT-48"},
    {"AE with an empty buyer VAT id", Base::B2b, [](Invoice& i) { i.buyer.vat_id = ""; i.tax_breakdowns.push_back(empty_breakdown("AE", "0")); }, +3, ""},
    {"K at a rate without seller VAT id", Base::B2b, [](Invoice& i) {
         // The +2 is K's three evaluations less the seller VAT-id format check, which resetting
         // vat_id removes (−1, as in "no seller VAT id").
         i.seller.vat_id.reset(); i.tax_breakdowns.push_back(empty_breakdown("K", "1")); }, +2,
     "BR-IC-05:fatal:BG-23[3]/BT-119 BR-IC-02:error:BT-31/BT-48"},
    {"unknown category L", Base::B2b, [](Invoice& i) { i.tax_breakdowns.push_back(empty_breakdown("L", "0")); }, +2, "BR-CL-18:error:BG-23[3]/BT-118"},
    {"empty category", Base::B2b, [](Invoice& i) { i.tax_breakdowns[0].category_code = ""; }, +0, "BR-CL-18:error:BG-23[1]/BT-118"},
};

// The base has one instruction whose IBAN and BIC are one evaluation each: clearing it removes
// two, a second instruction with neither adds none, and giving that one an IBAN adds one. A buyer
// reference in Leitweg-ID form adds one evaluation, even with a leading space; in the test range a
// wrong check reports a warning instead of an error, and a reference of another form is not
// checked. A missing due date removes its own check.
const RuleCase PAYMENT_CASES[] = {
    {"bad IBAN", Base::B2b, [](Invoice& i) { i.payment_means[0].iban = "DE21012345670001042027"; }, +0, "BW-IBAN-01:error:BG-16[1]/BT-84"},
    {"empty IBAN", Base::B2b, [](Invoice& i) { i.payment_means[0].iban = ""; }, +0, "BW-IBAN-01:error:BG-16[1]/BT-84"},
    {"bad BIC is a warning", Base::B2b, [](Invoice& i) { i.payment_means[0].bic = "ALPGDEM1X"; }, +0, "BW-BIC-01:warning:BG-16[1]/BT-86"},
    {"second instruction without IBAN or BIC", Base::B2b, [](Invoice& i) { i.payment_means.push_back(means("10")); }, +0, ""},
    {"bad IBAN on the second instruction", Base::B2b, [](Invoice& i) { i.payment_means.push_back(means("58")); i.payment_means[1].iban = "XX"; }, +1, "BW-IBAN-01:error:BG-16[2]/BT-84"},
    {"no payment instruction", Base::B2b, [](Invoice& i) { i.payment_means.clear(); }, -2, ""},
    {"bad seller VAT id", Base::B2b, [](Invoice& i) { i.seller.vat_id = "DE12"; }, +0, "BW-VAT-01:warning:BT-31"},
    {"no seller VAT id", Base::B2b, [](Invoice& i) { i.seller.vat_id.reset(); }, -1, ""},
    {"good Leitweg-ID", Base::B2b, [](Invoice& i) { i.buyer_reference = "09261999-00088-32"; }, +1, ""},
    {"Leitweg-ID with wrong check digits", Base::B2b, [](Invoice& i) { i.buyer_reference = "09261999-00088-33"; }, +1, "BW-LEITWEG-01:error:BT-10"},
    {"test Leitweg-ID with wrong check digits", Base::B2b, [](Invoice& i) { i.buyer_reference = " 99000000-00088-94"; }, +1, "BW-LEITWEG-01:warning:BT-10"},
    {"test Leitweg-ID with right check digits", Base::B2b, [](Invoice& i) { i.buyer_reference = "99000000-00088-95"; }, +1, ""},
    {"order number is no Leitweg-ID", Base::B2b, [](Invoice& i) { i.buyer_reference = "PO-2026-1"; }, +0, ""},
    {"no due date, no terms", Base::B2b, [](Invoice& i) { i.due_date.reset(); i.payment_terms.reset(); }, -1, "BR-CO-25:error:BT-9/BT-20"},
    {"blank due date and blank terms", Base::B2b, [](Invoice& i) { i.due_date.reset(); i.payment_terms = " "; }, -1, "BR-CO-25:error:BT-9/BT-20"},
    {"terms without a due date", Base::B2b, [](Invoice& i) { i.due_date.reset(); }, -1, ""},
    {"nothing to pay", Base::B2b, [](Invoice& i) {
         // Prepaid takes the whole payable amount, leaving zero to pay, and BR-CO-25 is then not
         // evaluated: −2 is the due date's check plus BR-CO-25, whereas "no due date, no terms"
         // keeps BR-CO-25, fails it, and comes to −1.
         i.due_date.reset(); i.payment_terms.reset(); i.totals.prepaid_amount = i.totals.payable_amount; i.totals.payable_amount = Decimal::zero(); }, -2, ""},
    {"BASIC asks for terms", Base::B2b, [](Invoice& i) { i.profile = Profile::Basic; i.due_date.reset(); i.payment_terms.reset(); }, -1, "BR-CO-25:error:BT-9/BT-20"},
    {"BASICWL does not", Base::B2b, [](Invoice& i) { i.profile = Profile::BasicWl; i.due_date.reset(); i.payment_terms.reset(); }, -8, ""},
    {"invoice turned credit note", Base::B2b, [](Invoice& i) { i.type_code = " 381 "; }, +1, "BW-CREDIT-01:warning:BG-3 BW-CREDIT-02:warning:BT-20"},
};

// Removing the terms takes one evaluation away, so BW-CREDIT-02 runs only when terms are present,
// and it matches asking-to-pay phrases regardless of case. In the last case the totals are set to
// 100 with no tax, away from the lines and breakdowns, which fails BR-CO-13, BR-CO-14 and
// BR-CO-18-BASIS; no BR-CO-25 finding appears although there is neither a due date nor terms.
const RuleCase CREDIT_NOTE_CASES[] = {
    {"credit note without preceding invoice", Base::CreditNote, [](Invoice& i) { i.preceding_invoices.clear(); }, +0, "BW-CREDIT-01:warning:BG-3"},
    {"credit note without terms", Base::CreditNote, [](Invoice& i) { i.payment_terms.reset(); }, -1, ""},
    {"credit note asking to pay", Base::CreditNote, [](Invoice& i) { i.payment_terms = "Please transfer within 14 days"; }, +0, "BW-CREDIT-02:warning:BT-20"},
    {"credit note with PAYABLE WITHIN", Base::CreditNote, [](Invoice& i) { i.payment_terms = "PAYABLE WITHIN 7 days"; }, +0, "BW-CREDIT-02:warning:BT-20"},
    {"credit note with bitte \xC3\xBC" "berweisen", Base::CreditNote, [](Invoice& i) { i.payment_terms = "BITTE \xC3\xBC" "berweisen"; }, +0, "BW-CREDIT-02:warning:BT-20"},
    // Lower-casing is ASCII only: the capital umlaut does not become the small one.
    {"credit note with capital umlaut", Base::CreditNote, [](Invoice& i) { i.payment_terms = "BITTE \xC3\x9C" "BERWEISEN"; }, +0, ""},
    {"credit note due and payable", Base::CreditNote, [](Invoice& i) { i.payment_terms.reset(); i.totals.payable_amount = dec("100"); i.totals.tax_inclusive_amount = dec("100"); i.totals.tax_total_amount = dec("0"); i.totals.tax_exclusive_amount = dec("100"); }, -1,
     "BR-CO-13:fatal:BT-109 BR-CO-14:fatal:BT-110 BR-CO-18-BASIS:fatal:BT-109"},
};

// The base's profile turns on the BR-DE rules, and the customization id can turn them on too; with
// neither, they drop out (−13 with the seller contact absent). Resetting the contact alone removes
// three evaluations, BR-DE-5 to BR-DE-7, and fails BR-DE-2. An email needs only an @ to pass
// BR-DE-7, and an empty tax number counts as present for BR-DE-16. For BR-DE-23-a, type codes 30
// and 58 count as credit transfers after trimming, each reporting its own finding, and 59 does
// not; a credit transfer without an IBAN drops the IBAN check but still fails BR-DE-23-a.
const RuleCase XRECHNUNG_CASES[] = {
    {"mode from the customization id", Base::B2g, [](Invoice& i) { i.profile = Profile::En16931; i.customization_id = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:XRechnung_3.0"; }, +0, ""},
    {"mode off", Base::B2g, [](Invoice& i) { i.profile = Profile::En16931; i.customization_id = "urn:cen.eu:en16931:2017"; i.seller.contact.reset(); }, -13, ""},
    {"mode from the profile alone", Base::B2g, [](Invoice& i) { i.customization_id = "urn:cen.eu:en16931:2017"; i.seller.contact.reset(); }, -3, "BR-DE-2:error:BG-6"},
    {"no payment instruction", Base::B2g, [](Invoice& i) { i.payment_means.clear(); }, -3, "BR-DE-1:error:BG-16"},
    {"seller city and postal code blank", Base::B2g, [](Invoice& i) { i.seller.address.city = " "; i.seller.address.postal_code = ""; }, +0, "BR-DE-3:error:BT-37 BR-DE-4:error:BT-38"},
    {"contact name missing", Base::B2g, [](Invoice& i) { i.seller.contact->name.reset(); }, +0, "BR-DE-5:error:BT-41"},
    {"contact phone blank", Base::B2g, [](Invoice& i) { i.seller.contact->phone = "\t"; }, +0, "BR-DE-6:error:BT-42"},
    {"contact email without @", Base::B2g, [](Invoice& i) { i.seller.contact->email = "rechnung.example"; }, +0, "BR-DE-7:error:BT-43"},
    {"contact email only @", Base::B2g, [](Invoice& i) { i.seller.contact->email = " @ "; }, +0, ""},
    {"contact email missing", Base::B2g, [](Invoice& i) { i.seller.contact->email.reset(); }, +0, "BR-DE-7:error:BT-43"},
    {"empty contact", Base::B2g, [](Invoice& i) { i.seller.contact = Contact{}; }, +0, "BR-DE-5:error:BT-41 BR-DE-6:error:BT-42 BR-DE-7:error:BT-43"},
    {"buyer city and postal code blank", Base::B2g, [](Invoice& i) { i.buyer.address.city = ""; i.buyer.address.postal_code = " "; }, +0, "BR-DE-8:error:BT-52 BR-DE-9:error:BT-53"},
    {"no buyer reference", Base::B2g, [](Invoice& i) { i.buyer_reference.reset(); }, -1, "BR-DE-15:error:BT-10"},
    {"blank buyer reference", Base::B2g, [](Invoice& i) { i.buyer_reference = " "; }, -1, "BR-DE-15:error:BT-10"},
    {"no VAT id, tax number only", Base::B2g, [](Invoice& i) { i.seller.vat_id.reset(); }, -1, ""},
    {"neither VAT id nor tax number", Base::B2g, [](Invoice& i) { i.seller.vat_id.reset(); i.seller.tax_number.reset(); }, -1, "BR-DE-16:error:BT-31/BT-32"},
    // Only an invoice with a VAT category other than "O" names the seller's VAT identifier.
    {"category O only, no identifier", Base::B2g, [](Invoice& i) { seller_without_vat_ids(i, i.lines.size()); }, -3, ""},
    {"category O beside S, no identifier", Base::B2g, [](Invoice& i) { i.lines.push_back(i.lines.front()); seller_without_vat_ids(i, 1); }, +6, "BR-DE-16:error:BT-31/BT-32"},
    {"empty tax number counts as present", Base::B2g, [](Invoice& i) { i.seller.vat_id.reset(); i.seller.tax_number = ""; }, -1, ""},
    {"type code 386", Base::B2g, [](Invoice& i) { i.type_code = "386"; }, +0, "BR-DE-17:error:BT-3"},
    {"type code 877 with spaces", Base::B2g, [](Invoice& i) { i.type_code = " 877 "; }, +0, ""},
    {"credit transfer without IBAN", Base::B2g, [](Invoice& i) { i.payment_means[0].iban.reset(); }, -1, "BR-DE-23-a:error:BT-84"},
    {"credit transfer 30 with blank IBAN", Base::B2g, [](Invoice& i) { i.payment_means[0].type_code = " 30"; i.payment_means[0].iban = " "; }, +0, "BW-IBAN-01:error:BG-16[1]/BT-84 BR-DE-23-a:error:BT-84"},
    {"means 59 is not a credit transfer", Base::B2g, [](Invoice& i) { i.payment_means[0].type_code = "59"; i.payment_means[0].iban.reset(); }, -2, ""},
    {"every credit transfer counts", Base::B2g, [](Invoice& i) { i.payment_means.push_back(means("30")); i.payment_means.push_back(means("58")); }, +2, "BR-DE-23-a:error:BT-84 BR-DE-23-a:error:BT-84"},
    // A credit note evaluates neither the payment-terms rule nor the credit transfers.
    {"credit note", Base::B2g, [](Invoice& i) { i.type_code = "381"; i.payment_means[0].iban.reset(); }, -1, "BW-CREDIT-01:warning:BG-3 BW-CREDIT-02:warning:BT-20"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Header, RuleTable, ::testing::ValuesIn(HEADER_CASES));
// Each array is a suite of its own under the one test, named like
// Lines/RuleTable.FindsExactlyTheFailedRules/N, where N is the case's index in its table; PrintTo
// supplies the label shown beside it.
INSTANTIATE_TEST_SUITE_P(Lines, RuleTable, ::testing::ValuesIn(LINE_CASES));
INSTANTIATE_TEST_SUITE_P(Totals, RuleTable, ::testing::ValuesIn(TOTAL_CASES));
INSTANTIATE_TEST_SUITE_P(Breakdowns, RuleTable, ::testing::ValuesIn(BREAKDOWN_CASES));
INSTANTIATE_TEST_SUITE_P(Payment, RuleTable, ::testing::ValuesIn(PAYMENT_CASES));
INSTANTIATE_TEST_SUITE_P(CreditNote, RuleTable, ::testing::ValuesIn(CREDIT_NOTE_CASES));
INSTANTIATE_TEST_SUITE_P(XRechnung, RuleTable, ::testing::ValuesIn(XRECHNUNG_CASES));

}  // namespace
}  // namespace brenmoorwick
