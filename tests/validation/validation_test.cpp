/*
 * Tests for validate_invoice covering five things. The presets pass with fixed evaluation counts,
 * and the default invoice yields one exact ordered list of findings. Evaluation counts grow and
 * shrink as parts of an invoice are filled in. Validation leaves its input unchanged and repeats
 * exactly, and saturating arithmetic at the ends of the Decimal range keeps rules that hold from
 * firing. Whole reports are compared as one string through finding_words, while find_rule picks
 * out a single finding by id. The message checks run a table of builders through one parameterised
 * suite; each builder is a preset with a field or two changed, and its English and German texts
 * are compared exactly.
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

using testing::dec;
using testing::finding_words;

// Linear scan that returns the first finding with this id, or nullptr when none fired. The pointer
// aims into report.findings, so it is valid only while that report lives unchanged.
const Finding* find_rule(const ValidationReport& report, std::string_view rule_id) {
    for (const Finding& finding : report.findings) {
        if (finding.rule_id == rule_id) return &finding;
    }
    return nullptr;
}

// A preset must give no findings at all, and its count pins how many rules it triggers. The
// reverse-charge and Kleinunternehmer counts are literals, not shared constants.
TEST(ValidateInvoice, PresetsAreValidWithTheirCounts) {
    struct Case {
        const char* name;
        // A plain function pointer, so each loop pass builds a fresh invoice from the preset.
        Invoice (*make)();
        std::size_t rules_checked;
    };
    const Case cases[] = {
        {"b2b_de", preset_b2b_de, testing::B2B_RULES},
        {"b2g_xrechnung", preset_b2g_xrechnung, testing::B2G_RULES},
        {"reverse_charge", preset_reverse_charge, 31},
        {"kleinunternehmer", preset_kleinunternehmer, 30},
        {"credit_note", preset_credit_note, testing::CREDIT_NOTE_RULES},
    };
    // Every expectation streams the preset name, so a failure says which preset broke.
    for (const Case& c : cases) {
        ValidationReport report = validate_invoice(c.make());
        EXPECT_TRUE(report.valid) << c.name;
        EXPECT_EQ(finding_words(report), "") << c.name;
        EXPECT_EQ(report.rules_checked, c.rules_checked) << c.name;
    }
}

TEST(ValidateInvoice, DefaultInvoiceFindings) {
    ValidationReport report = validate_invoice(default_invoice());
    // Header (10 evaluations), document sums (4, all zero), BR-CO-18, the grand totals (2) and
    // the XRechnung stage without a contact (9); nothing to pay, so no payment-terms rule.
    // Without lines or breakdowns no VAT category is in use, so BR-DE-16 passes.
    EXPECT_EQ(finding_words(report),
              "BR-02:fatal:BT-1 BR-03:fatal:BT-2 BR-06:fatal:BT-27 BR-07:fatal:BT-44 "
              "BR-09:fatal:BT-40 BR-11:fatal:BT-55 BR-16:fatal:BG-25 BR-CO-18:fatal:BG-23 "
              "BR-DE-1:error:BG-16 BR-DE-2:error:BG-6 BR-DE-3:error:BT-37 BR-DE-4:error:BT-38 "
              "BR-DE-8:error:BT-52 BR-DE-9:error:BT-53 BR-DE-15:error:BT-10");
    // 10 header + 4 sums + BR-CO-18 + 2 grand totals + 9 XRechnung = 26.
    EXPECT_EQ(report.rules_checked, 26u);
    EXPECT_EQ(report.profile, "XRECHNUNG");
    // Seven header rules plus BR-CO-18 are fatal; the seven BR-DE rules are errors.
    EXPECT_EQ(report.fatal_count, 8u);
    EXPECT_EQ(report.error_count, 7u);
    EXPECT_EQ(report.warning_count, 0u);
    EXPECT_FALSE(report.valid);
}

// Invoices built field by field, so that every evaluation in the count can be named.
TEST(ValidateInvoice, CountsEveryEvaluation) {
    // Starting point for the counts below: the En16931 profile and a due date, with no XRechnung
    // evaluations. The sum is 11 header + 10 line + 4 sums + 1 + 2 = 28.
    Invoice two_lines = default_invoice();
    two_lines.profile = Profile::En16931;
    two_lines.customization_id = "urn:cen.eu:en16931:2017";
    two_lines.due_date = "2026-12-23";
    // Two default-constructed lines, each adding five evaluations.
    two_lines.lines.resize(2);
    // Header 8 + 2 + 1, lines 2 x 5, sums 4, BR-CO-18, grand totals 2.
    EXPECT_EQ(validate_invoice(two_lines).rules_checked, 28u);

    Invoice minimum = two_lines;
    minimum.profile = Profile::Minimum;
    // The Minimum profile leaves out seven of the 28, giving 21.
    EXPECT_EQ(validate_invoice(minimum).rules_checked, 28u - 6u - 1u);

    // Each addition below brings its own evaluations. Period +1, and BR-CO-18 swapped for two VAT
    // totals nets +1, giving 30. Breakdowns add 7 for 37, payment 3 for 40, identifiers 2 for 42,
    // and payment terms 1 for 43.
    Invoice busy = two_lines;
    busy.period_start = "2026-12-01";
    busy.period_end = "2026-12-31";
    // Three breakdowns, each with a different category code, so the per-category evaluations can
    // be counted apart.
    busy.tax_breakdowns.resize(3);
    busy.tax_breakdowns[0].category_code = "E";
    busy.tax_breakdowns[1].category_code = "X";
    busy.tax_breakdowns[2].category_code = "S";
    busy.payment_means = {PaymentMeans{}, PaymentMeans{}};
    // Empty strings still count as given values, unlike an unset field, so their checks run: the
    // first means contributes IBAN and BIC, the second only BIC.
    busy.payment_means[0].iban = "";
    busy.payment_means[0].bic = "";
    busy.payment_means[1].bic = "";
    busy.seller.vat_id = "DE298765432";
    busy.buyer_reference = "09261999-00088-32";
    // A positive amount due brings in the payment-terms rule (BR-CO-25), which needs a due date or
    // terms.
    busy.totals.payable_amount = dec("0.01");
    busy.totals.tax_inclusive_amount = dec("0.01");
    // 28 + period 1 - BR-CO-18 + 2 VAT totals; breakdowns 3 + 2 + 1 + 1; payment 1 + 2;
    // identifiers 2; payment terms 1.
    EXPECT_EQ(validate_invoice(busy).rules_checked, 28u + 1u + 1u + 7u + 3u + 2u + 1u);

    // Type code 381 turns on the two credit-note rules and drops the payment-terms rule: 43 - 1 +
    // 2 = 44.
    Invoice credit = busy;
    credit.type_code = "381";
    credit.payment_terms = "";
    // No payment-terms rule; both credit-note rules.
    EXPECT_EQ(validate_invoice(credit).rules_checked, 43u - 1u + 2u);

    // This customization id brings in the same nine XRechnung-stage evaluations the default
    // invoice shows, even on the En16931 profile. The seller contact adds 3 and the
    // credit-transfer codes 58 and 30 add 2, giving 57.
    Invoice xrechnung = busy;
    xrechnung.customization_id = "xRechnung";
    xrechnung.seller.contact = Contact{};
    xrechnung.payment_means[0].type_code = "58";
    xrechnung.payment_means[1].type_code = "30";
    EXPECT_EQ(validate_invoice(xrechnung).rules_checked, 43u + 9u + 3u + 2u);
}

// The IBAN is padded and lower-case, so any normalisation the validator does must happen on
// copies. Both comparisons rely on operator== for Invoice and for ValidationReport.
TEST(ValidateInvoice, NeverChangesTheInvoiceAndIsRepeatable) {
    Invoice invoice = default_invoice();
    invoice.lines.resize(3);
    invoice.tax_breakdowns.resize(2);
    invoice.payment_means.resize(1);
    invoice.payment_means[0].iban = " de21 0123 ";
    // A snapshot taken before validation, so any write-back by validate_invoice shows up as a
    // difference.
    const Invoice before = invoice;
    ValidationReport first = validate_invoice(invoice);
    EXPECT_EQ(invoice, before);
    EXPECT_EQ(validate_invoice(invoice), first);
}

// Amounts at the ends of the range must saturate: a wrapped sum would turn the largest totals
// negative and fail rules that hold.
TEST(ValidateInvoice, ExtremeAmountsSaturate) {
    // BR-CO-15: max + max saturates to max, which equals the stored max inclusive total. BR-CO-16:
    // max - min saturates to max, plus max stays max, which equals payable. A wrapped sum would go
    // negative and both rules would fire.
    Invoice invoice = preset_b2b_de();
    invoice.totals.tax_exclusive_amount = Decimal::max();
    invoice.totals.tax_total_amount = Decimal::max();
    invoice.totals.tax_inclusive_amount = Decimal::max();
    invoice.totals.prepaid_amount = Decimal::min();
    invoice.totals.rounding_amount = Decimal::max();
    invoice.totals.payable_amount = Decimal::max();
    ValidationReport report = validate_invoice(invoice);
    EXPECT_EQ(find_rule(report, "BR-CO-15"), nullptr);
    EXPECT_EQ(find_rule(report, "BR-CO-16"), nullptr);

    Invoice low = invoice;
    // Totals is filled by position here, so this line depends on the field order of Totals.
    low.totals =
        Totals{Decimal::min(), Decimal::max(), Decimal::min(), Decimal::min(), Decimal::min(),
               Decimal::min(), Decimal::max(), Decimal::min(), Decimal::min()};
    ValidationReport low_report = validate_invoice(low);
    // These three rules must hold through saturation, while BR-CO-10 must still fire.
    EXPECT_EQ(find_rule(low_report, "BR-CO-13"), nullptr);
    EXPECT_EQ(find_rule(low_report, "BR-CO-15"), nullptr);
    EXPECT_EQ(find_rule(low_report, "BR-CO-16"), nullptr);
    // The smallest total is as far from the stored zero as any amount can be.
    ASSERT_NE(find_rule(low_report, "BR-CO-10"), nullptr);

    // max × max / 1 saturates to max, which equals the stored line amount, so BR-CO-04 stays
    // silent.
    Invoice lines = preset_b2b_de();
    for (InvoiceLine& line : lines.lines) {
        line.quantity = Decimal::max();
        line.net_price = Decimal::max();
        line.base_quantity = Decimal::from_count(1);
        line.line_extension_amount = Decimal::max();
        // Two allowance/charge entries per line still leave the count at B2B_RULES, so line
        // allowances add no evaluations of their own.
        line.allowances_charges.resize(2);
        line.allowances_charges[0].amount = Decimal::min();
    }
    // The smallest taxable amount times the largest rate cannot match the preset's tax amount, so
    // BR-CO-17 must fire.
    lines.tax_breakdowns[0].taxable_amount = Decimal::min();
    lines.tax_breakdowns[0].rate_percent = Decimal::max();
    ValidationReport line_report = validate_invoice(lines);
    EXPECT_EQ(find_rule(line_report, "BR-CO-04"), nullptr);
    EXPECT_NE(find_rule(line_report, "BR-CO-17"), nullptr);
    EXPECT_EQ(line_report.rules_checked, testing::B2B_RULES);
}

// One row per rule message. The label is only for printing, and the texts are expected verbatim.
struct MessageCase {
    const char* label;
    Invoice (*make)();
    const char* rule_id;
    const char* bt_field;
    const char* message_en;
    const char* message_de;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter. Without it,
// the raw struct would be printed.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.label;
}

class Messages : public ::testing::TestWithParam<MessageCase> {};

// Exact equality, so stray spaces, tabs and decimal rounding in the messages all count.
TEST_P(Messages, AreFilledByteForByte) {
    const MessageCase& c = GetParam();
    ValidationReport report = validate_invoice(c.make());
    const Finding* finding = find_rule(report, c.rule_id);
    // On failure, prints the findings that did fire instead.
    ASSERT_NE(finding, nullptr) << finding_words(report);
    EXPECT_EQ(finding->bt_field, c.bt_field);
    EXPECT_EQ(finding->message_en, c.message_en);
    EXPECT_EQ(finding->message_de, c.message_de);
}

// Replaces every breakdown of the B2B preset with a single one, so findings point at BG-23[1]. In
// the BR-CO-17 cases, 100.00 × 19 / 100 = 19.00 against 19.02, and 10.10 × 7.5 / 100 = 0.7575,
// which rounds to 0.76.
Invoice breakdown_invoice(std::string category, std::string_view rate, std::string_view taxable,
                          std::string_view tax) {
    Invoice invoice = preset_b2b_de();
    TaxBreakdown breakdown;
    breakdown.category_code = std::move(category);
    breakdown.rate_percent = dec(rate);
    breakdown.taxable_amount = dec(taxable);
    breakdown.tax_amount = dec(tax);
    invoice.tax_breakdowns = {breakdown};
    return invoice;
}

// clang-format off
const MessageCase MESSAGE_CASES[] = {
    {"customization id", [] { Invoice i = preset_b2b_de(); i.customization_id = ""; return i; }, "BR-01", "BT-24",
     "An Invoice shall have a Specification identifier (BT-24).",
     "Eine Rechnung muss eine Spezifikationskennung (BT-24) enthalten."},
    {"currency", [] { Invoice i = preset_b2b_de(); i.currency = "eur"; return i; }, "BR-05", "BT-5",
     "An Invoice shall have a valid ISO 4217 currency code (BT-5).",
     "Eine Rechnung muss einen gültigen ISO-4217-Währungscode (BT-5) enthalten."},
    {"period", [] { Invoice i = preset_b2b_de(); i.period_start = "2027-01-01"; i.period_end = "2026-12-31"; return i; }, "BR-CO-19", "BG-14",
     "Invoicing period start date (BT-73) must not be later than end date (BT-74).",
     "Beginn des Abrechnungszeitraums (BT-73) darf nicht nach dem Ende (BT-74) liegen."},
    {"line amount with a blank id", [] {
         // The second line is reported as BG-25[2], so positions are one-based. Its blank id is
         // quoted as stored, hence four spaces after "Line".
         Invoice i = preset_b2b_de(); InvoiceLine& l = i.lines[1];
         // 5 × 3.00 / base 10 = 1.50 expected. The stored 1.6049 prints rounded to 1.60, yet still
         // differs.
         l.id = "  "; l.base_quantity = dec("10"); l.quantity = dec("5"); l.net_price = dec("3.00"); l.line_extension_amount = dec("1.6049"); return i; },
     "BR-CO-04", "BG-25[2]/BT-131",
     "Line    net amount (1.60) does not match quantity * unit price (1.50).",
     "Position    Nettobetrag (1.60) stimmt nicht mit Menge × Einzelpreis (1.50) überein."},
    {"braces in a stored id are not placeholders", [] { Invoice i = preset_b2b_de(); i.lines[0].id = "{expected}"; i.lines[0].line_extension_amount = dec("1"); return i; },
     "BR-CO-04", "BG-25[1]/BT-131",
     "Line {expected} net amount (1.00) does not match quantity * unit price (3490.00).",
     "Position {expected} Nettobetrag (1.00) stimmt nicht mit Menge × Einzelpreis (3490.00) überein."},
    {"line total", [] { Invoice i = preset_b2b_de(); i.totals.line_extension_amount = dec("-0.005"); return i; }, "BR-CO-10", "BT-106",
     "Sum of Invoice line net amounts BT-106 (-0.01) must equal sum of BT-131 (3580.00).",
     "Summe der Positionsnettobeträge BT-106 (-0.01) muss der Summe aller BT-131 (3580.00) entsprechen."},
    {"charge total", [] { Invoice i = preset_b2b_de(); i.totals.charge_total_amount = dec("1"); return i; }, "BR-CO-12", "BT-108",
     "Sum of charges on document level (BT-108) must equal sum of BG-21 amounts.",
     "Summe der Zuschläge auf Dokumentenebene (BT-108) muss der Summe von BG-21 entsprechen."},
    {"tax exclusive", [] { Invoice i = preset_b2b_de(); i.totals.tax_exclusive_amount = dec("3579"); return i; }, "BR-CO-13", "BT-109",
     "Invoice total without VAT BT-109 (3579.00) must equal BT-106 - BT-107 + BT-108 (3580.00).",
     "Gesamtbetrag ohne USt. BT-109 (3579.00) muss BT-106 - BT-107 + BT-108 (3580.00) entsprechen."},
    {"taxable sum names the sum first", [] { Invoice i = preset_b2b_de(); i.tax_breakdowns[0].taxable_amount += dec("1"); return i; }, "BR-CO-18-BASIS", "BT-109",
     "Sum of VAT category taxable amounts BT-116 (3581.00) must equal BT-109 (3580.00).",
     "Summe der Bemessungsgrundlagen BT-116 (3581.00) muss BT-109 (3580.00) entsprechen."},
    {"payable", [] { Invoice i = preset_b2b_de(); i.totals.payable_amount = dec("12.345"); return i; }, "BR-CO-16", "BT-115",
     "Amount due for payment BT-115 (12.35) must equal BT-112 - BT-113 + BT-114 (4249.40).",
     "Fälliger Zahlbetrag BT-115 (12.35) muss BT-112 - BT-113 + BT-114 (4249.40) entsprechen."},
    {"breakdown tax", [] { return breakdown_invoice("S", "19", "100.00", "19.02"); }, "BR-CO-17", "BG-23[1]/BT-117",
     "VAT breakdown tax amount (19.02) must equal round(taxable 100.00 * rate 19% / 100) = 19.00.",
     "Steuerbetrag (19.02) muss kaufmännisch gerundet Bemessungsgrundlage 100.00 × 19 % = 19.00 entsprechen."},
    {"breakdown tax at a fractional rate", [] { return breakdown_invoice("S", "7.50", "10.10", "0"); }, "BR-CO-17", "BG-23[1]/BT-117",
     "VAT breakdown tax amount (0.00) must equal round(taxable 10.10 * rate 7.5% / 100) = 0.76.",
     "Steuerbetrag (0.00) muss kaufmännisch gerundet Bemessungsgrundlage 10.10 × 7.5 % = 0.76 entsprechen."},
    {"unknown category", [] { return breakdown_invoice(" m ", "0", "0", "0"); }, "BR-CL-18", "BG-23[1]/BT-118",
     "Unknown UNTDID 5305 VAT category code 'M'.",
     "Unbekannter UNTDID-5305-Steuerkategoriecode 'M'."},
    {"reverse charge", [] { Invoice i = breakdown_invoice("AE", "0", "0", "0"); i.buyer.vat_id.reset(); return i; }, "BR-AE-02", "BT-31/BT-48",
     "Reverse Charge (category AE) requires both Seller (BT-31) and Buyer (BT-48) VAT identifiers.",
     "Reverse Charge (Kategorie AE) erfordert USt-IdNr. von Verkäufer (BT-31) und Käufer (BT-48)."},
    {"intra-community rate", [] { return breakdown_invoice("K", "19", "0", "0"); }, "BR-IC-05", "BG-23[1]/BT-119",
     "Intra-Community Supply (category K) must have VAT rate 0 and tax amount 0.",
     "Innergemeinschaftliche Lieferung (Kategorie K) erfordert Steuersatz 0 %."},
    {"IBAN quoted as stored", [] { Invoice i = preset_b2b_de(); i.payment_means[0].iban = " de21 x "; return i; }, "BW-IBAN-01", "BG-16[1]/BT-84",
     "Invalid ISO 13616 IBAN checksum or structure: ' de21 x '.",
     "Ungültige ISO-13616-IBAN-Prüfziffer oder Struktur: ' de21 x '."},
    {"BIC", [] { Invoice i = preset_b2b_de(); i.payment_means[0].bic = "ALPG"; return i; }, "BW-BIC-01", "BG-16[1]/BT-86",
     "BIC/SWIFT 'ALPG' does not match ISO 9362 (8 or 11 characters).",
     "BIC/SWIFT 'ALPG' entspricht nicht ISO 9362 (8 oder 11 Zeichen)."},
    {"Leitweg-ID quoted untrimmed", [] { Invoice i = preset_b2b_de(); i.buyer_reference = " 09261999-00088-33\t"; return i; }, "BW-LEITWEG-01", "BT-10",
     "German Leitweg-ID ' 09261999-00088-33\t' failed ISO 7064 Mod-97-10 check-digit verification.",
     "Deutsche Leitweg-ID ' 09261999-00088-33\t' besteht die ISO-7064-Mod-97-10-Prüfziffernprüfung nicht."},
    {"payment terms", [] { Invoice i = preset_b2b_de(); i.due_date.reset(); i.payment_terms.reset(); return i; }, "BR-CO-25", "BT-9/BT-20",
     "When Amount due for payment (BT-115) is positive, either Payment due date (BT-9) or Payment terms (BT-20) must be present.",
     "Bei positivem Zahlbetrag (BT-115) muss entweder das Fälligkeitsdatum (BT-9) oder Zahlungsbedingungen (BT-20) angegeben sein."},
    {"credit note terms", [] { Invoice i = preset_credit_note(); i.payment_terms = "Please transfer"; return i; }, "BW-CREDIT-02", "BT-20",
     "Credit Note payment terms (BT-20) appear to ask the buyer to pay; use refund/clearing wording instead.",
     "Zahlungsbedingungen (BT-20) einer Rechnungskorrektur enthalten eine Zahlungsaufforderung an den Käufer statt eines Erstattungs-/Verrechnungshinweises."},
    {"XRechnung type code quoted untrimmed", [] { Invoice i = preset_b2g_xrechnung(); i.type_code = " 386"; return i; }, "BR-DE-17", "BT-3",
     "Type code ' 386' is not permitted in XRechnung 3.0.",
     "Rechnungstypcode ' 386' ist in XRechnung 3.0 nicht zulässig."},
    {"XRechnung IBAN", [] { Invoice i = preset_b2g_xrechnung(); i.payment_means[0].iban.reset(); return i; }, "BR-DE-23-a", "BT-84",
     "Credit transfer payment means (30/58) in XRechnung requires Payee IBAN (BT-84).",
     "Überweisung (Code 30/58) in XRechnung erfordert die Empfänger-IBAN (BT-84)."},
    {"XRechnung email", [] { Invoice i = preset_b2g_xrechnung(); i.seller.contact->email = "x"; return i; }, "BR-DE-7", "BT-43",
     "XRechnung requires Seller contact email address (BT-43).",
     "XRechnung erfordert die E-Mail-Adresse des Verkäufer-Ansprechpartners (BT-43)."},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rules, Messages, ::testing::ValuesIn(MESSAGE_CASES));

}  // namespace
}  // namespace brenmoorwick
