/*
 * Builds the content stream of the single invoice page as one string of PDF drawing operators.
 * page_content makes a Page holding the invoice, the language, the credit-note flag and the output
 * buffer, then calls its members in a fixed order, each appending its operators to `out`. Most
 * blocks stand at fixed coordinates. Only the banner, the line table and the two lower sections
 * depend on each other: the banner gives the table top, the table gives the y where it ended, and
 * that y, clamped, is the shared top of the VAT breakdown and the totals box. A credit note
 * changes labels, the header colour and swaps the payment block for the refund block.
 */
#include <algorithm>
#include <string>

#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/version.hpp"
#include "pdfa3/page_qr.hpp"

// The page is drawn top-down: header band, seller, information box, recipient, the optional
// preceding-invoice banner, the line table, VAT breakdown beside the totals box, the payment or
// refund block, legal line and footer.
namespace brenmoorwick {
namespace {

// A text in both page languages.
struct Label {
    std::string_view en;
    std::string_view de;
    // Only German selects the German text; every other language gets the English one.
    std::string_view in(Language language) const { return language == Language::De ? de : en; }
};

// Left-aligned texts start 6 points inside the bands and boxes, which begin at x 36.
constexpr double LEFT_TEXT = 42;
// Lines past this count are not drawn; line_table writes a notice with the number left out
// instead.
constexpr std::size_t MAX_TABLE_ROWS = 10;
// Breakdowns past this count are not drawn, no notice is written, and their exemption reasons are
// not collected.
constexpr std::size_t MAX_TAX_ROWS = 4;
// Vertical distance between the baselines of two table rows.
constexpr double ROW_STEP = 18;
// The line table's first two columns; a position number ends at least the gap left of the item
// text, so that the two never touch. A number too wide at the row's size is drawn smaller rather
// than cut, so that numbers differing only in their last digits stay apart; only one too wide
// even at the smallest size is cut.
constexpr double POSITION_X = 42;
// With these values a position number gets 68 - 2 - 42 = 24 points; the sizes are tried largest
// first.
constexpr double ITEM_X = 68;
constexpr double COLUMN_GAP = 2;
constexpr double POSITION_SIZES[] = {8.5, 8.0, 7.5, 7.0, 6.5, 6.0};

constexpr PdfColour WHITE{1.00, 1.00, 1.00};
constexpr PdfColour HEADING{0.08, 0.14, 0.26};

// One element of a band, box or rule operator: the value with one decimal and a space after it.
void append_coord(std::string& out, double value) {
    // For example 547 gives "547.0 ", so several calls in a row build an operand list.
    append_fixed(out, value, 1);
    out.push_back(' ');
}

// Only an absent value becomes "-"; a present but empty text stays empty.
std::string or_dash(const OptText& text) {
    return text ? *text : std::string("-");
}

// An empty list gives an empty string, and the separator only stands between two parts.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string locality(const Address& address) {
    // For example postal code 12345, city X and country DE give "12345 X (DE)".
    return address.postal_code + " " + address.city + " (" + address.country_code + ")";
}

std::string amount(Decimal value, Language language) {
    // The bare number in the page language; money() adds the currency code.
    return language == Language::De ? format_amount_de(value) : format_amount_en(value);
}

// Holds everything the drawing members share; `invoice` is a reference, so the invoice must
// outlive the Page, and the field order is the order of the brace list in page_content.
struct Page {
    const Invoice& invoice;
    Language language;
    bool credit_note;
    std::string out;

    std::string_view pick(Label label) const { return label.in(language); }
    // The amount in the page language followed by a space and the invoice currency code.
    std::string money(Decimal value) const { return pdf_money(value, invoice, language); }

    void header();
    void seller();
    void information_box();
    void recipient();
    // The table top.
    double preceding_banner();
    // The y where the next row would stand.
    double line_table(double top);
    void vat_breakdown(double section);
    void totals_box(double section);
    void refund_block();
    void payment_block();
    void bottom();
};

void Page::header() {
    // The band covers x 36 to 559 and y 758 to 812; only its fill colour tells a credit note
    // apart, and the title and profile line are drawn inside it.
    out += credit_note ? "0.11 0.24 0.42 rg 36 758 523 54 re f\n"
                       : "0.06 0.20 0.44 rg 36 758 523 54 re f\n";
    std::string title(document_title(invoice, language));
    title += ' ';
    title += invoice.invoice_number;
    pdf_text(out, "F2", 17.5, 48, 787, WHITE, title);
    std::string profile_line = "EN 16931 / ";
    profile_line += profile_name(invoice.profile);
    // The separators are UTF-8 bytes; pdf_text turns them into WinAnsi bytes when the string is
    // written.
    profile_line += " \xC2\xB7 BT-3: ";
    profile_line += invoice.type_code;
    profile_line += " \xC2\xB7 ZUGFeRD 2.x / Factur-X PDF/A-3b \xC2\xB7 Brenmoorwick 1.0";
    pdf_text(out, "F1", 8.8, 48, 769, {0.84, 0.90, 0.98}, profile_line);
}

void Page::seller() {
    const Party& party = invoice.seller;
    constexpr PdfColour address_colour{0.25, 0.30, 0.38};
    pdf_text(out, "F2", 10.5, LEFT_TEXT, 738, {0.07, 0.11, 0.18}, party.name);
    // Without a street the locality takes the street's place at 725, so no empty row is left; the
    // tax and contact lines follow from y.
    double y = 725;
    if (!party.address.street.empty()) {
        pdf_text(out, "F1", 9.0, LEFT_TEXT, y, address_colour, party.address.street);
        y = 713;
    }
    pdf_text(out, "F1", 9.0, LEFT_TEXT, y, address_colour, locality(party.address));

    std::vector<std::string> tax_ids;
    if (party.vat_id)
        tax_ids.push_back(std::string(pick({"VAT ID", "USt-IdNr."})) + ": " + *party.vat_id);
    if (party.tax_number) {
        tax_ids.push_back(std::string(pick({"Tax No.", "StNr."})) + ": " + *party.tax_number);
    }
    // The tax line stands 12 below the last address line, and the contact line drops a further
    // 11.5 only when a tax line was drawn.
    double next = y - 12;
    if (!tax_ids.empty()) {
        pdf_text(out, "F1", 8.2, LEFT_TEXT, next, {0.32, 0.38, 0.46}, join(tax_ids, "  |  "));
        next -= 11.5;
    }
    if (party.contact) {
        std::vector<std::string> reach;
        if (party.contact->phone) reach.push_back(*party.contact->phone);
        if (party.contact->email) reach.push_back(*party.contact->email);
        // A contact with neither phone nor email draws nothing.
        if (!reach.empty()) {
            pdf_text(out, "F1", 8.0, LEFT_TEXT, next, {0.40, 0.45, 0.54},
                     join(reach, " \xC2\xB7 "));
        }
    }
}

void Page::information_box() {
    // The box spans x 334 to 559 and y 654 to 748; its five rows stand 15 points apart from 733
    // down to 673.
    out += "0.96 0.97 0.99 rg 334 654 225 94 re f 0.82 0.86 0.92 RG 0.6 w 334 654 225 94 re S\n";
    constexpr PdfColour colour{0.10, 0.15, 0.25};
    // Each row draws a bold label at x 344 and its value at x 452 in the given size, both in one
    // colour.
    auto row = [&](double y, std::string_view label, double value_size, std::string_view value) {
        pdf_text(out, "F2", 8.6, 344, y, colour, label);
        pdf_text(out, "F1", value_size, 452, y, colour, value);
    };

    row(733,
        credit_note ? pick({"Document Date:", "Belegdatum (BT-2):"})
                    : pick({"Issue Date:", "Rechnungsdatum:"}),
        8.6, invoice.issue_date);

    // A delivery date wins; with neither a date nor any period bound the row points to the issue
    // date; otherwise the period is shown with a missing bound left empty, so a start alone gives
    // "start - ".
    const bool no_period = !invoice.period_start && !invoice.period_end;
    if (invoice.delivery_date || no_period) {
        row(718, pick({"Delivery Date:", "Leistungsdatum:"}), 8.4,
            invoice.delivery_date ? *invoice.delivery_date
                                  : std::string(pick({"= Issue Date", "= Belegdatum"})));
    } else {
        row(718, pick({"Billing Period:", "Leistungszeitraum:"}), 8.4,
            invoice.period_start.value_or("") + " - " + invoice.period_end.value_or(""));
    }

    if (credit_note) {
        // Only the first preceding invoice's number appears here; the banner lists all of them.
        row(703, pick({"Preceding Inv.:", "Bezugsrechnung:"}), 8.6,
            invoice.preceding_invoices.empty() ? std::string("-")
                                               : invoice.preceding_invoices.front().number);
    } else {
        row(703, pick({"Due Date (BT-9):", "F\xC3\xA4llig am (BT-9):"}), 8.6,
            or_dash(invoice.due_date));
    }

    row(688, pick({"Buyer Ref:", "K\xC3\xA4uferref./Leitweg:"}), 8.2,
        truncate_chars(or_dash(invoice.buyer_reference), 22));

    std::string currency_profile = invoice.currency;
    currency_profile += " / ";
    currency_profile += profile_name(invoice.profile);
    row(673, pick({"Currency / Profile:", "W\xC3\xA4hrung / Profil:"}), 8.2, currency_profile);
}

void Page::recipient() {
    const Party& party = invoice.buyer;
    constexpr PdfColour address_colour{0.20, 0.25, 0.33};
    pdf_text(out, "F2", 8.5, LEFT_TEXT, 662, {0.35, 0.42, 0.52},
             credit_note
                 ? pick({"CREDIT NOTE RECIPIENT", "EMPF\xC3\x84NGER DER RECHNUNGSKORREKTUR"})
                 : pick({"BILL TO", "RECHNUNGSEMPF\xC3\x84NGER"}));
    pdf_text(out, "F2", 10.5, LEFT_TEXT, 647, {0.07, 0.11, 0.18}, party.name);
    // The positions are fixed: the street line is drawn even when empty, and the VAT ID line at
    // 608 is only added when present.
    pdf_text(out, "F1", 9.0, LEFT_TEXT, 634, address_colour, party.address.street);
    pdf_text(out, "F1", 9.0, LEFT_TEXT, 621, address_colour, locality(party.address));
    if (party.vat_id) {
        pdf_text(
            out, "F1", 8.2, LEFT_TEXT, 608, {0.35, 0.40, 0.48},
            std::string(pick({"Buyer VAT ID", "K\xC3\xA4ufer-USt-IdNr."})) + ": " + *party.vat_id);
    }
}

double Page::preceding_banner() {
    // Without preceding invoices there is no banner and the table starts at 590; with one, the
    // banner fills y 572 to 591 and the table starts at 564.
    if (invoice.preceding_invoices.empty()) return 590;
    std::vector<std::string> refs;
    for (const PrecedingInvoice& preceding : invoice.preceding_invoices) {
        refs.push_back(pdf_preceding_invoice_ref(preceding, language));
    }
    std::string text(
        pick({"Reference to Preceding Invoice (BG-3): ", "Bezug zu Ursprungsrechnung (BG-3): "}));
    text += join(refs, ", ");
    out += "0.94 0.96 1.00 rg 36 572 523 19 re f 0.65 0.76 0.92 RG 0.6 w 36 572 523 19 re S\n";
    // All references joined in one line and cut to 92 characters, so a long list ends in "."
    // instead of running past the banner.
    pdf_text(out, "F2", 8.8, 44, 578.5, {0.08, 0.20, 0.42}, truncate_chars(text, 92));
    return 564;
}

double Page::line_table(double top) {
    // The heading band fills from top - 21 to top; headings stand at top - 13.5 and the first row
    // at top - 34.
    out += "0.91 0.94 0.98 rg 36 ";
    append_coord(out, top - 21);
    out += "523 21 re f\n";

    const double head_y = top - 13.5;
    constexpr PdfColour head_colour{0.08, 0.14, 0.26};
    pdf_text(out, "F2", 8.8, 42, head_y, head_colour, pick({"#", "Pos"}));
    pdf_text(out, "F2", 8.8, 68, head_y, head_colour, pick({"Description", "Bezeichnung"}));
    // Numeric columns are right-aligned at x 354, 426, 482 and 554, so their headings use the same
    // right edges.
    pdf_text_right(out, "F2", 8.8, 354, head_y, head_colour, pick({"Qty", "Menge"}));
    pdf_text_right(out, "F2", 8.8, 426, head_y, head_colour, pick({"Unit Price", "Einzelpreis"}));
    pdf_text_right(out, "F2", 8.8, 482, head_y, head_colour, pick({"VAT", "USt."}));
    pdf_text_right(out, "F2", 8.8, 554, head_y, head_colour, pick({"Net Total", "Netto"}));

    constexpr PdfColour cell{0.12, 0.16, 0.22};
    double y = top - 34;
    // For example top 590 and ten or more lines put the rows at 556 down to 394 and return 376.
    const std::size_t shown = std::min(invoice.lines.size(), MAX_TABLE_ROWS);
    for (std::size_t i = 0; i < shown; ++i) {
        const InvoiceLine& line = invoice.lines[i];
        // The id is first cut to 6 characters, then fitted into the position column.
        const SizedText id = fit_width(truncate_chars(line.id, 6), "F1", POSITION_SIZES,
                                       ITEM_X - COLUMN_GAP - POSITION_X);
        pdf_text(out, "F1", id.size, POSITION_X, y, cell, id.text);
        pdf_text(out, "F1", 8.5, ITEM_X, y, cell, truncate_chars(line.name, 56));
        pdf_text_right(out, "F1", 8.5, 354, y, cell,
                       format_normalized(line.quantity) + " " + line.unit_code);
        pdf_text_right(out, "F1", 8.5, 426, y, cell, amount(line.net_price, language));
        pdf_text_right(out, "F1", 8.5, 482, y, cell,
                       format_normalized(line.tax_rate) + "% (" + line.tax_category + ")");
        pdf_text_right(out, "F1", 8.5, 554, y, cell, amount(line.line_extension_amount, language));
        // A thin rule 5.5 points below each baseline from x 36 to 559 separates the rows.
        out += "0.88 0.90 0.94 RG 0.45 w 36 ";
        append_coord(out, y - 5.5);
        out += "m 559 ";
        append_coord(out, y - 5.5);
        out += "l S\n";
        y -= ROW_STEP;
    }
    if (invoice.lines.size() > MAX_TABLE_ROWS) {
        // For example 13 lines give "... (+3" followed by the notice text; the notice takes the
        // next row's y and 16 points.
        std::string notice = "... (+" + std::to_string(invoice.lines.size() - MAX_TABLE_ROWS);
        notice += pick({" additional line items included in embedded factur-x.xml)",
                        " weitere Positionen vollst\xC3\xA4ndig im eingebetteten factur-x.xml "
                        "enthalten)"});
        pdf_text(out, "F1", 8.0, 68, y, {0.38, 0.44, 0.52}, notice);
        y -= 16;
    }
    return y;
}

void Page::vat_breakdown(double section) {
    // Heading at section - 10, header band from section - 29 to section - 14 over x 36 to 310,
    // rows from section - 41 stepping 13.
    pdf_text(out, "F2", 8.6, LEFT_TEXT, section - 10, HEADING,
             pick({"VAT Breakdown (BG-23)", "Steueraufschl\xC3\xBCsselung (BG-23)"}));
    out += "0.93 0.95 0.98 rg 36 ";
    append_coord(out, section - 29);
    out += "274 15 re f\n";

    const double head_y = section - 24.5;
    constexpr PdfColour head_colour{0.20, 0.25, 0.34};
    pdf_text(out, "F2", 7.8, LEFT_TEXT, head_y, head_colour,
             pick({"Category / Rate", "Kategorie / Satz"}));
    pdf_text_right(out, "F2", 7.8, 224, head_y, head_colour, pick({"Taxable", "Nettobasis"}));
    pdf_text_right(out, "F2", 7.8, 304, head_y, head_colour, pick({"VAT", "USt."}));

    constexpr PdfColour cell{0.14, 0.18, 0.26};
    std::vector<std::string> reasons;
    double y = section - 41;
    const std::size_t shown = std::min(invoice.tax_breakdowns.size(), MAX_TAX_ROWS);
    for (std::size_t i = 0; i < shown; ++i) {
        const TaxBreakdown& breakdown = invoice.tax_breakdowns[i];
        pdf_text(
            out, "F1", 8.0, LEFT_TEXT, y, cell,
            breakdown.category_code + " (" + format_normalized(breakdown.rate_percent) + " %)");
        pdf_text_right(out, "F1", 8.0, 224, y, cell, money(breakdown.taxable_amount));
        pdf_text_right(out, "F1", 8.0, 304, y, cell, money(breakdown.tax_amount));
        const OptText& reason = breakdown.exemption_reason;
        // Reasons are kept once per exact text, in first-seen order; absent and blank ones are
        // skipped.
        if (reason && !is_blank(*reason) &&
            std::find(reasons.begin(), reasons.end(), *reason) == reasons.end()) {
            reasons.push_back(*reason);
        }
        y -= 13;
    }
    if (reasons.empty()) return;
    std::string note(pick({"Tax Note: ", "Steuerhinweis: "}));
    note += join(reasons, " \xC2\xB7 ");
    y -= 4;
    // The joined note is wrapped at 54 characters into at most three lines, the last one marked as
    // continued when text is dropped.
    for (const std::string& line : wrap_text_shown(note, 54, 3)) {
        pdf_text(out, "F2", 7.8, LEFT_TEXT, y, {0.12, 0.24, 0.44}, line);
        y -= 10.5;
    }
}

void Page::totals_box(double section) {
    struct Row {
        std::string_view label;
        Decimal value;
    };
    const Totals& totals = invoice.totals;
    std::vector<Row> rows;
    // The line subtotal is only listed when allowances or charges make it differ from the net
    // total.
    const bool allowances = !totals.allowance_total_amount.is_zero();
    const bool charges = !totals.charge_total_amount.is_zero();
    if (allowances || charges) {
        rows.push_back({pick({"Lines Net (BT-106):", "Positionssumme (BT-106):"}),
                        totals.line_extension_amount});
    }
    if (allowances) {
        rows.push_back({pick({"- Allowances (BT-107):", "- Nachl\xC3\xA4sse (BT-107):"}),
                        totals.allowance_total_amount});
    }
    if (charges) {
        rows.push_back({pick({"+ Charges (BT-108):", "+ Zuschl\xC3\xA4ge (BT-108):"}),
                        totals.charge_total_amount});
    }
    rows.push_back({pick({"Net Total excl. VAT (BT-109):", "Netto-Gesamtbetrag (BT-109):"}),
                    totals.tax_exclusive_amount});
    rows.push_back({pick({"Total VAT Amount (BT-110):", "Umsatzsteuer gesamt (BT-110):"}),
                    totals.tax_total_amount});
    rows.push_back({pick({"Gross Total incl. VAT (BT-112):", "Brutto-Gesamtbetrag (BT-112):"}),
                    totals.tax_inclusive_amount});
    if (!totals.prepaid_amount.is_zero()) {
        rows.push_back({pick({"- Prepaid Amount (BT-113):", "- Bereits gezahlt (BT-113):"}),
                        totals.prepaid_amount});
    }
    if (!totals.rounding_amount.is_zero()) {
        rows.push_back({pick({"Rounding (BT-114):", "Rundung (BT-114):"}), totals.rounding_amount});
    }

    // 15 points per row plus 36 for padding and the payable line; for example three rows give 81,
    // so the box spans section - 81 to section.
    const double height = 15 * static_cast<double>(rows.size()) + 36;
    std::string box = "322 ";
    append_coord(box, section - height);
    box += "237 ";
    append_fixed(box, height, 1);
    // The same rectangle is filled, then stroked with a border.
    out += "0.97 0.98 1.00 rg " + box + " re f 0.78 0.84 0.92 RG 0.7 w " + box + " re S\n";

    // For example section 352 and three rows put rows at 336, 321 and 306; y ends at 291, the rule
    // at 297 and the payable line at 283, above the box bottom at 271.
    double y = section - 16;
    for (const Row& row : rows) {
        pdf_text(out, "F1", 8.6, 332, y, {0.20, 0.25, 0.33}, row.label);
        pdf_text_right(out, "F1", 8.6, 550, y, {0.10, 0.15, 0.22}, money(row.value));
        y -= 15;
    }
    out += "0.06 0.20 0.44 RG 1.0 w 332 ";
    append_coord(out, y + 6);
    out += "m 550 ";
    append_coord(out, y + 6);
    out += "l S\n";

    constexpr PdfColour due{0.06, 0.20, 0.44};
    pdf_text(out, "F2", 10.2, 332, y - 8, due,
             credit_note ? pick({"Credit / Refund (BT-115):", "Erstattungsbetrag (BT-115):"})
                         : pick({"Amount Due (BT-115):", "Zahlbetrag (BT-115):"}));
    pdf_text_right(out, "F2", 10.2, 550, y - 8, due, money(totals.payable_amount));
}

void Page::refund_block() {
    // The heading stands at 156, just below the separator rule at 168 that page_content draws.
    pdf_text(out, "F2", 9.2, LEFT_TEXT, 156, HEADING,
             pick({"REFUND / CREDIT NOTICE", "ERSTATTUNGSHINWEIS (RECHNUNGSKORREKTUR)"}));
    // The invoice's payment terms, when present, replace the default refund text; either is
    // wrapped at 88 characters into at most three lines from 140.
    const std::string text =
        invoice.payment_terms
            ? *invoice.payment_terms
            : std::string(pick({"This credit amount will be refunded or offset against open "
                                "balances. No payment is due from the recipient.",
                                "Der Erstattungsbetrag wird Ihrem Kundenkonto gutgeschrieben "
                                "bzw. erstattet. Es ist keine Zahlung Ihrerseits erforderlich."}));
    double y = 140;
    for (const std::string& line : wrap_text_shown(text, 88, 3)) {
        pdf_text(out, "F1", 8.6, LEFT_TEXT, y, {0.18, 0.23, 0.30}, line);
        y -= 12.5;
    }
    if (invoice.payment_means.empty()) return;
    // Only the first payment means is shown; the reference is its payment id, or else the invoice
    // number.
    const PaymentMeans& means = invoice.payment_means.front();
    std::string reference(pick({"Credit Reference", "Belegreferenz"}));
    reference += ": ";
    reference += means.payment_id ? *means.payment_id : invoice.invoice_number;
    if (means.information && !means.information->empty()) {
        reference += " \xC2\xB7 ";
        reference += *means.information;
    }
    pdf_text(out, "F1", 8.5, LEFT_TEXT, y - 2, {0.28, 0.34, 0.42}, reference);
}

void Page::payment_block() {
    pdf_text(out, "F2", 9.2, LEFT_TEXT, 156, HEADING,
             pick({"PAYMENT INSTRUCTIONS (SEPA)", "ZAHLUNGSINFORMATIONEN (SEPA)"}));
    // Terms take at most two lines of 72 characters; each detail line below only moves y when it
    // is drawn.
    double y = 141;
    if (invoice.payment_terms) {
        for (const std::string& line : wrap_text_shown(*invoice.payment_terms, 72, 2)) {
            pdf_text(out, "F1", 8.5, LEFT_TEXT, y, {0.20, 0.25, 0.33}, line);
            y -= 12;
        }
    }
    if (!invoice.payment_means.empty()) {
        const PaymentMeans& means = invoice.payment_means.front();
        constexpr PdfColour strong{0.10, 0.15, 0.22};
        if (means.iban) {
            pdf_text(out, "F1", 8.8, LEFT_TEXT, y - 2, strong,
                     "IBAN: " + *means.iban + "   BIC: " + or_dash(means.bic));
            y -= 13.5;
        }
        if (means.account_name) {
            pdf_text(
                out, "F1", 8.5, LEFT_TEXT, y - 2, {0.22, 0.27, 0.34},
                std::string(pick({"Account Holder", "Kontoinhaber"})) + ": " + *means.account_name);
            y -= 13;
        }
        if (means.payment_id) {
            pdf_text(
                out, "F1", 8.8, LEFT_TEXT, y - 2, strong,
                std::string(pick({"Payment Ref", "Verwendungszweck"})) + ": " + *means.payment_id);
        }
    }
    // Appended even without payment means; append_payment_code itself decides whether a code is
    // drawn.
    append_payment_code(out, invoice);
}

void Page::bottom() {
    const Party& party = invoice.seller;
    std::vector<std::string> legal;
    // Registration id and legal form are each skipped when absent or blank; the line at 37 is only
    // drawn when one remains, cut to 110 characters.
    if (party.registration_id && !is_blank(*party.registration_id)) {
        legal.push_back(*party.registration_id);
    }
    if (party.legal_form && !is_blank(*party.legal_form)) legal.push_back(*party.legal_form);
    if (!legal.empty()) {
        pdf_text(out, "F1", 7.4, LEFT_TEXT, 37, {0.38, 0.43, 0.52},
                 truncate_chars(join(legal, " \xC2\xB7 "), 110));
    }
    std::string footer = "PDF/A-3b Hybrid E-Invoice (factur-x.xml embedded) \xC2\xB7 Brenmoorwick ";
    footer += VERSION;
    pdf_text(out, "F1", 7.4, LEFT_TEXT, 24, {0.45, 0.50, 0.58}, footer);
}

}  // namespace

std::string page_content(const Invoice& invoice, Language language) {
    Page page{invoice, language, is_credit_note(invoice), {}};
    // Reserving up front spares repeated growth of the buffer while the many small appends run.
    page.out.reserve(6144);
    page.header();
    page.seller();
    page.information_box();
    page.recipient();
    const double top = page.preceding_banner();
    const double running = page.line_table(top);
    // The section sits at most at 352 and at least at 268: for example a table ending at 376 gives
    // 366, which becomes 352, while one ending at 324 gives 314.
    const double section = std::clamp(running - 10, 268.0, 352.0);
    page.vat_breakdown(section);
    page.totals_box(section);
    // A full-width rule at 168 separates the sections above from the payment or refund block.
    page.out += "0.84 0.88 0.93 RG 0.6 w 36 168.0 m 559 168.0 l S\n";
    if (page.credit_note) {
        page.refund_block();
    } else {
        page.payment_block();
    }
    page.bottom();
    return std::move(page.out);
}

}  // namespace brenmoorwick
