/*
 * Builds a complete standalone HTML page for one invoice or credit note as a single string.
 * render_html resolves the language and labels and runs validation once. It then appends the page
 * top to bottom: header with validity badge, seller and buyer boxes, line table, tax breakdown,
 * totals, payment block with optional QR code, and footers. The append_ helpers share a Page
 * bundle and write into the same string, often finishing tags the caller opened or leaving tags
 * for the caller to close, so their call order matters. Invoice texts pass through xml_escape,
 * while label texts and formatted amounts are appended as they come.
 */
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/html.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/validation.hpp"
#include "brenmoorwick/xml.hpp"
#include "html/labels.hpp"
#include "html/style.hpp"

namespace brenmoorwick {

namespace {

using html::Labels;

// Size argument handed to qr_to_svg for the payment QR code.
constexpr unsigned QR_PIXELS = 132;
// Shown in place of absent optional texts such as a missing IBAN, BIC, VAT identifier or due date.
constexpr std::string_view MISSING = "—";
// Separator between inline items in the header, the buyer box and the legal footer.
constexpr std::string_view DOT = " · ";

// An absent value becomes MISSING, but a present empty value stays empty, so that cell shows
// nothing rather than a dash.
std::string escaped_or_missing(const OptText& text) {
    return text ? xml_escape(*text) : std::string(MISSING);
}

// German gets format_amount_de; every other language falls back to the English format.
std::string amount_text(Decimal amount, Language language) {
    return language == Language::De ? format_amount_de(amount) : format_amount_en(amount);
}

// Everything one rendering needs besides the invoice.
struct Page {
    // All three are references, so a Page must not outlive the invoice or the labels it was built
    // from; render_html keeps both alive for the whole render.
    const Invoice& invoice;
    Language language;
    const Labels& labels;
    // Set once from is_credit_note and used to swap labels, drop the due date and replace bank
    // details with a refund reference.
    bool credit_note;

    // Every money cell of the page comes through here, so amounts carry the invoice's own currency
    // code.
    std::string money(Decimal amount) const {
        return html_money(amount, invoice.currency, language);
    }
};

// Only the counts differ. A valid report shows how many rules were checked, and an invalid one
// shows fatal plus error findings, so nothing else enters that number. Both branches leave the
// parenthesis open for the shared closing tail.
void append_badge(std::string& out, const Page& page, const ValidationReport& report) {
    if (report.valid) {
        out += "<span class=\"bw-badge ok\">";
        out += page.labels.badge_valid;
        out += " (" + std::to_string(report.rules_checked) + " ";
        out += page.labels.badge_valid_count;
    } else {
        out += "<span class=\"bw-badge err\">";
        out += page.labels.badge_invalid;
        out += " (" + std::to_string(report.fatal_count + report.error_count) + " ";
        out += page.labels.badge_invalid_count;
    }
    out += ")</span>";
}

// Writes nothing without preceding invoices; otherwise it lists each reference in invoice order,
// comma-separated. For example, three references give "A, B, C", each formatted by
// html_preceding_invoice_ref.
void append_reference_banner(std::string& out, const Page& page) {
    if (page.invoice.preceding_invoices.empty()) return;
    out += "<div class=\"bw-ref-banner\"><strong>";
    out += page.labels.reference_banner;
    out += " (BG-3):</strong> ";
    bool first = true;
    for (const PrecedingInvoice& reference : page.invoice.preceding_invoices) {
        if (!first) out += ", ";
        first = false;
        out += html_preceding_invoice_ref(reference, page.language);
    }
    out += "</div>";
}

// A delivery date hides the period.
void append_delivery(std::string& out, const Page& page) {
    const Invoice& invoice = page.invoice;
    if (invoice.delivery_date) {
        out += DOT;
        out += page.labels.delivery_date;
        out += ": <strong>" + xml_escape(*invoice.delivery_date) + "</strong>";
    } else if (invoice.period_start || invoice.period_end) {
        // Reached only without a delivery date. An open-ended period still prints with its missing
        // end blank, so a start alone gives "start – ".
        out += DOT;
        out += page.labels.period;
        out += ": <strong>" + xml_escape(invoice.period_start.value_or("")) + " – " +
               xml_escape(invoice.period_end.value_or("")) + "</strong>";
    }
}

// Header cells of right-aligned number columns, each following the cell before it.
void append_number_headers(std::string& out, std::initializer_list<std::string_view> labels) {
    // Each label first closes the previous cell, so the caller must open a th before the call and
    // close the last one after it.
    for (std::string_view label : labels) {
        out += "</th><th class=\"num\">";
        out += label;
    }
}

void append_line_rows(std::string& out, const Page& page) {
    // One table row per invoice line with five cells: id, name with optional description, quantity
    // with unit code, unit price, tax rate with category and line net amount.
    for (const InvoiceLine& line : page.invoice.lines) {
        out += "<tr><td>" + xml_escape(line.id) + "</td><td><strong>" + xml_escape(line.name) +
               "</strong>";
        if (line.description) {
            out += "<div class=\"bw-sub\">" + xml_escape(*line.description) + "</div>";
        }
        out += "</td><td class=\"num\">" + xml_escape(format_normalized(line.quantity)) + " " +
               xml_escape(line.unit_code);
        // The unit price carries no currency code, unlike the line amount in the last cell.
        out += "</td><td class=\"num\">" + amount_text(line.net_price, page.language);
        out += "</td><td class=\"num\">" + xml_escape(format_normalized(line.tax_rate)) + " % (" +
               xml_escape(line.tax_category) + ")";
        out += "</td><td class=\"num\"><strong>" + page.money(line.line_extension_amount) +
               "</strong></td></tr>";
    }
}

void append_tax_rows(std::string& out, const Page& page) {
    // One row per tax breakdown, in invoice order; an exemption reason, when present, follows the
    // category and rate after a dash.
    for (const TaxBreakdown& tax : page.invoice.tax_breakdowns) {
        out += "<tr><td>" + xml_escape(tax.category_code) + " (" +
               xml_escape(format_normalized(tax.rate_percent)) + " %)";
        if (tax.exemption_reason) out += " — " + xml_escape(*tax.exemption_reason);
        out += "</td><td class=\"num\">" + page.money(tax.taxable_amount) +
               "</td><td class=\"num\">" + page.money(tax.tax_amount) + "</td></tr>";
    }
}

// A total row; the sign goes in front of the formatted money unchanged, so a negative amount
// shows both signs.
void append_total_row(std::string& out, const Page& page, std::string_view label,
                      std::string_view term, std::string_view sign, Decimal amount) {
    out += "<div class=\"trow\"><span>";
    out += label;
    out += " (";
    out += term;
    out += ")</span><strong>";
    out += sign;
    out += page.money(amount) + "</strong></div>";
}

// Each row appears only for a non-zero amount. Allowances get a minus prefix and charges a plus,
// with the stored amounts printed as given.
void append_allowance_charge_rows(std::string& out, const Page& page) {
    const Totals& totals = page.invoice.totals;
    if (!totals.allowance_total_amount.is_zero()) {
        append_total_row(out, page, page.labels.allowances, "BT-107", "−",
                         totals.allowance_total_amount);
    }
    if (!totals.charge_total_amount.is_zero()) {
        append_total_row(out, page, page.labels.charges, "BT-108", "+", totals.charge_total_amount);
    }
}

// Zero amounts are left out here too. Prepaid gets a minus prefix; rounding gets none, so only its
// own formatting shows its direction.
void append_prepaid_rounding_rows(std::string& out, const Page& page) {
    const Totals& totals = page.invoice.totals;
    if (!totals.prepaid_amount.is_zero()) {
        append_total_row(out, page, page.labels.prepaid, "BT-113", "−", totals.prepaid_amount);
    }
    if (!totals.rounding_amount.is_zero()) {
        append_total_row(out, page, page.labels.rounding, "BT-114", "", totals.rounding_amount);
    }
}

void append_payment_details(std::string& out, const Page& page) {
    const Invoice& invoice = page.invoice;
    // A credit note shows only a refund reference, never IBAN or BIC.
    if (page.credit_note) {
        // A present payment identifier wins even when it is blank.
        const bool own = !invoice.payment_means.empty() && invoice.payment_means.front().payment_id;
        // Falls back to the document's own number when there is no payment means or the first one
        // has no identifier.
        const std::string& reference =
            own ? *invoice.payment_means.front().payment_id : invoice.invoice_number;
        out += "<div><strong>";
        out += page.labels.credit_reference;
        out += ":</strong> " + xml_escape(reference) + "</div>";
        return;
    }
    // Without payment means nothing is written, and with several, only the first is shown.
    if (invoice.payment_means.empty()) return;
    const PaymentMeans& means = invoice.payment_means.front();
    // A missing IBAN or BIC shows the MISSING dash. The payment reference defaults to the invoice
    // number, so it never shows a dash.
    out += "<div><strong>IBAN:</strong> " + escaped_or_missing(means.iban);
    out += "<br/><strong>BIC:</strong> " + escaped_or_missing(means.bic);
    out += "<br/><strong>";
    out += page.labels.payment_reference;
    out += ":</strong> " + xml_escape(means.payment_id.value_or(invoice.invoice_number)) + "</div>";
}

void append_qr_box(std::string& out, const Page& page) {
    // When epc_qr returns nothing, the box is left out and the payment block has only its text
    // column.
    const std::optional<QrCode> code = epc_qr(page.invoice);
    if (!code) return;
    out += "<div class=\"bw-qr\">";
    out += qr_to_svg(*code, QR_PIXELS);
    out += "<div class=\"bw-qr-cap\">EPC/SEPA GiroCode QR</div></div>";
}

void append_buyer_reference(std::string& out, const Page& page) {
    // Writes inside a span the caller opens and closes; credit notes stop after the buyer
    // reference, so only invoices show a due date.
    out += page.labels.buyer_reference;
    out += " (BT-10): <code>" + escaped_or_missing(page.invoice.buyer_reference) + "</code>";
    if (page.credit_note) return;
    out += DOT;
    out += page.labels.due_date;
    out += " (BT-9): " + escaped_or_missing(page.invoice.due_date);
}

void append_legal_footer(std::string& out, const Page& page) {
    // Joins registration id and legal form with DOT, skipping absent or blank ones. A lone legal
    // form appears without a separator, and with neither present the footer div is omitted.
    std::string kept;
    for (const OptText* text :
         {&page.invoice.seller.registration_id, &page.invoice.seller.legal_form}) {
        if (!*text || is_blank(**text)) continue;
        if (!kept.empty()) kept += DOT;
        kept += xml_escape(**text);
    }
    if (kept.empty()) return;
    out += "<div class=\"foot\" style=\"border-top:1px solid var(--line);padding-top:10px\"><span>";
    out += kept + "</span></div>";
}

// Name, street, postal code, city and country, each line as the page lays it out.
void append_party_address(std::string& out, const Party& party) {
    // Must follow a strong tag opened by the caller, which this closes after the name; the country
    // code's parenthesis stays open for the caller to close.
    out += xml_escape(party.name);
    out += "</strong><br/>\n      " + xml_escape(party.address.street);
    out += "<br/>\n      " + xml_escape(party.address.postal_code);
    out += " " + xml_escape(party.address.city);
    out += " (" + xml_escape(party.address.country_code);
}

}  // namespace

// The amount in the language's format, a space, then the escaped currency code.
std::string html_money(Decimal amount, std::string_view currency, Language language) {
    return amount_text(amount, language) + " " + xml_escape(currency);
}

// The dated label is looked up for the language on each call and placed between number and issue
// date. Without an issue date, only the bolded number is returned.
std::string html_preceding_invoice_ref(const PrecedingInvoice& reference, Language language) {
    std::string out = "<strong>" + xml_escape(reference.number) + "</strong>";
    if (reference.issue_date) {
        out += html::labels_for(language).dated;
        out += xml_escape(*reference.issue_date);
    }
    return out;
}

std::string render_html(const Invoice& invoice, std::string_view language_text) {
    const Language language = language_from_text(language_text);
    const Page page{invoice, language, html::labels_for(language), is_credit_note(invoice)};
    const Labels& l = page.labels;
    // Validation runs on every render and here serves only to fill the header badge.
    const ValidationReport report = validate_invoice(invoice);
    const std::string_view title = document_title(invoice, language);
    // Escaped once and reused in both the title element and the heading.
    const std::string number = xml_escape(invoice.invoice_number);

    std::string out;
    // An estimate to cut reallocations: 10 lines reserve 8192 + 4000 = 12192 bytes, and longer
    // output simply grows the string.
    out.reserve(8192 + invoice.lines.size() * 400);
    out += "<!DOCTYPE html>\n<html lang=\"";
    out += l.code;
    out +=
        "\">\n<head>\n<meta charset=\"utf-8\" />\n<meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\" />\n<title>";
    out += title;
    out += " " + number;
    out += "</title>\n<style>\n";
    out += html::style_sheet();
    out +=
        "</style>\n</head>\n<body>\n<div class=\"sheet\">\n  <div class=\"head\">\n    <div>\n"
        "      <h1>";
    out += title;
    out += " " + number;
    out += "</h1>\n      <div style=\"color:var(--muted);font-size:12px;margin-top:4px\">";
    out += l.profile;
    out += ": <code>" + xml_escape(profile_name(invoice.profile));
    out += "</code> · BT-3: <code>" + xml_escape(invoice.type_code);
    out += "</code> · ";
    // Credit notes label the same issue date as the document date.
    out += page.credit_note ? l.document_date : l.issue_date;
    out += ": <strong>" + xml_escape(invoice.issue_date);
    out += "</strong>";
    append_delivery(out, page);
    out += "</div>\n    </div>\n    <div>";
    append_badge(out, page, report);
    out += "</div>\n  </div>\n\n  ";
    append_reference_banner(out, page);

    out += "\n\n  <div class=\"grid2\">\n    <div class=\"box\">\n      <h3>";
    out += l.seller;
    out += " (BG-4)</h3>\n      <strong>";
    // Both party boxes rely on append_party_address closing the strong tag opened just before and
    // leaving the country parenthesis for the next line.
    append_party_address(out, invoice.seller);
    out += ")<br/>\n      <span style=\"color:var(--muted);font-size:12px\">USt-IdNr.: ";
    out += escaped_or_missing(invoice.seller.vat_id);
    out += " · StNr.: " + escaped_or_missing(invoice.seller.tax_number);
    out += "</span>\n    </div>\n    <div class=\"box\">\n      <h3>";
    out += l.buyer;
    out += " (BG-7)</h3>\n      <strong>";
    append_party_address(out, invoice.buyer);
    out += ")<br/>\n      <span style=\"color:var(--muted);font-size:12px\">";
    append_buyer_reference(out, page);

    out += "</span>\n    </div>\n  </div>\n\n  <table>\n    <thead>\n      <tr><th>#</th><th>";
    out += l.item;
    // Four numeric headers; their order must match the cells written by append_line_rows.
    append_number_headers(out, {l.quantity, l.unit_price, l.vat, l.net});
    out += "</th></tr>\n    </thead>\n    <tbody>";
    append_line_rows(out, page);

    out +=
        "</tbody>\n  </table>\n\n  <div class=\"grid2\" style=\"align-items:start\">\n"
        "    <div>\n      <table>\n        <thead><tr><th>";
    out += l.vat_category;
    out += " (BG-23)";
    // Two numeric headers, matching the taxable and tax cells of append_tax_rows.
    append_number_headers(out, {l.taxable, l.tax});
    out += "</th></tr></thead>\n        <tbody>";
    append_tax_rows(out, page);

    const Totals& totals = invoice.totals;
    out += "</tbody>\n      </table>\n    </div>\n    <div class=\"totals\">\n      ";
    // Allowance and charge rows precede the net total, and prepaid and rounding rows follow the
    // gross total, so the payable amount always closes the box.
    append_allowance_charge_rows(out, page);
    out += "\n      <div class=\"trow\"><span>";
    out += l.net_total;
    out += " (BT-109)</span><strong>" + page.money(totals.tax_exclusive_amount);
    out += "</strong></div>\n      <div class=\"trow\"><span>";
    out += l.vat_total;
    out += " (BT-110)</span><strong>" + page.money(totals.tax_total_amount);
    out += "</strong></div>\n      <div class=\"trow\"><span>";
    out += l.gross_total;
    out += " (BT-112)</span><strong>" + page.money(totals.tax_inclusive_amount);
    out += "</strong></div>\n      ";
    append_prepaid_rounding_rows(out, page);
    out += "\n      <div class=\"trow grand\"><span>";
    // Both document kinds show the same payable amount; only its label changes.
    out += page.credit_note ? l.refund_amount : l.amount_due;
    out += " (BT-115)</span><span>" + page.money(totals.payable_amount);

    out +=
        "</span></div>\n    </div>\n  </div>\n\n  <div class=\"pay\">\n    <div>\n"
        "      <div style=\"font-weight:700;margin-bottom:4px\">";
    out += page.credit_note ? l.refund_heading : l.payment_heading;
    out += "</div>\n      <div style=\"color:var(--muted);margin-bottom:6px\">";
    // The terms div is written even without terms and is then left empty.
    if (invoice.payment_terms) out += xml_escape(*invoice.payment_terms);
    out += "</div>\n      ";
    append_payment_details(out, page);
    out += "\n    </div>\n    ";
    append_qr_box(out, page);
    out += "\n  </div>\n\n  ";
    append_legal_footer(out, page);
    out +=
        "\n\n  <div class=\"foot\">\n    <span>Rendered 100% offline by Brenmoorwick 1.0 "
        "(EN 16931 / XRechnung 3.0 / ZUGFeRD 2.x)</span>\n    <span>BT-24: <code>";
    out += xml_escape(invoice.customization_id);
    out += "</code></span>\n  </div>\n</div>\n</body>\n</html>";
    return out;
}

}  // namespace brenmoorwick
