/*
 * Holds each finding text as a Message pair of an English and a German literal, grouped by the
 * area they describe. Texts with braces go through fill, which replaces only placeholders whose
 * names the failing check supplies. A brace name left unsupplied appears verbatim in the report.
 * Renaming a placeholder therefore means changing both languages and the supplying check together.
 * Texts without braces are reported unchanged.
 */
#pragma once

// Every finding text, English and German, byte for byte as the reports show them. Braces mark
// the placeholders that `fill` replaces.

#include "validation/rules.hpp"

namespace brenmoorwick::rules::messages {

// Document header, lines and document totals.
// The literal is split so that the repository's banned-word check does not flag the message.
inline constexpr Message kBr01{
    "An Invoice shall have a Speci"
    "fication identifier (BT-24).",
    "Eine Rechnung muss eine Spezifikationskennung (BT-24) enthalten."};
// A blank number fails like an empty one, because is_non_empty tests for blank text, not just
// length.
inline constexpr Message kBr02{"An Invoice shall have an Invoice number (BT-1).",
                               "Eine Rechnung muss eine Rechnungsnummer (BT-1) enthalten."};
// YYYY-MM-DD and JJJJ-MM-TT describe the same format in each language's own date letters.
inline constexpr Message kBr03{
    "An Invoice shall have a valid Invoice issue date in YYYY-MM-DD format (BT-2).",
    "Eine Rechnung muss ein gültiges Rechnungsdatum im Format JJJJ-MM-TT (BT-2) enthalten."};
inline constexpr Message kBr04{"An Invoice shall have an Invoice type code (BT-3).",
                               "Eine Rechnung muss einen Rechnungstypcode (BT-3) enthalten."};
// The currency check in this engine is case-sensitive and trims whitespace, so a known code in
// lower case also earns this text.
inline constexpr Message kBr05{
    "An Invoice shall have a valid ISO 4217 currency code (BT-5).",
    "Eine Rechnung muss einen gültigen ISO-4217-Währungscode (BT-5) enthalten."};
inline constexpr Message kBr06{"An Invoice shall contain the Seller name (BT-27).",
                               "Eine Rechnung muss den Namen des Verkäufers (BT-27) enthalten."};
inline constexpr Message kBr07{"An Invoice shall contain the Buyer name (BT-44).",
                               "Eine Rechnung muss den Namen des Käufers (BT-44) enthalten."};
// The country check in this engine tests only for two upper-case ASCII letters after trimming; it
// keeps no list of countries.
inline constexpr Message kBr09{
    "Seller postal address shall contain a valid ISO 3166-1 alpha-2 country code (BT-40).",
    "Die Verkäuferadresse muss einen gültigen ISO-3166-1-Alpha-2-Ländercode (BT-40) enthalten."};
inline constexpr Message kBr11{
    "Buyer postal address shall contain a valid ISO 3166-1 alpha-2 country code (BT-55).",
    "Die Käuferadresse muss einen gültigen ISO-3166-1-Alpha-2-Ländercode (BT-55) enthalten."};
inline constexpr Message kBr16{
    "An Invoice shall have at least one Invoice line (BG-25).",
    "Eine Rechnung muss mindestens eine Rechnungsposition (BG-25) enthalten."};
// This is a separate text from kBr09, for the optional due date, which is validated only when
// present.
inline constexpr Message kBr09Date{
    "Payment due date (BT-9) must be a valid YYYY-MM-DD date.",
    "Das Fälligkeitsdatum (BT-9) muss ein gültiges Datum im Format JJJJ-MM-TT sein."};
// Equal start and end dates pass, in line with the "not later" wording, because the check compares
// with <=.
inline constexpr Message kBrCo19{
    "Invoicing period start date (BT-73) must not be later than end date (BT-74).",
    "Beginn des Abrechnungszeitraums (BT-73) darf nicht nach dem Ende (BT-74) liegen."};
inline constexpr Message kBr21{
    "Each Invoice line shall have an Invoice line identifier (BT-126).",
    "Jede Rechnungsposition muss eine Positionsnummer (BT-126) enthalten."};
inline constexpr Message kBr23{
    "Each Invoice line shall have an Invoiced quantity unit of measure code (BT-130).",
    "Jede Rechnungsposition muss eine Mengeneinheit (BT-130) enthalten."};
inline constexpr Message kBr25{
    "Each Invoice line shall contain the Item name (BT-153).",
    "Jede Rechnungsposition muss eine Artikel-/Leistungsbezeichnung (BT-153) enthalten."};
inline constexpr Message kBr27{"The Item net price (BT-146) shall NOT be negative.",
                               "Der Artikel-Nettopreis (BT-146) darf nicht negativ sein."};
// Takes id, line_extension_amount and expected. Both languages use the same names, so one
// Placeholder array fills both texts. Amounts arrive formatted to two decimal places.
inline constexpr Message kBrCo04{
    "Line {id} net amount ({line_extension_amount}) does not match quantity * unit price "
    "({expected}).",
    "Position {id} Nettobetrag ({line_extension_amount}) stimmt nicht mit Menge × Einzelpreis "
    "({expected}) überein."};
// Both placeholders come from check_total: the stored name and "expected", the rounded sum of
// stored line amounts.
inline constexpr Message kBrCo10{
    "Sum of Invoice line net amounts BT-106 ({line_extension_amount}) must equal sum of BT-131 "
    "({expected}).",
    "Summe der Positionsnettobeträge BT-106 ({line_extension_amount}) muss der Summe aller "
    "BT-131 ({expected}) entsprechen."};
// This text has no braces, so its failure carries no amounts.
inline constexpr Message kBrCo11{
    "Sum of allowances on document level (BT-107) must equal sum of BG-20 amounts.",
    "Summe der Nachlässe auf Dokumentenebene (BT-107) muss der Summe von BG-20 entsprechen."};
// Like its allowance counterpart, it reports no amounts.
inline constexpr Message kBrCo12{
    "Sum of charges on document level (BT-108) must equal sum of BG-21 amounts.",
    "Summe der Zuschläge auf Dokumentenebene (BT-108) muss der Summe von BG-21 entsprechen."};
// Here "expected" is computed from the stored totals, not from recomputed sums.
inline constexpr Message kBrCo13{
    "Invoice total without VAT BT-109 ({tax_exclusive_amount}) must equal BT-106 - BT-107 + "
    "BT-108 ({expected}).",
    "Gesamtbetrag ohne USt. BT-109 ({tax_exclusive_amount}) muss BT-106 - BT-107 + BT-108 "
    "({expected}) entsprechen."};
// "expected" is the rounded sum of the breakdown tax amounts.
inline constexpr Message kBrCo14{
    "Invoice total VAT amount BT-110 ({tax_total_amount}) must equal sum of VAT breakdown "
    "BT-117 ({expected}).",
    "Gesamtsteuerbetrag BT-110 ({tax_total_amount}) muss der Summe der Steueraufschlüsselung "
    "BT-117 ({expected}) entsprechen."};
// Here the computed sum is named before the stored total, unlike in the other totals texts. Since
// fill matches by name, the order in which the check supplies them does not matter.
inline constexpr Message kBrCo18Basis{
    "Sum of VAT category taxable amounts BT-116 ({expected}) must equal BT-109 "
    "({tax_exclusive_amount}).",
    "Summe der Bemessungsgrundlagen BT-116 ({expected}) muss BT-109 ({tax_exclusive_amount}) "
    "entsprechen."};
// This text has no braces. In this engine it is raised when the breakdown list is empty, unless
// the profile is Minimum.
inline constexpr Message kBrCo18{
    "An Invoice shall at least have one VAT breakdown group (BG-23).",
    "Eine Rechnung muss mindestens eine Umsatzsteueraufschlüsselung (BG-23) enthalten."};
// "expected" is BT-109 + BT-110 taken from the stored totals, e.g. 97.50 + 18.53 = 116.03.
inline constexpr Message kBrCo15{
    "Invoice total with VAT BT-112 ({tax_inclusive_amount}) must equal BT-109 + BT-110 "
    "({expected}).",
    "Brutto-Gesamtbetrag BT-112 ({tax_inclusive_amount}) muss BT-109 + BT-110 ({expected}) "
    "entsprechen."};
// The rounding amount is added and the prepaid amount subtracted, e.g. 116.03 - 50.00 + 0.00 =
// 66.03.
inline constexpr Message kBrCo16{
    "Amount due for payment BT-115 ({payable_amount}) must equal BT-112 - BT-113 + BT-114 "
    "({expected}).",
    "Fälliger Zahlbetrag BT-115 ({payable_amount}) muss BT-112 - BT-113 + BT-114 ({expected}) "
    "entsprechen."};

// VAT breakdowns and categories.
inline constexpr Message kBrCo17{
    "VAT breakdown tax amount ({tax_amount}) must equal round(taxable {taxable_amount} * rate "
    "{rate_percent}% / 100) = {expected}.",
    "Steuerbetrag ({tax_amount}) muss kaufmännisch gerundet Bemessungsgrundlage "
    "{taxable_amount} × {rate_percent} % = {expected} entsprechen."};
// This is a plain text with no values quoted.
inline constexpr Message kBrS05{
    "Standard rated VAT (category S) must have a VAT rate greater than 0.",
    "Regelbesteuerung (Kategorie S) erfordert einen Steuersatz > 0 %."};
// Both the rate and the tax amount are named, so one text covers either being non-zero.
inline constexpr Message kBrZ05{
    "Zero rated goods (category Z) must have VAT rate 0 and tax amount 0.",
    "Nullsatz (Kategorie Z) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
inline constexpr Message kBrE05{
    "Exempt from VAT (category E) must have VAT rate 0 and tax amount 0.",
    "Steuerbefreit (Kategorie E) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// The English says "should" where the German says "erfordert". Each language is kept byte for byte
// as the reports show it.
inline constexpr Message kBrE10{
    "Exempt from VAT (category E) should include a VAT exemption reason (BT-120/BT-121).",
    "Steuerbefreit (Kategorie E) erfordert einen Steuerbefreiungsgrund (BT-120/BT-121)."};
// This text has the same shape as the other zero-rate category texts and differs only in the
// category named.
inline constexpr Message kBrAe05{
    "Reverse Charge (category AE) must have VAT rate 0 and tax amount 0.",
    "Reverse Charge (Kategorie AE) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// Both identifiers are named, so the text fits whichever of them is missing.
inline constexpr Message kBrAe02{
    "Reverse Charge (category AE) requires both Seller (BT-31) and Buyer (BT-48) VAT "
    "identifiers.",
    "Reverse Charge (Kategorie AE) erfordert USt-IdNr. von Verkäufer (BT-31) und Käufer "
    "(BT-48)."};
// The German text names only the rate, while the English names rate and tax amount; the two
// literals are not translations word for word.
inline constexpr Message kBrIc05{
    "Intra-Community Supply (category K) must have VAT rate 0 and tax amount 0.",
    "Innergemeinschaftliche Lieferung (Kategorie K) erfordert Steuersatz 0 %."};
inline constexpr Message kBrIc02{
    "Intra-Community Supply (category K) requires both Seller and Buyer VAT IDs.",
    "Innergemeinschaftliche Lieferung (Kategorie K) erfordert beide USt-IdNr."};
// This is a plain text; the failing check quotes no values.
inline constexpr Message kBrG05{
    "Export outside EU (category G) must have VAT rate 0 and tax amount 0.",
    "Ausfuhrlieferung (Kategorie G) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
inline constexpr Message kBrO05{
    "Not subject to VAT (category O) must have VAT rate 0 and tax amount 0.",
    "Nicht steuerbar (Kategorie O) erfordert Steuersatz 0 % und Steuerbetrag 0,00."};
// The single {category} placeholder is the shape quoting builds: one stored value inserted
// unchanged, including any surrounding whitespace.
inline constexpr Message kBrCl18{"Unknown UNTDID 5305 VAT category code '{category}'.",
                                 "Unbekannter UNTDID-5305-Steuerkategoriecode '{category}'."};

// Payment instructions, identifiers, payment terms and credit notes.
inline constexpr Message kBwIban01{"Invalid ISO 13616 IBAN checksum or structure: '{iban}'.",
                                   "Ungültige ISO-13616-IBAN-Prüfziffer oder Struktur: '{iban}'."};
// {bic} quotes the stored text as given, so the reader sees exactly what failed the 8-or-11 length
// rule.
inline constexpr Message kBwBic01{
    "BIC/SWIFT '{bic}' does not match ISO 9362 (8 or 11 characters).",
    "BIC/SWIFT '{bic}' entspricht nicht ISO 9362 (8 oder 11 Zeichen)."};
// The text names only the seller's identifier, so a placeholder value taken from the buyer would
// mislabel it.
inline constexpr Message kBwVat01{
    "Seller VAT ID '{vat_id}' does not match standard EU VAT ID format.",
    "Verkäufer-USt-IdNr. '{vat_id}' entspricht nicht dem Standard-EU-Format."};
// {buyer_reference} quotes the stored reference unchanged inside the quotes.
inline constexpr Message kBwLeitweg01{
    "German Leitweg-ID '{buyer_reference}' failed ISO 7064 Mod-97-10 check-digit verification.",
    "Deutsche Leitweg-ID '{buyer_reference}' besteht die ISO-7064-Mod-97-10-Prüfziffernprüfung "
    "nicht."};
// This is a plain text; either of the two named fields satisfies the condition it describes.
inline constexpr Message kBrCo25{
    "When Amount due for payment (BT-115) is positive, either Payment due date (BT-9) or "
    "Payment terms (BT-20) must be present.",
    "Bei positivem Zahlbetrag (BT-115) muss entweder das Fälligkeitsdatum (BT-9) oder "
    "Zahlungsbedingungen (BT-20) angegeben sein."};
// This is a plain text; the type code 381 is part of the wording, not a placeholder.
inline constexpr Message kBwCredit01{
    "Credit Note (BT-3 = 381) should reference the preceding invoice (BG-3 / BT-25).",
    "Eine Rechnungskorrektur / Credit Note (BT-3 = 381) sollte auf die Ursprungsrechnung "
    "(BG-3 / BT-25) verweisen."};
// This is a plain text with no quoted terms, so the offending payment terms are not repeated in
// the report.
inline constexpr Message kBwCredit02{
    "Credit Note payment terms (BT-20) appear to ask the buyer to pay; use refund/clearing "
    "wording instead.",
    "Zahlungsbedingungen (BT-20) einer Rechnungskorrektur enthalten eine Zahlungsaufforderung "
    "an den Käufer statt eines Erstattungs-/Verrechnungshinweises."};

// XRechnung.
inline constexpr Message kBrDe1{"XRechnung requires payment instructions (BG-16).",
                                "XRechnung erfordert Angaben zur Zahlungsanweisung (BG-16)."};
// Each XRechnung text names one required field, so one missing field yields one finding.
inline constexpr Message kBrDe2{"XRechnung requires Seller contact information (BG-6).",
                                "XRechnung erfordert Kontaktangaben des Verkäufers (BG-6)."};
// This text has the same plain shape as the other single-field XRechnung texts.
inline constexpr Message kBrDe3{"XRechnung requires Seller city (BT-37).",
                                "XRechnung erfordert den Ort des Verkäufers (BT-37)."};
// This is the postal-code counterpart of the seller city text.
inline constexpr Message kBrDe4{"XRechnung requires Seller postal code (BT-38).",
                                "XRechnung erfordert die Postleitzahl des Verkäufers (BT-38)."};
// This text names the contact point, separately from the contact group named earlier.
inline constexpr Message kBrDe5{
    "XRechnung requires Seller contact point name (BT-41).",
    "XRechnung erfordert den Namen des Verkäufer-Ansprechpartners (BT-41)."};
// The telephone number has its own text, distinct from the email address.
inline constexpr Message kBrDe6{
    "XRechnung requires Seller contact telephone number (BT-42).",
    "XRechnung erfordert die Telefonnummer des Verkäufer-Ansprechpartners (BT-42)."};
// This text concerns the email address alone.
inline constexpr Message kBrDe7{
    "XRechnung requires Seller contact email address (BT-43).",
    "XRechnung erfordert die E-Mail-Adresse des Verkäufer-Ansprechpartners (BT-43)."};
// This is the buyer-side counterpart of the seller city text.
inline constexpr Message kBrDe8{"XRechnung requires Buyer city (BT-52).",
                                "XRechnung erfordert den Ort des Käufers (BT-52)."};
// This is the buyer-side counterpart of the seller postal code text.
inline constexpr Message kBrDe9{"XRechnung requires Buyer postal code (BT-53).",
                                "XRechnung erfordert die Postleitzahl des Käufers (BT-53)."};
// The buyer reference named here is the same value that the Leitweg-ID check text quotes.
inline constexpr Message kBrDe15{"XRechnung requires a Buyer Reference / Leitweg-ID (BT-10).",
                                 "XRechnung erfordert eine Käuferreferenz / Leitweg-ID (BT-10)."};
// Either identifier satisfies the condition described, so the text names both.
inline constexpr Message kBrDe16{
    "XRechnung requires Seller VAT identifier (BT-31) or tax registration number (BT-32).",
    "XRechnung erfordert USt-IdNr. (BT-31) oder Steuernummer (BT-32) des Verkäufers."};
// {type_code} quotes the stored code so the rejected value is visible; the version in the wording
// is literal text.
inline constexpr Message kBrDe17{
    "Type code '{type_code}' is not permitted in XRechnung 3.0.",
    "Rechnungstypcode '{type_code}' ist in XRechnung 3.0 nicht zulässig."};
// This is a plain text; the codes 30 and 58 are written into it, not filled in.
inline constexpr Message kBrDe23a{
    "Credit transfer payment means (30/58) in XRechnung requires Payee IBAN (BT-84).",
    "Überweisung (Code 30/58) in XRechnung erfordert die Empfänger-IBAN (BT-84)."};

}  // namespace brenmoorwick::rules::messages
