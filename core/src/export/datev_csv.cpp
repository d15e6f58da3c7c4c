/*
 * Writes an invoice as semicolon-separated CSV with CRLF line ends: the fixed header, then one
 * booking row per tax breakdown, or one row from the totals when there are none. Values shared by
 * every row are escaped once up front, and free text passes through csv_field. Amounts come from
 * amount_text as unsigned German numbers, with the sign moved to the S/H column. The booking key
 * is looked up from each breakdown's category code and normalized rate.
 */
#include <array>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/export.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

constexpr std::string_view HEADER =
    "Umsatz (ohne Soll/Haben-Kz);Soll/Haben-Kennzeichen;WKZ Umsatz;Belegdatum;Belegfeld 1;"
    "Buchungstext;BU-Schl\xC3\xBCssel;Steuersatz;Steuerkategorie;Netto;Steuer;Gegenpartei;"
    "USt-IdNr;Leitweg-ID;IBAN\r\n";

// Each Row needs one cell per HEADER column name, in the same order.
constexpr std::size_t COLUMNS = 15;
using Row = std::array<std::string, COLUMNS>;

struct BuKey {
    std::string_view category;
    std::string_view rate;  // empty: any rate
    std::string_view key;
};

// Compared exactly on the stored category code and the normalized rate text; the first match wins.
constexpr std::array<BuKey, 4> BU_KEYS{{
    {"S", "19", "3"},
    {"S", "7", "2"},
    {"AE", "", "94"},
    {"K", "", "10"},
}};

// No match leaves the key column empty: category S at rate 19 gives 3, but S at 16 gives nothing.
std::string_view bu_key(std::string_view category, std::string_view rate) {
    for (const BuKey& row : BU_KEYS) {
        if (row.category == category && (row.rate.empty() || row.rate == rate)) return row.key;
    }
    return {};
}

// The German amount without its thousands points and without a sign; the sign is in S/H.
std::string amount_text(Decimal value) {
    // Subtraction from zero saturates, so MIN_COUNT becomes the maximum instead of overflowing.
    Decimal magnitude = value.is_negative() ? Decimal::zero() - value : value;
    std::string text = format_amount_de(magnitude);
    // -1234.5 gives 1.234,50 from format_amount_de and 1234,50 here.
    std::erase(text, '.');
    return text;
}

std::string_view debit_credit(Decimal value, bool credit) {
    // On an invoice a non-negative amount is S and a negative one is H; a credit note swaps both.
    return credit != value.is_negative() ? "H" : "S";
}

// DDMM of a YYYYMMDD date, or "0101" when the date has too few digits.
std::string belegdatum(std::string_view issue_date) {
    std::string digits = digits_only(issue_date);
    // Only digits count, so date separators are skipped; the day comes from digits seven and eight
    // and the month from five and six.
    if (digits.size() < 8) return "0101";
    return digits.substr(6, 2) + digits.substr(4, 2);
}

std::string_view opt_text(const OptText& text) {
    return text ? std::string_view(*text) : std::string_view();
}

// Cells are joined as they are, so each must already be escaped by csv_field or need no escaping.
void append_row(std::string& out, const Row& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i != 0) out += ';';
        out += row[i];
    }
    out += "\r\n";
}

}  // namespace

std::string csv_field(std::string_view text) {
    std::string field(text);
    for (char& c : field) {
        // Line breaks become spaces, so a field never splits a row.
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::string_view rest = trim_start(field);
    // A first non-blank character that could start a spreadsheet formula gets an apostrophe in
    // front of any leading blanks: =1+1 becomes '=1+1.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-' || rest.front() == '=' ||
                          rest.front() == '@')) {
        field.insert(field.begin(), '\'');
    }
    // The apostrophe also forces quoting, so =SUM ends as "'=SUM"; inner quotes are doubled, so
    // a"b becomes "a""b".
    bool needs_quotes = field.find_first_of(";\"") != std::string::npos ||
                        (!field.empty() && field.front() == '\'');
    if (!needs_quotes) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string export_datev_csv(const Invoice& invoice) {
    const bool credit = is_credit_note(invoice);
    const std::string_view prefix = credit ? "Rechnungskorrektur" : "Rechnung";
    const std::string date = belegdatum(invoice.issue_date);
    const std::string vat_id =
        csv_field(invoice.seller.vat_id ? *invoice.seller.vat_id : opt_text(invoice.buyer.vat_id));
    const std::string leitweg_id = csv_field(opt_text(invoice.buyer_reference));
    const std::string iban =
        csv_field(invoice.payment_means.empty() ? std::string_view()
                                                : opt_text(invoice.payment_means.front().iban));
    const std::string currency = csv_field(invoice.currency);
    const std::string number = csv_field(invoice.invoice_number);
    const std::string seller = csv_field(invoice.seller.name);

    std::string out(HEADER);
    for (const TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        Decimal sum = round2(breakdown.taxable_amount + breakdown.tax_amount);
        // Normalized text such as 19 or 7.5 is what BU_KEYS compares, so a rate of 19.00 still
        // matches.
        std::string rate = format_normalized(breakdown.rate_percent);
        std::string text = std::string(prefix) + " " + invoice.seller.name + " (" +
                           breakdown.category_code + " " + rate + "%)";
        // bu_key gets the raw category code; amounts hold only digits and a comma and need no
        // escaping.
        append_row(out, {amount_text(sum), std::string(debit_credit(sum, credit)), currency, date,
                         number, csv_field(text),
                         std::string(bu_key(breakdown.category_code, rate)), csv_field(rate),
                         csv_field(breakdown.category_code), amount_text(breakdown.taxable_amount),
                         amount_text(breakdown.tax_amount), seller, vat_id, leitweg_id, iban});
    }
    // Without breakdowns, the totals give a single row with rate 0 and an empty key and category.
    if (invoice.tax_breakdowns.empty()) {
        const Totals& totals = invoice.totals;
        std::string text =
            std::string(prefix) + " " + invoice.invoice_number + " - " + invoice.seller.name;
        append_row(out,
                   {amount_text(totals.tax_inclusive_amount),
                    std::string(debit_credit(totals.tax_inclusive_amount, credit)), currency, date,
                    number, csv_field(text), "", "0", "", amount_text(totals.tax_exclusive_amount),
                    amount_text(totals.tax_total_amount), seller, vat_id, leitweg_id, iban});
    }
    return out;
}

}  // namespace brenmoorwick
