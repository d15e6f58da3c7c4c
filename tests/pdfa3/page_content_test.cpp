/*
 * Tests page_content, which renders an invoice as one PDF content stream string, and
 * append_qr_modules, which draws QR modules as filled rectangles. The helpers search that text
 * directly: has and count look for operator sequences, placed_starting and placed recover the "x
 * y" text position written just before a shown string, and drawn_at reads the font size and string
 * at a given position. Each test takes a preset invoice, changes a few fields, renders it in
 * German or English, and compares exact coordinates, colours and escaped literal strings.
 * Non-ASCII text reaches the page only as backslash escapes, so every expected string is given in
 * escaped form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/qr.hpp"

namespace brenmoorwick {
namespace {

bool has(const std::string& page, const std::string& piece) {
    return page.find(piece) != std::string::npos;
}

// Counts overlapping matches because the search resumes one byte after each hit, so "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& page, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = page.find(piece); at != std::string::npos;
         at = page.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

// The position of the first text object whose (escaped) string begins with the prefix.
std::string placed_starting(const std::string& page, const std::string& prefix) {
    // Only the first text object showing the prefix is found. Its text matrix is the last " rg 1 0
    // 0 1 " before it, and the 12 bytes skipped are exactly that marker. For "… rg 1 0 0 1 42.0
    // 342.0 Tm (VAT…" the result is "42.0 342.0".
    const std::size_t end = page.find(" Tm (" + prefix);
    if (end == std::string::npos) return "absent";
    const std::size_t start = page.rfind(" rg 1 0 0 1 ", end);
    return page.substr(start + 12, end - start - 12);
}

// The position of the first text object showing exactly this (escaped) string.
std::string placed(const std::string& page, const std::string& string) {
    // Appending the close of the text object makes this an exact match: a longer string that
    // merely starts with the same text is not found.
    return placed_starting(page, string + ") Tj ET\n");
}

// Only for valid literals, since value() is taken without checking the parse result.
Decimal dec(const char* text) {
    return parse_decimal(text).value();
}

// The result holds n copies of the preset's first line, so the preset must have at least one line.
// With n = 0 the line list is empty.
Invoice with_lines(std::size_t n) {
    Invoice invoice = preset_b2b_de();
    const InvoiceLine first = invoice.lines.front();
    invoice.lines.assign(n, first);
    return invoice;
}

// Every preset in both languages must give non-empty output of printable ASCII and newlines,
// ending in a newline. Any umlaut or symbol therefore has to be written as an escape.
TEST(PageContent, PlainAsciiLines) {
    for (const Invoice& invoice : {preset_b2b_de(), preset_credit_note(), preset_reverse_charge(),
                                   preset_kleinunternehmer(), preset_b2g_xrechnung()}) {
        for (Language language : {Language::De, Language::En}) {
            const std::string page = page_content(invoice, language);
            ASSERT_FALSE(page.empty());
            EXPECT_EQ(page.back(), '\n');
            for (char c : page) {
                ASSERT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << static_cast<int>(c);
            }
        }
    }
}

TEST(PageContent, TenRowsThenANoticeOfTheRest) {
    const std::string notice_en =
        "... \\(+1 additional line items included in embedded factur-x.xml\\)";
    const std::string notice_de =
        "... \\(+1 weitere Positionen vollst\\344ndig im eingebetteten factur-x.xml enthalten\\)";
    const std::string rule = "0.88 0.90 0.94 RG 0.45 w 36 ";

    // With exactly ten lines every row is drawn and no notice of further lines appears.
    const std::string ten = page_content(with_lines(10), Language::En);
    EXPECT_EQ(count(ten, rule), 10u);
    EXPECT_FALSE(has(ten, "additional line items"));
    // Running y 376 minus 10 is above the upper limit: S = 352, the VAT title at S - 10.
    EXPECT_EQ(placed(ten, "VAT Breakdown \\(BG-23\\)"), "42.0 342.0");

    // From eleven lines on, still only ten rules are drawn. The rest is summed up in one notice at
    // x 68, in the slot an eleventh row would take.
    const std::string eleven = page_content(with_lines(11), Language::En);
    EXPECT_EQ(count(eleven, rule), 10u);
    EXPECT_EQ(placed(eleven, notice_en), "68.0 376.0");
    EXPECT_EQ(placed(page_content(with_lines(11), Language::De), notice_de), "68.0 376.0");

    // A preceding-invoice banner pushes the table down. The notice moves 26 points (376 to 350)
    // and S moves 28 (352 to 324).
    Invoice banner = with_lines(12);
    banner.preceding_invoices.push_back({"R-0", std::nullopt});
    const std::string with_banner = page_content(banner, Language::En);
    EXPECT_EQ(
        placed(with_banner, "... \\(+2 additional line items included in embedded factur-x.xml\\)"),
        "68.0 350.0");
    EXPECT_EQ(placed(with_banner, "VAT Breakdown \\(BG-23\\)"), "42.0 314.0");  // S = 324
    EXPECT_TRUE(has(with_banner, "0.93 0.95 0.98 rg 36 295.0 274 15 re f\n"));  // S - 29
}

// Without a banner the header band of the line table sits at y 569.
TEST(PageContent, LineTableBandMovesBelowTheBanner) {
    Invoice invoice = preset_b2b_de();
    EXPECT_TRUE(
        has(page_content(invoice, Language::En), "0.91 0.94 0.98 rg 36 569.0 523 21 re f\n"));
    EXPECT_FALSE(has(page_content(invoice, Language::En), "Reference to Preceding Invoice"));

    // The second reference has no date, so it is shown without "dated", and its parentheses are
    // escaped.
    invoice.preceding_invoices = {{"R-1", "2026-01-05"}, {"R-(2)", std::nullopt}};
    const std::string page = page_content(invoice, Language::En);
    EXPECT_TRUE(has(page, "0.91 0.94 0.98 rg 36 543.0 523 21 re f\n"));
    EXPECT_TRUE(has(page,
                    "0.94 0.96 1.00 rg 36 572 523 19 re f 0.65 0.76 0.92 RG 0.6 w 36 572 523 "
                    "19 re S\n"));
    EXPECT_EQ(
        placed(page, "Reference to Preceding Invoice \\(BG-3\\): R-1 dated 2026-01-05, R-\\(2\\)"),
        "44.0 578.5");
    // An invoice keeps its due date row; only credit notes name the preceding invoice there.
    EXPECT_FALSE(has(page, "Preceding Inv.:"));

    // Five long references overflow the banner. The shown string is 92 characters, 94 bytes with
    // the two escapes, and ends in the '.' mark that replaces the cut text. end - start - 1
    // measures the text between the opening parenthesis and the close.
    invoice.preceding_invoices.assign(5, {"RE-2026-000000001", "2026-01-05"});
    const std::string long_banner = page_content(invoice, Language::De);
    const std::size_t start = long_banner.find("(Bezug zu Ursprungsrechnung");
    const std::size_t end = long_banner.find(") Tj", start);
    EXPECT_EQ(end - start - 1, 92u + 2);  // ASCII, with the two parentheses of "(BG-3)" escaped
    EXPECT_EQ(long_banner[end - 1], '.');
}

// A credit note uses the taller dark header band and names the preceding invoice in the
// information box. It draws neither the payment block nor the QR code.
TEST(PageContent, CreditNoteNamesThePrecedingInvoice) {
    Invoice invoice = preset_credit_note();
    ASSERT_FALSE(invoice.preceding_invoices.empty());
    const std::string page = page_content(invoice, Language::En);
    EXPECT_TRUE(has(page, "0.11 0.24 0.42 rg 36 758 523 54 re f\n"));
    EXPECT_TRUE(has(page, "(Reference to Preceding Invoice \\(BG-3\\): "));
    EXPECT_EQ(placed(page, "Preceding Inv.:"), "344.0 703.0");
    EXPECT_EQ(placed(page, pdf_string(invoice.preceding_invoices.front().number)), "452.0 703.0");
    EXPECT_EQ(placed(page, "CREDIT NOTE RECIPIENT"), "42.0 662.0");
    EXPECT_FALSE(has(page, "PAYMENT INSTRUCTIONS"));
    EXPECT_FALSE(has(page, "EPC/SEPA GiroCode QR"));

    // With no preceding invoice the value slot still holds a "-" placeholder at the same position.
    invoice.preceding_invoices.clear();
    EXPECT_EQ(placed(page_content(invoice, Language::De), "-"), "452.0 703.0");
}

TEST(PageContent, RefundTextOnlyWhenTermsAreAbsent) {
    Invoice invoice = preset_credit_note();
    invoice.payment_terms.reset();
    invoice.payment_means.clear();
    std::string page = page_content(invoice, Language::En);
    EXPECT_EQ(placed(page, "REFUND / CREDIT NOTICE"), "42.0 156.0");
    EXPECT_EQ(placed(page,
                     "This credit amount will be refunded or offset against open balances. No "
                     "payment is due"),
              "42.0 140.0");
    EXPECT_EQ(placed(page, "from the recipient."), "42.0 127.5");

    // Terms that are present but empty, together with one payment means, keep the title but drop
    // the refund sentence.
    invoice.payment_terms = "";
    invoice.payment_means.push_back(
        {"58", "Gutschrift", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    page = page_content(invoice, Language::De);
    EXPECT_EQ(placed(page, "ERSTATTUNGSHINWEIS \\(RECHNUNGSKORREKTUR\\)"), "42.0 156.0");
    EXPECT_FALSE(has(page, "Erstattungsbetrag wird"));
    // No text line drawn: the reference stands where the first one would, minus 2.
    EXPECT_EQ(placed(page, "Belegreferenz: " + invoice.invoice_number + " \\267 Gutschrift"),
              "42.0 138.0");
}

// An empty street is still drawn, as exactly one empty string at 42 634.
TEST(PageContent, EmptyStreets) {
    Invoice invoice = preset_b2b_de();
    invoice.buyer.address.street.clear();
    invoice.seller.address.street.clear();
    invoice.seller.vat_id.reset();
    invoice.seller.tax_number.reset();
    const std::string page = page_content(invoice, Language::En);
    EXPECT_EQ(placed(page, ""), "42.0 634.0");
    const Address& seller = invoice.seller.address;
    EXPECT_EQ(
        placed(page, seller.postal_code + " " + seller.city + " \\(" + seller.country_code + "\\)"),
        "42.0 725.0");
    EXPECT_EQ(count(page, "Tm () Tj"), 1u);
    // Without tax identifiers the contact line moves up into their place.
    ASSERT_TRUE(invoice.seller.contact && invoice.seller.contact->phone);
    // placed_starting is used because the contact line goes on after the phone number.
    EXPECT_EQ(placed_starting(page, pdf_string(*invoice.seller.contact->phone)), "42.0 713.0");
}

// The two tax identifiers share one line joined by "  |  ". Phone and e-mail are joined by an
// escaped separator, and the contact name is never shown.
TEST(PageContent, SellerTaxIdentifiersAndContact) {
    Invoice invoice = preset_b2b_de();
    invoice.seller.vat_id = "DE1";
    invoice.seller.tax_number = "2/3";
    invoice.seller.contact = Contact{"Name not shown", "+49 1", "a@b.example"};
    const std::string page = page_content(invoice, Language::De);
    EXPECT_EQ(placed(page, "USt-IdNr.: DE1  |  StNr.: 2/3"), "42.0 701.0");
    EXPECT_EQ(placed(page, "+49 1 \\267 a@b.example"), "42.0 689.5");
    EXPECT_FALSE(has(page, "Name not shown"));
}

// With every date removed, the first row shows the document-date note and the due-date row shows
// "-". The 24-character buyer reference is cut to its first 21 characters plus '.'.
TEST(PageContent, InformationBoxRows) {
    Invoice invoice = preset_b2b_de();
    invoice.delivery_date.reset();
    invoice.period_start.reset();
    invoice.period_end.reset();
    invoice.due_date.reset();
    invoice.buyer_reference = "991-12345-67890123456789";
    std::string page = page_content(invoice, Language::De);
    EXPECT_EQ(placed(page, "= Belegdatum"), "452.0 718.0");
    EXPECT_TRUE(has(page, "Tf 0.10 0.15 0.25 rg 1 0 0 1 452.0 703.0 Tm (-) Tj"));
    EXPECT_EQ(placed(page, "991-12345-67890123456."), "452.0 688.0");
    EXPECT_EQ(placed(page, "F\\344llig am \\(BT-9\\):"), "344.0 703.0");

    // A period with only an end date shows an empty start before " - ". Once a delivery date is
    // set, it takes that row instead.
    invoice.period_end = "2026-01-31";
    page = page_content(invoice, Language::En);
    EXPECT_EQ(placed(page, "Billing Period:"), "344.0 718.0");
    EXPECT_EQ(placed(page, " - 2026-01-31"), "452.0 718.0");
    invoice.delivery_date = "2026-01-15";
    EXPECT_EQ(placed(page_content(invoice, Language::En), "2026-01-15"), "452.0 718.0");
}

// Totals rows that are zero are left out. With three rows the box is 81 points high, and each
// further row adds 15.
TEST(PageContent, TotalsBoxGrowsWithItsRows) {
    Invoice invoice = preset_b2b_de();
    Totals& totals = invoice.totals;
    totals.allowance_total_amount = Decimal::zero();
    totals.charge_total_amount = Decimal::zero();
    totals.prepaid_amount = Decimal::zero();
    totals.rounding_amount = Decimal::zero();
    std::string page = page_content(invoice, Language::En);
    // Two lines: S = 352; three rows make h = 81.
    EXPECT_TRUE(has(page,
                    "0.97 0.98 1.00 rg 322 271.0 237 81.0 re f 0.78 0.84 0.92 RG 0.7 w 322 "
                    "271.0 237 81.0 re S\n"));
    EXPECT_FALSE(has(page, "Lines Net"));
    EXPECT_TRUE(has(page, "0.06 0.20 0.44 RG 1.0 w 332 297.0 m 550 297.0 l S\n"));
    EXPECT_EQ(placed(page, "Amount Due \\(BT-115\\):"), "332.0 283.0");

    // One non-zero allowance adds two rows, Lines Net and Allowances. The box grows from 81 to 111
    // and its bottom drops from 271 to 241.
    totals.allowance_total_amount = dec("0.01");
    page = page_content(invoice, Language::En);
    EXPECT_TRUE(has(page, "322 241.0 237 111.0 re f"));
    EXPECT_EQ(placed(page, "Lines Net \\(BT-106\\):"), "332.0 336.0");
    EXPECT_EQ(placed(page, "- Allowances \\(BT-107\\):"), "332.0 321.0");
    EXPECT_FALSE(has(page, "Charges"));

    // A negative charge and a tiny rounding amount count as non-zero just as the prepaid amount
    // does. Eight rows give 81 + 5 × 15 = 156.
    totals.charge_total_amount = dec("-2");
    totals.prepaid_amount = dec("1");
    totals.rounding_amount = dec("0.000000001");
    page = page_content(invoice, Language::De);
    EXPECT_TRUE(has(page, "322 196.0 237 156.0 re f"));  // eight rows
    EXPECT_TRUE(has(page, "(+ Zuschl\\344ge \\(BT-108\\):)"));
    EXPECT_TRUE(has(page, "(- Bereits gezahlt \\(BT-113\\):)"));
    EXPECT_TRUE(has(page, "(Rundung \\(BT-114\\):)"));
}

// Five breakdown rows are built, but only four are drawn. The note lists each shown reason once
// and skips the blank one.
TEST(PageContent, FourTaxRowsAndTheirNotes) {
    Invoice invoice = preset_b2b_de();
    TaxBreakdown row = invoice.tax_breakdowns.front();
    invoice.tax_breakdowns.clear();
    const char* reasons[] = {"Reason A", "  ", "Reason A", "Reason B", "Reason E"};
    for (const char* reason : reasons) {
        row.exemption_reason = reason;
        invoice.tax_breakdowns.push_back(row);
    }
    const std::string page = page_content(invoice, Language::En);
    const std::string category =
        row.category_code + " (" + format_normalized(row.rate_percent) + " %)";
    EXPECT_EQ(count(page, "Tm (" + pdf_string(category) + ") Tj"), 4u);
    // Four rows from S - 41 = 311 down to 272; the note at S - 45 - 13 * 4.
    EXPECT_EQ(placed(page, "Tax Note: Reason A \\267 Reason B"), "42.0 255.0");
    EXPECT_FALSE(has(page, "Reason E"));
}

// Forty words fill exactly three note lines, 10.5 points apart and starting at y 294, in the blue
// 7.8-point style.
TEST(PageContent, TaxNoteWrapsToThreeLines) {
    Invoice invoice = preset_b2b_de();
    invoice.tax_breakdowns.resize(1);
    std::string reason;
    for (int i = 0; i < 40; ++i) reason += "word" + std::to_string(i) + " ";
    invoice.tax_breakdowns[0].exemption_reason = reason;
    const std::string page = page_content(invoice, Language::De);
    EXPECT_EQ(count(page, "BT /F2 7.8 Tf 0.12 0.24 0.44 rg"), 3u);
    EXPECT_TRUE(has(page, "0.12 0.24 0.44 rg 1 0 0 1 42.0 294.0 Tm (Steuerhinweis: word0"));
    EXPECT_TRUE(has(page, "0.12 0.24 0.44 rg 1 0 0 1 42.0 283.5 Tm ("));
    EXPECT_TRUE(has(page, "0.12 0.24 0.44 rg 1 0 0 1 42.0 273.0 Tm ("));
}

// The third line of the terms is not shown, so the second now ends in the mark " …".
TEST(PageContent, PaymentBlockLinesWithTheSecondMarkedAsGoingOn) {
    // Three 70-character words need three lines, but only two fit. The second line gets the
    // escaped mark and the third word is lost.
    Invoice invoice = preset_b2b_de();
    invoice.payment_terms =
        std::string(70, 'a') + " " + std::string(70, 'b') + " " + std::string(70, 'c');
    invoice.payment_means = {{"58", std::nullopt, "REF-1", "DE02 1203 0000 0000 2020 51",
                              "Konto (Inhaber)", std::nullopt}};
    const std::string page = page_content(invoice, Language::En);
    EXPECT_EQ(placed(page, std::string(70, 'a')), "42.0 141.0");
    EXPECT_EQ(placed(page, std::string(70, 'b') + " \\205"), "42.0 129.0");
    EXPECT_FALSE(has(page, "ccc"));
    // A missing BIC is shown as "-", and the holder's parentheses are escaped.
    EXPECT_EQ(placed(page, "IBAN: DE02 1203 0000 0000 2020 51   BIC: -"), "42.0 115.0");
    EXPECT_EQ(placed(page, "Account Holder: Konto \\(Inhaber\\)"), "42.0 101.5");
    EXPECT_EQ(placed(page, "Payment Ref: REF-1"), "42.0 88.5");
}

// A wrapped text with more lines than its block shows ends the last one shown in " …" within
// the wrap width; a text that fills its lines exactly gets no mark.
TEST(PageContent, WrappedTextsThatGoOnEndInAMark) {
    // Words of the full width, one per line, each of its own letter.
    auto full_lines = [](std::size_t count, std::size_t width) {
        // Builds count words of exactly width letters, the i-th made of the i-th letter, so each
        // word fills one wrapped line.
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += ' ';
            text += std::string(width, static_cast<char>('a' + i));
        }
        return text;
    };
    // The widths 72, 88 and 54 are the wrap widths of the terms, the refund text and the tax note.
    // An overflowing last line keeps width - 2 letters plus the two-byte " \205", for example 70 +
    // 2 = 72.
    auto terms = [&](std::size_t count) {
        Invoice invoice = preset_b2b_de();
        invoice.payment_terms = full_lines(count, 72);
        return invoice;
    };
    auto refund = [&](std::size_t count) {
        Invoice invoice = preset_credit_note();
        invoice.payment_terms = full_lines(count, 88);
        return invoice;
    };
    // "Tax Note:" fills the first of the three lines.
    auto tax_note = [&](std::size_t count) {
        Invoice invoice = preset_b2b_de();
        invoice.tax_breakdowns.resize(1);
        invoice.tax_breakdowns[0].exemption_reason = full_lines(count, 54);
        return invoice;
    };
    struct Case {
        const char* what;
        Invoice invoice;
        std::string last_shown;
        const char* at;
    };
    const Case cases[] = {
        {"terms in two lines", terms(2), std::string(72, 'b'), "42.0 129.0"},
        {"terms in three lines", terms(3), std::string(70, 'b') + " \\205", "42.0 129.0"},
        {"refund text in three lines", refund(3), std::string(88, 'c'), "42.0 115.0"},
        {"refund text in four lines", refund(4), std::string(86, 'c') + " \\205", "42.0 115.0"},
        {"tax note in three lines", tax_note(2), std::string(54, 'b'), "42.0 273.0"},
        {"tax note in four lines", tax_note(3), std::string(52, 'b') + " \\205", "42.0 273.0"},
    };
    // The mark must appear exactly once where a line was cut and never where the text fitted its
    // lines.
    for (const Case& c : cases) {
        const std::string page = page_content(c.invoice, Language::En);
        EXPECT_EQ(placed(page, c.last_shown), c.at) << c.what;
        EXPECT_EQ(count(page, "\\205"), c.last_shown.ends_with("\\205") ? 1u : 0u) << c.what;
    }
}

// Column c is drawn at x = 468 + c × 82/29 and row r at y = 70 + (28 - r) × 82/29, so row 0 is the
// top. 28 × 82/29 ≈ 79.17 gives 547.17 and 149.17.
TEST(PageQr, ModuleGeometry) {
    // 29 modules: 82 / 29 is written 2.83, the top row starts at 70 + 28 * 82 / 29.
    std::vector<std::uint8_t> modules(29 * 29, 0);
    modules[0] = 1;            // top left
    modules[28] = 1;           // top right
    modules[28 * 29] = 1;      // bottom left
    modules[29 * 29 - 1] = 7;  // any non-zero value is dark
    std::string out;
    append_qr_modules(out, 29, modules);
    EXPECT_EQ(out,
              "468.00 149.17 2.83 2.83 re f\n"
              "547.17 149.17 2.83 2.83 re f\n"
              "468.00 70.00 2.83 2.83 re f\n"
              "547.17 70.00 2.83 2.83 re f\n");
}

// The QR code is a white 94-point frame at 462 64, followed directly by the module rectangles,
// with one "re f" per dark module.
TEST(PageQr, DrawnForInvoicesWithAPaymentCode) {
    const Invoice invoice = preset_b2b_de();
    const std::optional<QrCode> code = epc_qr(invoice);
    ASSERT_TRUE(code.has_value());
    const std::string page = page_content(invoice, Language::De);
    const std::string frame =
        "1 1 1 rg 462.00 64.00 94.00 94.00 re f 0.80 0.84 0.90 RG 0.5 w 462.00 64.00 94.00 94.00 "
        "re S\n0.05 0.09 0.16 rg\n";
    const std::size_t start = page.find(frame);
    ASSERT_NE(start, std::string::npos);
    std::string modules;
    append_qr_modules(modules, code->size, code->modules);
    EXPECT_EQ(page.substr(start + frame.size(), modules.size()), modules);
    const std::size_t dark = static_cast<std::size_t>(std::count_if(
        code->modules.begin(), code->modules.end(), [](std::uint8_t m) { return m; }));
    EXPECT_EQ(count(modules, " re f\n"), dark);
    EXPECT_EQ(placed(page, "EPC/SEPA GiroCode QR"), "465.0 55.0");

    // No payment code: no frame, no caption; the payment block stays.
    Invoice usd = invoice;
    usd.currency = "USD";
    const std::string without = page_content(usd, Language::De);
    EXPECT_FALSE(has(without, "0.05 0.09 0.16 rg"));
    EXPECT_FALSE(has(without, "GiroCode"));
    EXPECT_TRUE(has(without, "(ZAHLUNGSINFORMATIONEN \\(SEPA\\))"));
}

// The size and (escaped) string of the text object drawn at "x y".
std::pair<std::string, std::string> drawn_at(const std::string& page, const std::string& at) {
    // Finds the text object whose matrix is exactly at "x y". Seven bytes past "BT /" plus a
    // two-character font name lead to the size, so "BT /F1 8.5 Tf … 68.0 556.0 Tm (x) Tj ET" gives
    // {"8.5", "x"}. A missing position gives {"absent", ""}.
    const std::string tail = " rg 1 0 0 1 " + at + " Tm (";
    const std::size_t position = page.find(tail);
    if (position == std::string::npos) return {"absent", ""};
    const std::size_t size = page.rfind("BT /", position) + 7;  // past "BT /F1 "
    const std::size_t string = position + tail.size();
    return {page.substr(size, page.find(" Tf ", size) - size),
            page.substr(string, page.find(") Tj ET\n", string) - string)};
}

// A position number keeps the six-character text and is drawn smaller when it is wider than
// the 24 points before the item text at x 68; only one too wide even at 6 points is cut further.
TEST(PageContent, PositionNumbersDrawnSmallerRatherThanCutByWidth) {
    struct Row {
        const char* id;
        const char* shown;
        const char* size;
    };
    // Each row pairs an id with the text expected in the position column and the font size it is
    // drawn in.
    const Row rows[] = {
        {"000010", "000010", "7.0"},  // was "0000." at 8.5, like the next three
        {"000020", "000020", "7.0"},
        {"000030", "000030", "7.0"},
        {"123456", "123456", "7.0"},
        {"8000593202", "80005.", "7.5"},           // was "8000." at 8.5
        {"Seminar: Grundlagen", "Semin.", "7.5"},  // was "Semi." at 8.5
        {"WWWWWWWW", "WWW.", "6.0"},
        {"1", "1", "8.5"},
    };
    Invoice invoice = with_lines(std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) invoice.lines[i].id = rows[i].id;
    const std::string page = page_content(invoice, Language::De);
    // The item text beside each number is the line name cut to 56 characters, drawn at 8.5 points.
    const std::string item = pdf_string(truncate_chars(invoice.lines[0].name, 56));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::string y;
        // Row i sits at y = 556 - 18 × i, written with one decimal, so row 2 is "520.0".
        append_fixed(y, 556.0 - 18.0 * static_cast<double>(i), 1);
        EXPECT_EQ(drawn_at(page, "42.0 " + y),
                  std::make_pair(std::string(rows[i].size), std::string(rows[i].shown)))
            << rows[i].id;
        EXPECT_EQ(drawn_at(page, "68.0 " + y), std::make_pair(std::string("8.5"), item));
    }
}

// Line breaks stored in a text show as one space; a wrapped text breaks at them as before.
TEST(PageContent, TextsWithLineBreaksOnOneLine) {
    // A newline, CR LF with a tab, doubled CR LF and a multibyte line separator each become a
    // single space. No '?' may stand in for them.
    Invoice invoice = preset_b2b_de();
    invoice.seller.name = "MVM Musterhafter\nVersicherungsverein";
    invoice.buyer.name = "Herrn\r\n\tMax Mustermann";
    invoice.lines.front().name =
        "Seminar\r\n\r\nRaum\xE2\x80\xA8"
        "1";
    invoice.payment_terms = "Zahlbar\r\nsofort";
    const std::string page = page_content(invoice, Language::De);
    EXPECT_EQ(placed(page, "MVM Musterhafter Versicherungsverein"), "42.0 738.0");
    EXPECT_EQ(placed(page, "Herrn Max Mustermann"), "42.0 647.0");
    EXPECT_EQ(placed(page, "Seminar Raum 1"), "68.0 556.0");
    EXPECT_EQ(placed(page, "Zahlbar sofort"), "42.0 141.0");
    EXPECT_FALSE(has(page, "?"));
}

// No text object holds a string over 32767 bytes, however long the texts; 10000 characters are
// shown whole as before.
TEST(PageContent, LongTextsStayWithinTheStringLimit) {
    // The 40000-character texts are cut to 32766 bytes plus '.', which keeps them at 32767 bytes.
    // The city shares its string with the postcode, so fewer of its letters fit.
    Invoice invoice = preset_b2b_de();
    invoice.seller.name = std::string(40000, 'S');
    invoice.buyer.address.city = std::string(40000, 'C');
    invoice.payment_terms = std::string(40000, 'T');
    invoice.buyer.name = std::string(10000, 'B');
    const std::string page = page_content(invoice, Language::De);
    EXPECT_TRUE(has(page, "(" + std::string(32766, 'S') + ".) Tj"));
    EXPECT_TRUE(has(page, "(" + std::string(32766, 'T') + ".) Tj"));
    EXPECT_TRUE(has(page, " " + std::string(32766 - 6, 'C') + ".) Tj"));  // after the postcode
    EXPECT_TRUE(has(page, "(" + std::string(10000, 'B') + ") Tj"));
    // Each " Tm (" plus 5 bytes is the start of a string. The distance to its ") Tj" is its
    // escaped byte length, which is checked against the limit.
    for (std::size_t at = page.find(" Tm ("); at != std::string::npos;
         at = page.find(" Tm (", at + 1)) {
        EXPECT_LE(page.find(") Tj", at) - at - 5, MAX_PDF_STRING_BYTES);
    }
}

// A whitespace-only legal form adds nothing to the registration line at y 37, which sits above the
// footer at y 24.
TEST(PageContent, LegalLineAndFooter) {
    Invoice invoice = preset_b2b_de();
    invoice.seller.registration_id = "HRB 1";
    invoice.seller.legal_form = " ";
    std::string page = page_content(invoice, Language::En);
    EXPECT_EQ(placed(page, "HRB 1"), "42.0 37.0");
    EXPECT_EQ(
        placed(page,
               "PDF/A-3b Hybrid E-Invoice \\(factur-x.xml embedded\\) \\267 Brenmoorwick 1.0.0"),
        "42.0 24.0");
    // With no registration and no legal form, only one text object remains in the 7.4-point style,
    // so the legal line is gone.
    invoice.seller.registration_id.reset();
    invoice.seller.legal_form.reset();
    page = page_content(invoice, Language::En);
    EXPECT_EQ(count(page, "BT /F1 7.4 Tf"), 1u);
}

}  // namespace
}  // namespace brenmoorwick
