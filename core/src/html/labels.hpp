/*
 * Holds the fixed text pieces of the HTML page for one language, as string views into string
 * literals, so every label lives for the whole program. ENGLISH and GERMAN are the two complete
 * sets, and labels_for chooses between them by Language. Renderers read individual members by name
 * instead of hard-coding text, so a new label must be added to the struct and given a value in
 * both sets. A member left out of either designated initializer becomes an empty view without any
 * compile error. The initializers must also list members in declaration order.
 */
#pragma once

#include <string_view>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick::html {

// Every label of the page, one set per language.
struct Labels {
    std::string_view code;  // of the html element
    std::string_view profile;
    std::string_view issue_date;
    std::string_view document_date;
    std::string_view delivery_date;
    std::string_view period;
    std::string_view badge_valid;
    std::string_view badge_valid_count;
    std::string_view badge_invalid;
    std::string_view badge_invalid_count;
    std::string_view reference_banner;
    // The surrounding spaces are part of the label, so it can be placed directly between two other
    // pieces of text.
    std::string_view dated;
    std::string_view seller;
    std::string_view buyer;
    std::string_view buyer_reference;
    std::string_view due_date;
    std::string_view item;
    std::string_view quantity;
    std::string_view unit_price;
    std::string_view vat;
    std::string_view net;
    std::string_view vat_category;
    std::string_view taxable;
    std::string_view tax;
    std::string_view allowances;
    std::string_view charges;
    std::string_view net_total;
    std::string_view vat_total;
    std::string_view gross_total;
    std::string_view prepaid;
    std::string_view rounding;
    std::string_view amount_due;
    std::string_view refund_amount;
    std::string_view payment_heading;
    std::string_view refund_heading;
    std::string_view payment_reference;
    std::string_view credit_reference;
};

// Each member in this list should have a counterpart in GERMAN; one missing there would render as
// empty text.
inline constexpr Labels ENGLISH{
    .code = "en",
    .profile = "Profile",
    .issue_date = "Issue Date",
    .document_date = "Document Date",
    .delivery_date = "Delivery Date (BT-72)",
    .period = "Period (BG-14)",
    .badge_valid = "EN 16931 VALID",
    .badge_valid_count = "rules verified",
    .badge_invalid = "VALIDATION ERRORS",
    .badge_invalid_count = "issues",
    .reference_banner = "Reference to Preceding Invoice",
    .dated = " dated ",
    .seller = "Seller",
    .buyer = "Recipient / Buyer",
    .buyer_reference = "Buyer Ref / Leitweg-ID",
    .due_date = "Due Date",
    .item = "Item / Service",
    .quantity = "Qty",
    .unit_price = "Unit Price",
    .vat = "VAT",
    .net = "Net",
    .vat_category = "VAT Category",
    .taxable = "Taxable",
    .tax = "Tax",
    .allowances = "Allowances",
    .charges = "Charges",
    .net_total = "Net Total",
    .vat_total = "Total VAT",
    .gross_total = "Gross Total",
    .prepaid = "Prepaid",
    .rounding = "Rounding",
    .amount_due = "Amount Due",
    .refund_amount = "Credit / Refund Amount",
    .payment_heading = "Payment Details (BG-16)",
    .refund_heading = "Refund / Credit Notice",
    .payment_reference = "Payment Ref",
    .credit_reference = "Credit Reference",
};

// Language-specific punctuation and parenthesized references are kept inside the strings
// themselves, so callers add none.
inline constexpr Labels GERMAN{
    .code = "de",
    .profile = "Profil",
    .issue_date = "Datum",
    .document_date = "Belegdatum",
    .delivery_date = "Leistungsdatum (BT-72)",
    .period = "Zeitraum (BG-14)",
    .badge_valid = "EN 16931 KONFORM",
    .badge_valid_count = "Regeln geprüft",
    .badge_invalid = "VALIDIERUNGSFEHLER",
    .badge_invalid_count = "Fehler",
    .reference_banner = "Bezug zu Ursprungsrechnung",
    .dated = " vom ",
    .seller = "Verkäufer",
    .buyer = "Empfänger / Käufer",
    .buyer_reference = "Käuferreferenz / Leitweg-ID",
    .due_date = "Fälligkeit",
    .item = "Leistung / Artikel",
    .quantity = "Menge",
    .unit_price = "Einzelpreis",
    .vat = "USt.",
    .net = "Netto",
    .vat_category = "Steuerkategorie",
    .taxable = "Nettobasis",
    .tax = "Steuer",
    .allowances = "Nachlässe",
    .charges = "Zuschläge",
    .net_total = "Summe Netto",
    .vat_total = "Summe USt.",
    .gross_total = "Gesamt Brutto",
    .prepaid = "Bereits gezahlt",
    .rounding = "Rundung",
    .amount_due = "Zahlbetrag",
    .refund_amount = "Erstattungsbetrag",
    .payment_heading = "Zahlungsdetails (BG-16)",
    .refund_heading = "Erstattungshinweis (Rechnungskorrektur)",
    .payment_reference = "Verwendungszweck",
    .credit_reference = "Belegreferenz",
};

// Only Language::De picks German; every other value falls back to English. The returned reference
// is to a constexpr object, so it stays valid for the whole program.
inline const Labels& labels_for(Language language) {
    return language == Language::De ? GERMAN : ENGLISH;
}

}  // namespace brenmoorwick::html
