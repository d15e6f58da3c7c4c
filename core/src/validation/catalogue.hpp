/*
 * Holds the rule table as compile-time constants of two shapes. Rule has a fixed field; ItemRule
 * builds its field per item from a group, a 1-based position and a suffix. Every text member is a
 * string_view over a string literal, so rows live for the whole program and copying a row copies
 * no text. The rows are grouped by area: header, lines, totals, VAT breakdowns, payment, credit
 * notes and XRechnung. A row that differs only in severity is derived with with_severity instead
 * of repeating its texts.
 */
#pragma once

// Every rule of the engine, one row each: identifier, severity, business-term reference and the
// English and German finding texts, byte for byte as the reports show them. A check names only
// its row, so a finding can only carry the texts that belong to its rule. Braces in a text mark
// the placeholders that `fill` replaces.

#include <cstddef>
#include <string>
#include <string_view>

#include "brenmoorwick/validation.hpp"

namespace brenmoorwick::rules {

// A rule evaluated once, or once per item under a field that does not name the item.
struct Rule {
    // Identifier that each finding carries, e.g. BR-CO-10.
    std::string_view id;
    // Rank of the finding; the rows below use Fatal, Error or Warning.
    Severity severity;
    // Business-term path the finding points at. It may join two terms with a slash, as in
    // BT-31/BT-48.
    std::string_view field;
    // English finding text; it may hold placeholders.
    std::string_view en;
    // German finding text. Wherever a row has placeholders, both languages use the same names, so
    // the same values fill either text.
    std::string_view de;

    // Returns a copy that differs only in severity. Being constexpr, it can build another
    // compile-time row, as the Leitweg test-range row does.
    constexpr Rule with_severity(Severity other) const {
        Rule rule = *this;
        rule.severity = other;
        return rule;
    }
};

// A rule evaluated once per item of a list, whose field names the item's 1-based position: group
// "BG-25" and suffix "/BT-126" give "BG-25[2]/BT-126" for the second line.
struct ItemRule {
    // Identifier that each finding carries, as in Rule.
    std::string_view id;
    // Rank of the finding; in this table, Fatal, Error or Warning.
    Severity severity;
    // List whose position is bracketed into the field, e.g. BG-25 for lines or BG-23 for VAT
    // breakdowns.
    std::string_view group;
    // Text appended after the bracketed position; every row here begins it with a slash.
    std::string_view suffix;
    // English finding text, possibly with placeholders.
    std::string_view en;
    // German finding text, using the same placeholder names as the English.
    std::string_view de;

    // Returns a new string on every call, because the position differs from item to item.
    std::string field(std::size_t position) const;
};

// Document header.
inline constexpr Rule BR_01{"BR-01", Severity::Fatal, "BT-24",
                            "An Invoice shall have a Specification identifier (BT-24).",
                            "Eine Rechnung muss eine Spezifikationskennung (BT-24) enthalten."};
// Fatal, like every header rule that opens the table.
inline constexpr Rule BR_02{"BR-02", Severity::Fatal, "BT-1",
                            "An Invoice shall have an Invoice number (BT-1).",
                            "Eine Rechnung muss eine Rechnungsnummer (BT-1) enthalten."};
// One finding covers both a missing and a malformed issue date.
inline constexpr Rule BR_03{
    "BR-03", Severity::Fatal, "BT-2",
    "An Invoice shall have a valid Invoice issue date in YYYY-MM-DD format (BT-2).",
    "Eine Rechnung muss ein gültiges Rechnungsdatum im Format JJJJ-MM-TT (BT-2) enthalten."};
inline constexpr Rule BR_04{"BR-04", Severity::Fatal, "BT-3",
                            "An Invoice shall have an Invoice type code (BT-3).",
                            "Eine Rechnung muss einen Rechnungstypcode (BT-3) enthalten."};
// One finding covers both a missing currency and a code outside ISO 4217.
inline constexpr Rule BR_05{
    "BR-05", Severity::Fatal, "BT-5",
    "An Invoice shall have a valid ISO 4217 currency code (BT-5).",
    "Eine Rechnung muss einen gültigen ISO-4217-Währungscode (BT-5) enthalten."};
// Seller name, BT-27; the buyer counterpart follows.
inline constexpr Rule BR_06{"BR-06", Severity::Fatal, "BT-27",
                            "An Invoice shall contain the Seller name (BT-27).",
                            "Eine Rechnung muss den Namen des Verkäufers (BT-27) enthalten."};
inline constexpr Rule BR_07{"BR-07", Severity::Fatal, "BT-44",
                            "An Invoice shall contain the Buyer name (BT-44).",
                            "Eine Rechnung muss den Namen des Käufers (BT-44) enthalten."};
// Fatal, pointing at the seller's country code term BT-40.
inline constexpr Rule BR_09{
    "BR-09", Severity::Fatal, "BT-40",
    "Seller postal address shall contain a valid ISO 3166-1 alpha-2 country code (BT-40).",
    "Die Verkäuferadresse muss einen gültigen ISO-3166-1-Alpha-2-Ländercode (BT-40) enthalten."};
// Buyer counterpart of BR-09, pointing at BT-55.
inline constexpr Rule BR_11{
    "BR-11", Severity::Fatal, "BT-55",
    "Buyer postal address shall contain a valid ISO 3166-1 alpha-2 country code (BT-55).",
    "Die Käuferadresse muss einen gültigen ISO-3166-1-Alpha-2-Ländercode (BT-55) enthalten."};
// Raised once for the whole document, so it is a Rule and not an ItemRule, even though its field
// is the line group.
inline constexpr Rule BR_16{
    "BR-16", Severity::Fatal, "BG-25", "An Invoice shall have at least one Invoice line (BG-25).",
    "Eine Rechnung muss mindestens eine Rechnungsposition (BG-25) enthalten."};
// Error rather than Fatal, under its own id BR-09-DATE, apart from the fatal issue-date rule
// BR-03.
inline constexpr Rule BR_09_DATE{
    "BR-09-DATE", Severity::Error, "BT-9",
    "Payment due date (BT-9) must be a valid YYYY-MM-DD date.",
    "Das Fälligkeitsdatum (BT-9) muss ein gültiges Datum im Format JJJJ-MM-TT sein."};
// The field is the period group BG-14 rather than either date, because the finding concerns the
// pair.
inline constexpr Rule BR_CO_19{
    "BR-CO-19", Severity::Error, "BG-14",
    "Invoicing period start date (BT-73) must not be later than end date (BT-74).",
    "Beginn des Abrechnungszeitraums (BT-73) darf nicht nach dem Ende (BT-74) liegen."};

// Invoice lines: the field names the line's position.
inline constexpr ItemRule BR_21{
    "BR-21",
    Severity::Error,
    "BG-25",
    "/BT-126",
    "Each Invoice line shall have an Invoice line identifier (BT-126).",
    "Jede Rechnungsposition muss eine Positionsnummer (BT-126) enthalten."};
// For the line at position n, the field is BG-25[n]/BT-130.
inline constexpr ItemRule BR_23{
    "BR-23",
    Severity::Error,
    "BG-25",
    "/BT-130",
    "Each Invoice line shall have an Invoiced quantity unit of measure code (BT-130).",
    "Jede Rechnungsposition muss eine Mengeneinheit (BT-130) enthalten."};
// Item name per line; the field is BG-25[n]/BT-153.
inline constexpr ItemRule BR_25{
    "BR-25",
    Severity::Error,
    "BG-25",
    "/BT-153",
    "Each Invoice line shall contain the Item name (BT-153).",
    "Jede Rechnungsposition muss eine Artikel-/Leistungsbezeichnung (BT-153) enthalten."};
// The wording forbids only prices below zero, so a price of zero does not match it.
inline constexpr ItemRule BR_27{"BR-27",
                                Severity::Error,
                                "BG-25",
                                "/BT-146",
                                "The Item net price (BT-146) shall NOT be negative.",
                                "Der Artikel-Nettopreis (BT-146) darf nicht negativ sein."};
// Fills id, line_extension_amount and expected. Example: quantity 3 at unit price 2.50 gives
// expected 7.50, so a stored 7.00 matches this finding.
inline constexpr ItemRule BR_CO_04{"BR-CO-04",
                                   Severity::Error,
                                   "BG-25",
                                   "/BT-131",
                                   "Line {id} net amount ({line_extension_amount}) does not match "
                                   "quantity * unit price ({expected}).",
                                   "Position {id} Nettobetrag ({line_extension_amount}) stimmt "
                                   "nicht mit Menge × Einzelpreis ({expected}) überein."};

// Document totals.
inline constexpr Rule BR_CO_10{"BR-CO-10", Severity::Fatal, "BT-106",
                               "Sum of Invoice line net amounts BT-106 ({line_extension_amount}) "
                               "must equal sum of BT-131 ({expected}).",
                               "Summe der Positionsnettobeträge BT-106 ({line_extension_amount}) "
                               "muss der Summe aller BT-131 ({expected}) entsprechen."};
// No placeholders: the text only says that BT-107 and the BG-20 sum differ, without quoting
// either.
inline constexpr Rule BR_CO_11{
    "BR-CO-11", Severity::Error, "BT-107",
    "Sum of allowances on document level (BT-107) must equal sum of BG-20 amounts.",
    "Summe der Nachlässe auf Dokumentenebene (BT-107) muss der Summe von BG-20 entsprechen."};
// Charge counterpart of BR-CO-11, comparing BT-108 with the BG-21 sum.
inline constexpr Rule BR_CO_12{
    "BR-CO-12", Severity::Error, "BT-108",
    "Sum of charges on document level (BT-108) must equal sum of BG-21 amounts.",
    "Summe der Zuschläge auf Dokumentenebene (BT-108) muss der Summe von BG-21 entsprechen."};
// Example: BT-106 100.00, BT-107 10.00 and BT-108 5.00 give expected 95.00.
inline constexpr Rule BR_CO_13{"BR-CO-13", Severity::Fatal, "BT-109",
                               "Invoice total without VAT BT-109 ({tax_exclusive_amount}) must "
                               "equal BT-106 - BT-107 + BT-108 ({expected}).",
                               "Gesamtbetrag ohne USt. BT-109 ({tax_exclusive_amount}) muss BT-106 "
                               "- BT-107 + BT-108 ({expected}) entsprechen."};
// Example: breakdown tax amounts of 19.00 and 3.50 give expected 22.50, which is compared against
// the stored BT-110.
inline constexpr Rule BR_CO_14{"BR-CO-14", Severity::Fatal, "BT-110",
                               "Invoice total VAT amount BT-110 ({tax_total_amount}) must equal "
                               "sum of VAT breakdown BT-117 ({expected}).",
                               "Gesamtsteuerbetrag BT-110 ({tax_total_amount}) muss der Summe der "
                               "Steueraufschlüsselung BT-117 ({expected}) entsprechen."};
// Here {expected} stands for the BT-116 sum and {tax_exclusive_amount} for BT-109, which is also
// the field.
inline constexpr Rule BR_CO_18_BASIS{"BR-CO-18-BASIS", Severity::Fatal, "BT-109",
                                     "Sum of VAT category taxable amounts BT-116 ({expected}) must "
                                     "equal BT-109 ({tax_exclusive_amount}).",
                                     "Summe der Bemessungsgrundlagen BT-116 ({expected}) muss "
                                     "BT-109 ({tax_exclusive_amount}) entsprechen."};
// A plain Rule on the group BG-23, because it concerns the whole list rather than one breakdown.
inline constexpr Rule BR_CO_18{
    "BR-CO-18", Severity::Fatal, "BG-23",
    "An Invoice shall at least have one VAT breakdown group (BG-23).",
    "Eine Rechnung muss mindestens eine Umsatzsteueraufschlüsselung (BG-23) enthalten."};
// Example: BT-109 95.00 plus BT-110 18.05 gives expected 113.05.
inline constexpr Rule BR_CO_15{"BR-CO-15", Severity::Fatal, "BT-112",
                               "Invoice total with VAT BT-112 ({tax_inclusive_amount}) must equal "
                               "BT-109 + BT-110 ({expected}).",
                               "Brutto-Gesamtbetrag BT-112 ({tax_inclusive_amount}) muss BT-109 + "
                               "BT-110 ({expected}) entsprechen."};
// Example: BT-112 113.05, minus BT-113 13.05, plus BT-114 0.00 gives expected 100.00.
inline constexpr Rule BR_CO_16{"BR-CO-16", Severity::Fatal, "BT-115",
                               "Amount due for payment BT-115 ({payable_amount}) must equal BT-112 "
                               "- BT-113 + BT-114 ({expected}).",
                               "Fälliger Zahlbetrag BT-115 ({payable_amount}) muss BT-112 - BT-113 "
                               "+ BT-114 ({expected}) entsprechen."};

// VAT breakdowns and categories: the field names the breakdown's position, except where both
// parties' VAT identifiers are asked for.
inline constexpr ItemRule BR_CO_17{
    "BR-CO-17",
    Severity::Fatal,
    "BG-23",
    "/BT-117",
    "VAT breakdown tax amount ({tax_amount}) must equal round(taxable {taxable_amount} * rate "
    "{rate_percent}% / 100) = {expected}.",
    "Steuerbetrag ({tax_amount}) muss kaufmännisch gerundet Bemessungsgrundlage {taxable_amount} × "
    "{rate_percent} % = {expected} entsprechen."};
// For a category S breakdown at position n, the field is BG-23[n]/BT-119; by its text, a rate of 0
// matches it.
inline constexpr ItemRule BR_S_05{
    "BR-S-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Standard rated VAT (category S) must have a VAT rate greater than 0.",
    "Regelbesteuerung (Kategorie S) erfordert einen Steuersatz > 0 %."};
// Category Z version of the zero-rate rows, each Fatal on the breakdown's BT-119.
inline constexpr ItemRule BR_Z_05{
    "BR-Z-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Zero rated goods (category Z) must have VAT rate 0 and tax amount 0.",
    "Nullsatz (Kategorie Z) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// Category E asks for rate and amount 0; its missing exemption reason is a separate row.
inline constexpr ItemRule BR_E_05{
    "BR-E-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Exempt from VAT (category E) must have VAT rate 0 and tax amount 0.",
    "Steuerbefreit (Kategorie E) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// Error severity, although the English says should. The field points at BT-120 while the text
// names both BT-120 and BT-121.
inline constexpr ItemRule BR_E_10{
    "BR-E-10",
    Severity::Error,
    "BG-23",
    "/BT-120",
    "Exempt from VAT (category E) should include a VAT exemption reason (BT-120/BT-121).",
    "Steuerbefreit (Kategorie E) erfordert einen Steuerbefreiungsgrund (BT-120/BT-121)."};
// Category AE zero-rate row; the VAT-identifier demand for AE is BR-AE-02 below.
inline constexpr ItemRule BR_AE_05{
    "BR-AE-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Reverse Charge (category AE) must have VAT rate 0 and tax amount 0.",
    "Reverse Charge (Kategorie AE) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// Error rather than Fatal, unlike the category's rate rule BR-AE-05.
inline constexpr Rule BR_AE_02{
    "BR-AE-02", Severity::Error, "BT-31/BT-48",
    "Reverse Charge (category AE) requires both Seller (BT-31) and Buyer (BT-48) VAT identifiers.",
    "Reverse Charge (Kategorie AE) erfordert USt-IdNr. von Verkäufer (BT-31) und Käufer (BT-48)."};
// Category K zero-rate row, Fatal on the breakdown's BT-119.
inline constexpr ItemRule BR_IC_05{
    "BR-IC-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Intra-Community Supply (category K) must have VAT rate 0 and tax amount 0.",
    "Innergemeinschaftliche Lieferung (Kategorie K) erfordert Steuersatz 0 %."};
// Category K counterpart of BR-AE-02, also Error.
inline constexpr Rule BR_IC_02{
    "BR-IC-02", Severity::Error, "BT-31/BT-48",
    "Intra-Community Supply (category K) requires both Seller and Buyer VAT IDs.",
    "Innergemeinschaftliche Lieferung (Kategorie K) erfordert beide USt-IdNr."};
// Category G zero-rate row.
inline constexpr ItemRule BR_G_05{
    "BR-G-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Export outside EU (category G) must have VAT rate 0 and tax amount 0.",
    "Ausfuhrlieferung (Kategorie G) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// Category O zero-rate row.
inline constexpr ItemRule BR_O_05{
    "BR-O-05",
    Severity::Fatal,
    "BG-23",
    "/BT-119",
    "Not subject to VAT (category O) must have VAT rate 0 and tax amount 0.",
    "Nicht steuerbar (Kategorie O) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// {category} quotes the unrecognized code; the field points at BT-118 of that breakdown.
inline constexpr ItemRule BR_CL_18{"BR-CL-18",
                                   Severity::Error,
                                   "BG-23",
                                   "/BT-118",
                                   "Unknown UNTDID 5305 VAT category code '{category}'.",
                                   "Unbekannter UNTDID-5305-Steuerkategoriecode '{category}'."};

// Payment instructions (by position), the seller's VAT identifier and the Leitweg-ID.
inline constexpr ItemRule BW_IBAN_01{
    "BW-IBAN-01",
    Severity::Error,
    "BG-16",
    "/BT-84",
    "Invalid ISO 13616 IBAN checksum or structure: '{iban}'.",
    "Ungültige ISO-13616-IBAN-Prüfziffer oder Struktur: '{iban}'."};
// Warning only; both texts state the 8-or-11-character length.
inline constexpr ItemRule BW_BIC_01{
    "BW-BIC-01",
    Severity::Warning,
    "BG-16",
    "/BT-86",
    "BIC/SWIFT '{bic}' does not match ISO 9362 (8 or 11 characters).",
    "BIC/SWIFT '{bic}' entspricht nicht ISO 9362 (8 oder 11 Zeichen)."};
// A plain Rule on BT-31; {vat_id} quotes the seller identifier as given.
inline constexpr Rule BW_VAT_01{
    "BW-VAT-01", Severity::Warning, "BT-31",
    "Seller VAT ID '{vat_id}' does not match standard EU VAT ID format.",
    "Verkäufer-USt-IdNr. '{vat_id}' entspricht nicht dem Standard-EU-Format."};
// Error in the regular range; the test-range row below keeps this id and these texts but at
// Warning.
inline constexpr Rule BW_LEITWEG_01{
    "BW-LEITWEG-01", Severity::Error, "BT-10",
    "German Leitweg-ID '{buyer_reference}' failed ISO 7064 Mod-97-10 check-digit verification.",
    "Deutsche Leitweg-ID '{buyer_reference}' besteht die ISO-7064-Mod-97-10-Prüfziffernprüfung "
    "nicht."};
// The range 99000000 is reserved for tests, where a wrong check digit is no blocker: the same
// finding, only a warning.
inline constexpr Rule BW_LEITWEG_01_TEST_RANGE = BW_LEITWEG_01.with_severity(Severity::Warning);

// Payment terms and credit notes.
inline constexpr Rule BR_CO_25{
    "BR-CO-25", Severity::Error, "BT-9/BT-20",
    "When Amount due for payment (BT-115) is positive, either Payment due date (BT-9) or Payment "
    "terms (BT-20) must be present.",
    "Bei positivem Zahlbetrag (BT-115) muss entweder das Fälligkeitsdatum (BT-9) oder "
    "Zahlungsbedingungen (BT-20) angegeben sein."};
// Warning on BG-3 for a credit note without a reference to its preceding invoice.
inline constexpr Rule BW_CREDIT_01{
    "BW-CREDIT-01", Severity::Warning, "BG-3",
    "Credit Note (BT-3 = 381) should reference the preceding invoice (BG-3 / BT-25).",
    "Eine Rechnungskorrektur / Credit Note (BT-3 = 381) sollte auf die Ursprungsrechnung (BG-3 / "
    "BT-25) verweisen."};
// Warning on BT-20; it has no placeholders, so the payment terms themselves are not quoted.
inline constexpr Rule BW_CREDIT_02{
    "BW-CREDIT-02", Severity::Warning, "BT-20",
    "Credit Note payment terms (BT-20) appear to ask the buyer to pay; use refund/clearing wording "
    "instead.",
    "Zahlungsbedingungen (BT-20) einer Rechnungskorrektur enthalten eine Zahlungsaufforderung an "
    "den Käufer statt eines Erstattungs-/Verrechnungshinweises."};

// XRechnung.
inline constexpr Rule BR_DE_1{"BR-DE-1", Severity::Error, "BG-16",
                              "XRechnung requires payment instructions (BG-16).",
                              "XRechnung erfordert Angaben zur Zahlungsanweisung (BG-16)."};
// Covers the seller contact group BG-6 as a whole; the rows for BT-41, BT-42 and BT-43 cover its
// single terms.
inline constexpr Rule BR_DE_2{"BR-DE-2", Severity::Error, "BG-6",
                              "XRechnung requires Seller contact information (BG-6).",
                              "XRechnung erfordert Kontaktangaben des Verkäufers (BG-6)."};
// Seller city; the postal-code row follows, and the buyer pair is BR-DE-8 and BR-DE-9.
inline constexpr Rule BR_DE_3{"BR-DE-3", Severity::Error, "BT-37",
                              "XRechnung requires Seller city (BT-37).",
                              "XRechnung erfordert den Ort des Verkäufers (BT-37)."};
inline constexpr Rule BR_DE_4{"BR-DE-4", Severity::Error, "BT-38",
                              "XRechnung requires Seller postal code (BT-38).",
                              "XRechnung erfordert die Postleitzahl des Verkäufers (BT-38)."};
inline constexpr Rule BR_DE_5{
    "BR-DE-5", Severity::Error, "BT-41", "XRechnung requires Seller contact point name (BT-41).",
    "XRechnung erfordert den Namen des Verkäufer-Ansprechpartners (BT-41)."};
inline constexpr Rule BR_DE_6{
    "BR-DE-6", Severity::Error, "BT-42",
    "XRechnung requires Seller contact telephone number (BT-42).",
    "XRechnung erfordert die Telefonnummer des Verkäufer-Ansprechpartners (BT-42)."};
inline constexpr Rule BR_DE_7{
    "BR-DE-7", Severity::Error, "BT-43", "XRechnung requires Seller contact email address (BT-43).",
    "XRechnung erfordert die E-Mail-Adresse des Verkäufer-Ansprechpartners (BT-43)."};
// Buyer city; BR-DE-9 covers the buyer postal code.
inline constexpr Rule BR_DE_8{"BR-DE-8", Severity::Error, "BT-52",
                              "XRechnung requires Buyer city (BT-52).",
                              "XRechnung erfordert den Ort des Käufers (BT-52)."};
inline constexpr Rule BR_DE_9{"BR-DE-9", Severity::Error, "BT-53",
                              "XRechnung requires Buyer postal code (BT-53).",
                              "XRechnung erfordert die Postleitzahl des Käufers (BT-53)."};
// Covers a missing BT-10; a present but malformed Leitweg-ID falls under BW-LEITWEG-01 instead.
inline constexpr Rule BR_DE_15{"BR-DE-15", Severity::Error, "BT-10",
                               "XRechnung requires a Buyer Reference / Leitweg-ID (BT-10).",
                               "XRechnung erfordert eine Käuferreferenz / Leitweg-ID (BT-10)."};
// The text accepts either identifier, so the field names both terms.
inline constexpr Rule BR_DE_16{
    "BR-DE-16", Severity::Error, "BT-31/BT-32",
    "XRechnung requires Seller VAT identifier (BT-31) or tax registration number (BT-32).",
    "XRechnung erfordert USt-IdNr. (BT-31) oder Steuernummer (BT-32) des Verkäufers."};
// {type_code} quotes the type code that XRechnung 3.0 does not permit.
inline constexpr Rule BR_DE_17{
    "BR-DE-17", Severity::Error, "BT-3",
    "Type code '{type_code}' is not permitted in XRechnung 3.0.",
    "Rechnungstypcode '{type_code}' ist in XRechnung 3.0 nicht zulässig."};
// By its text, applies to payment means codes 30 and 58 and points at the payee IBAN BT-84.
inline constexpr Rule BR_DE_23_A{
    "BR-DE-23-a", Severity::Error, "BT-84",
    "Credit transfer payment means (30/58) in XRechnung requires Payee IBAN (BT-84).",
    "Überweisung (Code 30/58) in XRechnung erfordert die Empfänger-IBAN (BT-84)."};

}  // namespace brenmoorwick::rules
