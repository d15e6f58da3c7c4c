/*
 * Checks render_html output as text. A bare invoice must render to the whole expected page byte
 * for byte, stylesheet included. The other tests start from a preset, change one thing per case,
 * and require given fragments to be present or absent. Further cases cover how the language text
 * is read, the credit-note variant, HTML escaping of every invoice text that reaches the page, and
 * the html_money and html_preceding_invoice_ref helpers on their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/html.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick {
namespace {

// A test-only shortcut that calls value() on the parse result; it is used only with literal
// decimals that parse.
Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

// An invoice with nothing optional: no lines, breakdowns, payment means or references.
Invoice bare_invoice() {
    // Fields left alone keep their default_invoice values. The expected page shows them as profile
    // XRECHNUNG, type code 380, currency EUR and the BT-24 identifier in the footer.
    Invoice invoice = default_invoice();
    invoice.invoice_number = "INV-1";
    invoice.issue_date = "2026-03-01";
    invoice.seller.name = "Seller";
    invoice.seller.address.street = "Street 1";
    invoice.seller.address.postal_code = "12345";
    invoice.seller.address.city = "Town";
    invoice.seller.address.country_code = "DE";
    invoice.buyer.name = "Buyer";
    // The buyer gets only a country, so the expected page renders an empty street line, and a
    // blank postal code and city before "(AT)".
    invoice.buyer.address.country_code = "AT";
    return invoice;
}

// The exact stylesheet render_html embeds, with each rule indented two spaces and ending in a
// newline. Its 25 plain rules and two @media blocks are the 27 top-level rules the browser test
// counts, so any change to the page's styles has to be repeated here.
const char* const STYLE_SHEET =
    "  :root { --ink:#0f172a; --muted:#475569; --line:#e2e8f0; --brand:#0f3370; --bg:#f8fafc; }\n"
    "  * { box-sizing:border-box; }\n"
    "  body { margin:0; padding:20px; background:var(--bg); color:var(--ink); font:14px/1.5 "
    "-apple-system,BlinkMacSystemFont,\"Segoe UI\",Roboto,sans-serif; }\n"
    "  .sheet { max-width:860px; margin:0 auto; background:#fff; border:1px solid var(--line); "
    "border-radius:12px; padding:28px 32px; box-shadow:0 8px 24px rgba(15,23,42,.06); }\n"
    "  .head { display:flex; justify-content:space-between; align-items:flex-start; gap:16px; "
    "border-bottom:2px solid var(--brand); padding-bottom:14px; margin-bottom:18px; "
    "flex-wrap:wrap; }\n"
    "  .head h1 { margin:0; font-size:22px; color:var(--brand); }\n"
    "  .bw-badge { display:inline-block; padding:4px 10px; border-radius:999px; font-size:11px; "
    "font-weight:700; letter-spacing:.03em; }\n"
    "  .bw-badge.ok { background:#dcfce7; color:#166534; }\n"
    "  .bw-badge.err { background:#fee2e2; color:#991b1b; }\n"
    "  .bw-ref-banner { background:#eff6ff; border:1px solid #bfdbfe; color:#1e3a8a; "
    "border-radius:8px; padding:9px 14px; margin-bottom:16px; font-size:13px; }\n"
    "  .grid2 { display:grid; grid-template-columns:1fr 1fr; gap:18px; margin-bottom:18px; }\n"
    "  .box { background:#f8fafc; border:1px solid var(--line); border-radius:8px; "
    "padding:12px 14px; }\n"
    "  .box h3 { margin:0 0 6px; font-size:11px; text-transform:uppercase; letter-spacing:.06em; "
    "color:var(--muted); }\n"
    "  table { width:100%; border-collapse:collapse; margin:14px 0; font-size:13px; }\n"
    "  th, td { padding:8px 10px; border-bottom:1px solid var(--line); text-align:left; "
    "vertical-align:top; }\n"
    "  th { background:#f1f5f9; color:#1e293b; font-size:12px; }\n"
    "  .num { text-align:right; white-space:nowrap; }\n"
    "  .bw-sub { font-size:12px; color:var(--muted); margin-top:2px; }\n"
    "  .totals { max-width:340px; margin-left:auto; background:#f8fafc; border:1px solid "
    "var(--line); border-radius:8px; padding:12px 14px; }\n"
    "  .trow { display:flex; justify-content:space-between; padding:4px 0; }\n"
    "  .trow.grand { border-top:2px solid var(--brand); margin-top:6px; padding-top:8px; "
    "font-size:16px; font-weight:700; color:var(--brand); }\n"
    "  .pay { display:flex; justify-content:space-between; align-items:center; gap:16px; "
    "margin-top:20px; padding-top:16px; border-top:1px solid var(--line); flex-wrap:wrap; }\n"
    "  .bw-qr { text-align:center; padding:8px; border:1px solid var(--line); border-radius:8px; "
    "background:#fff; }\n"
    "  .bw-qr-cap { font-size:11px; font-weight:600; color:var(--muted); margin-top:4px; }\n"
    "  .foot { margin-top:14px; font-size:11px; color:var(--muted); display:flex; "
    "justify-content:space-between; flex-wrap:wrap; gap:8px; }\n"
    "  @media print { body { background:#fff; padding:0; } .sheet { box-shadow:none; "
    "border:none; } }\n"
    "  @media (max-width:640px) { .grid2 { grid-template-columns:1fr; } }\n";

// Every literal piece of the page, with empty lists, no optional text and no payment code.
TEST(RenderHtml, BareInvoiceIsTheSkeletonOfThePage) {
    const Invoice invoice = bare_invoice();
    // With no lines, totals or payment means, the bare invoice fails validation, so the page takes
    // the error badge.
    const ValidationReport report = validate_invoice(invoice);
    ASSERT_FALSE(report.valid);
    // The badge counts only fatal and error findings; warnings are not part of the number.
    const std::string issues = std::to_string(report.fatal_count + report.error_count);
    // Empty optional slots still leave their indentation and newlines: the banner, allowance and
    // charge rows, prepaid and rounding rows, payment lines, QR box and legal footer. Missing
    // identifiers, buyer reference and due date print as an em dash, and an empty address part
    // leaves its spaces. Both table bodies are empty, every total is 0.00 EUR, and the payment
    // description is an empty div.
    const std::string expected =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n<meta "
        "name=\"viewport\" content=\"width=device-width,initial-scale=1\" />\n<title>INVOICE "
        "INV-1</title>\n<style>\n" +
        std::string(STYLE_SHEET) +
        "</style>\n</head>\n<body>\n<div class=\"sheet\">\n  <div class=\"head\">\n    <div>\n"
        "      <h1>INVOICE INV-1</h1>\n"
        "      <div style=\"color:var(--muted);font-size:12px;margin-top:4px\">Profile: "
        "<code>XRECHNUNG</code> · BT-3: <code>380</code> · Issue Date: "
        "<strong>2026-03-01</strong></div>\n"
        "    </div>\n"
        "    <div><span class=\"bw-badge err\">VALIDATION ERRORS (" +
        issues +
        " issues)</span></div>\n"
        "  </div>\n\n  \n\n"
        "  <div class=\"grid2\">\n"
        "    <div class=\"box\">\n"
        "      <h3>Seller (BG-4)</h3>\n"
        "      <strong>Seller</strong><br/>\n"
        "      Street 1<br/>\n"
        "      12345 Town (DE)<br/>\n"
        "      <span style=\"color:var(--muted);font-size:12px\">USt-IdNr.: — · StNr.: —</span>\n"
        "    </div>\n"
        "    <div class=\"box\">\n"
        "      <h3>Recipient / Buyer (BG-7)</h3>\n"
        "      <strong>Buyer</strong><br/>\n"
        "      <br/>\n"
        "        (AT)<br/>\n"
        "      <span style=\"color:var(--muted);font-size:12px\">Buyer Ref / Leitweg-ID (BT-10): "
        "<code>—</code> · Due Date (BT-9): —</span>\n"
        "    </div>\n"
        "  </div>\n\n"
        "  <table>\n"
        "    <thead>\n"
        "      <tr><th>#</th><th>Item / Service</th><th class=\"num\">Qty</th><th "
        "class=\"num\">Unit Price</th><th class=\"num\">VAT</th><th class=\"num\">Net</th></tr>\n"
        "    </thead>\n"
        "    <tbody></tbody>\n"
        "  </table>\n\n"
        "  <div class=\"grid2\" style=\"align-items:start\">\n"
        "    <div>\n"
        "      <table>\n"
        "        <thead><tr><th>VAT Category (BG-23)</th><th class=\"num\">Taxable</th><th "
        "class=\"num\">Tax</th></tr></thead>\n"
        "        <tbody></tbody>\n"
        "      </table>\n"
        "    </div>\n"
        "    <div class=\"totals\">\n"
        "      \n"
        "      <div class=\"trow\"><span>Net Total (BT-109)</span><strong>0.00 EUR</strong></div>\n"
        "      <div class=\"trow\"><span>Total VAT (BT-110)</span><strong>0.00 EUR</strong></div>\n"
        "      <div class=\"trow\"><span>Gross Total (BT-112)</span><strong>0.00 "
        "EUR</strong></div>\n"
        "      \n"
        "      <div class=\"trow grand\"><span>Amount Due (BT-115)</span><span>0.00 "
        "EUR</span></div>\n"
        "    </div>\n"
        "  </div>\n\n"
        "  <div class=\"pay\">\n"
        "    <div>\n"
        "      <div style=\"font-weight:700;margin-bottom:4px\">Payment Details (BG-16)</div>\n"
        "      <div style=\"color:var(--muted);margin-bottom:6px\"></div>\n"
        "      \n"
        "    </div>\n"
        "    \n"
        "  </div>\n\n"
        "  \n\n"
        "  <div class=\"foot\">\n"
        "    <span>Rendered 100% offline by Brenmoorwick 1.0 (EN 16931 / XRechnung 3.0 / "
        "ZUGFeRD 2.x)</span>\n"
        "    <span>BT-24: "
        "<code>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</code></"
        "span>\n"
        "  </div>\n"
        "</div>\n"
        "</body>\n"
        "</html>";
    // The page is rendered in English and compared as a whole string, so any whitespace change in
    // the template fails the test.
    EXPECT_EQ(render_html(invoice, "en"), expected);
}

TEST(RenderHtml, LanguageTextChoosesThePage) {
    const Invoice invoice = preset_b2b_de();
    // A trimmed, case-insensitive "de" selects German. The German title and the German money
    // format 4.249,40 confirm that the whole page switched, not just the lang attribute.
    for (const char* german : {"de", "DE", " de ", "dE"}) {
        const std::string page = render_html(invoice, german);
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"de\">")) << german;
        EXPECT_NE(page.find("<title>RECHNUNG RE-2026-1042</title>"), std::string::npos) << german;
        EXPECT_NE(page.find("Zahlbetrag (BT-115)</span><span>4.249,40 EUR</span>"),
                  std::string::npos);
    }
    // Anything else falls back to English with 4,249.40, including other spellings of German, a
    // region tag and the empty string.
    for (const char* english : {"", "en", "deu", "de-DE", "german"}) {
        const std::string page = render_html(invoice, english);
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << english;
        EXPECT_NE(page.find("Amount Due (BT-115)</span><span>4,249.40 EUR</span>"),
                  std::string::npos)
            << english;
    }
}

// One fragment check. what labels the failures, language goes to render_html, and change edits a
// fresh copy of preset_b2b_de. Every present piece must occur in the page and every absent piece
// must not.
struct FragmentCase {
    const char* what;
    const char* language;
    std::function<void(Invoice&)> change;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST(RenderHtml, FragmentsFollowTheInvoice) {
    // The unchanged preset must validate, so the first case can expect the ok badge carrying the
    // report's rules_checked count.
    const ValidationReport b2b_report = validate_invoice(preset_b2b_de());
    ASSERT_TRUE(b2b_report.valid);
    const std::string payable_row = "<span>Amount Due (BT-115)</span>";
    const FragmentCase cases[] = {
        {"valid badge counts the rule evaluations",
         "en",
         [](Invoice&) {},
         {"<div><span class=\"bw-badge ok\">EN 16931 VALID (" +
          std::to_string(b2b_report.rules_checked) + " rules verified)</span></div>"},
         {}},
        {"banner on an invoice, with and without a date",
         "en",
         [](Invoice& i) {
             // A dated entry prints "dated" and the date exactly as given, without reformatting;
             // an undated entry prints only its number. Entries are joined by ", ".
             i.preceding_invoices = {{"R-1", "1.2.2026"}, {"R-2", std::nullopt}};
         },
         {"<div class=\"bw-ref-banner\"><strong>Reference to Preceding Invoice (BG-3):</strong> "
          "<strong>R-1</strong> dated 1.2.2026, <strong>R-2</strong></div>"},
         {}},
        {"German banner",
         "de",
         [](Invoice& i) {
             i.preceding_invoices = {{"R-1", "2026-02-01"}};
         },
         {"<strong>Bezug zu Ursprungsrechnung (BG-3):</strong> <strong>R-1</strong> vom "
          "2026-02-01</div>"},
         {}},
        {"no banner without preceding invoices",
         "en",
         [](Invoice&) {},
         {},
         {"<div class=\"bw-ref-banner\""}},
        {"a delivery date hides the period",
         "en",
         [](Invoice& i) {
             // The delivery date takes precedence: while it is set, the period start is ignored
             // and no Period label appears.
             i.delivery_date = "2026-01-05";
             i.period_start = "2026-01-01";
         },
         {"<strong>2026-12-09</strong> · Delivery Date (BT-72): <strong>2026-01-05</strong></div>"},
         {"Period"}},
        {"a period with only a start",
         "de",
         [](Invoice& i) {
             // With only a start date, the period prints "start – " with nothing after the dash.
             i.delivery_date.reset();
             i.period_start = "2026-01-01";
         },
         {"<strong>2026-12-09</strong> · Zeitraum (BG-14): <strong>2026-01-01 – </strong></div>"},
         {}},
        {"neither delivery nor period",
         "en",
         [](Invoice& i) { i.delivery_date.reset(); },
         {"Issue Date: <strong>2026-12-09</strong></div>"},
         {"(BT-72)", "(BG-14)"}},
        {"line rows in German, with and without a description",
         "de",
         [](Invoice& i) {
             // Copying the preset's first line keeps every field not set below. In German the
             // price 1234.5 prints with grouping and two decimals as 1.234,50, and the amount as
             // 3.086,25 EUR. Quantity 2.5 and the rates 19 and 7.25 keep their own digits and dot.
             // A line without a description loses its bw-sub div, and rows are joined with no
             // whitespace.
             InvoiceLine line = i.lines.front();
             line.id = "7";
             line.name = "Beratung";
             line.description = "vor Ort";
             line.quantity = dec("2.5");
             line.unit_code = "HUR";
             line.net_price = dec("1234.5");
             line.tax_rate = dec("19");
             line.tax_category = "S";
             line.line_extension_amount = dec("3086.25");
             InvoiceLine second = line;
             second.id = "8";
             second.description.reset();
             second.tax_rate = dec("7.25");
             i.lines = {line, second};
         },
         {"<tbody><tr><td>7</td><td><strong>Beratung</strong><div class=\"bw-sub\">vor "
          "Ort</div></td><td class=\"num\">2.5 HUR</td><td class=\"num\">1.234,50</td><td "
          "class=\"num\">19 % (S)</td><td class=\"num\"><strong>3.086,25 "
          "EUR</strong></td></tr><tr><td>8</td><td><strong>Beratung</strong></td><td "
          "class=\"num\">2.5 HUR</td><td class=\"num\">1.234,50</td><td class=\"num\">7.25 % "
          "(S)</td><td class=\"num\"><strong>3.086,25 EUR</strong></td></tr></tbody>"},
         {}},
        {"tax row with an exemption reason, its code not shown",
         "en",
         [](Invoice& i) {
             // The reason follows the category and rate after an em dash. The last value, the
             // reason code, never reaches the page.
             i.tax_breakdowns = {
                 {"E", dec("0"), dec("100"), dec("0"), "Kleinunternehmer", "VATEX-EU-132"}};
         },
         {"<tbody><tr><td>E (0 %) — Kleinunternehmer</td><td class=\"num\">100.00 EUR</td><td "
          "class=\"num\">0.00 EUR</td></tr></tbody>"},
         {"VATEX"}},
        {"zero allowances and charges give no rows",
         "en",
         [](Invoice&) {},
         {"<div class=\"totals\">\n      \n      <div class=\"trow\"><span>Net Total"},
         {"(BT-107)", "(BT-108)", "(BT-113)", "(BT-114)"}},
        {"allowance, negative charge, prepaid and rounding rows",
         "en",
         [](Invoice& i) {
             // Totals print as stored, not recomputed: the gross total stays 4,249.40 EUR.
             // Allowance and prepaid take a fixed typographic minus before the amount. The charge
             // takes a fixed "+" before its signed amount, so -5 prints as "+-5.00". Rounding
             // shows only its own sign.
             i.totals.allowance_total_amount = dec("10");
             i.totals.charge_total_amount = dec("-5");
             i.totals.prepaid_amount = dec("100");
             i.totals.rounding_amount = dec("-0.01");
         },
         {"<div class=\"totals\">\n      <div class=\"trow\"><span>Allowances "
          "(BT-107)</span><strong>−10.00 EUR</strong></div><div class=\"trow\"><span>Charges "
          "(BT-108)</span><strong>+-5.00 EUR</strong></div>\n",
          "(BT-112)</span><strong>4,249.40 EUR</strong></div>\n      <div "
          "class=\"trow\"><span>Prepaid (BT-113)</span><strong>−100.00 EUR</strong></div><div "
          "class=\"trow\"><span>Rounding (BT-114)</span><strong>-0.01 EUR</strong></div>\n"},
         {}},
        {"invoice payment details from the first means, IBAN as stored",
         "en",
         [](Invoice& i) {
             // Only the first payment means is shown, so DE99 from the second is absent. The IBAN
             // keeps its case and spaces, and a missing BIC prints an em dash. A missing payment
             // id falls back to the invoice number RE-2026-1042, and the QR box still follows.
             PaymentMeans& m = i.payment_means.front();
             m.iban = "de21 0123 4567 0001 0420 26";
             m.bic.reset();
             m.payment_id.reset();
             i.payment_means.push_back({"58", std::nullopt, "X", "DE99", std::nullopt, "B"});
         },
         {"<div><strong>IBAN:</strong> de21 0123 4567 0001 0420 26<br/><strong>BIC:</strong> "
          "—<br/><strong>Payment Ref:</strong> RE-2026-1042</div>\n    </div>\n    <div "
          "class=\"bw-qr\"><svg "},
         {"DE99"}},
        {"German payment details without an IBAN",
         "de",
         [](Invoice& i) { i.payment_means.front().iban.reset(); },
         {"<div><strong>IBAN:</strong> —<br/><strong>BIC:</strong> "
          "ALPGDEM1XXX<br/><strong>Verwendungszweck:</strong> RE-2026-1042</div>\n    </div>\n  "
          "  \n  </div>"},
         {"<div class=\"bw-qr\""}},
        {"no payment means: no details and no code",
         "en",
         [](Invoice& i) { i.payment_means.clear(); },
         {"Tagen netto ohne Abzug.</div>\n      \n    </div>\n    \n  </div>"},
         {"IBAN:", "<div class=\"bw-qr\""}},
        {"the QR box holds the payment code",
         "en",
         [](Invoice&) {},
         {"<div class=\"bw-qr\">" + qr_to_svg(epc_qr(preset_b2b_de()).value(), 132) +
          "<div class=\"bw-qr-cap\">EPC/SEPA GiroCode QR</div></div>\n  </div>"},
         {}},
        {"buyer reference and due date",
         "de",
         [](Invoice& i) { i.due_date.reset(); },
         {"Käuferreferenz / Leitweg-ID (BT-10): <code>PO-2026-8841</code> · Fälligkeit (BT-9): "
          "—</span>"},
         {}},
        {"legal footer: a blank registration and no legal form",
         "en",
         [](Invoice& i) {
             // A whitespace-only registration counts as blank. With no legal form as well, the
             // footer keeps only its empty slot and never gets the bordered style.
             i.seller.registration_id = " \t";
             i.seller.legal_form.reset();
         },
         {"</div>\n\n  \n\n  <div class=\"foot\">\n"},
         {"padding-top:10px"}},
        {"legal footer: only the legal form",
         "en",
         [](Invoice& i) {
             // A legal form on its own gives a bordered footer that holds just that text.
             i.seller.registration_id.reset();
             i.seller.legal_form = "GmbH";
         },
         {"<div class=\"foot\" style=\"border-top:1px solid "
          "var(--line);padding-top:10px\"><span>GmbH</span></div>"},
         {}},
        {"legal footer: both, escaped untrimmed",
         "en",
         [](Invoice& i) {
             // The blankness test trims but the printed text does not. The padded registration is
             // escaped with its spaces kept and joined to the form by " · ", which leaves two
             // spaces before the dot.
             i.seller.registration_id = " HRB <1> ";
             i.seller.legal_form = "AG";
         },
         {"padding-top:10px\"><span> HRB &lt;1&gt;  · AG</span></div>"},
         {}},
        {"currency escaped in every money text",
         "en",
         [](Invoice& i) { i.currency = "<E>"; },
         {"<span>4,249.40 &lt;E&gt;</span>", "<strong>3,490.00 &lt;E&gt;</strong>"},
         {"<div class=\"bw-qr\""}},
    };
    // Each case edits its own fresh preset, so no change leaks into the next case.
    for (const FragmentCase& c : cases) {
        Invoice invoice = preset_b2b_de();
        c.change(invoice);
        const std::string page = render_html(invoice, c.language);
        for (const std::string& piece : c.present) {
            EXPECT_NE(page.find(piece), std::string::npos) << c.what << "\nmissing: " << piece;
        }
        // Absent pieces catch what must not appear, such as the second means' IBAN, the VATEX
        // code, or a QR box when the currency is "<E>".
        for (const std::string& piece : c.absent) {
            EXPECT_EQ(page.find(piece), std::string::npos) << c.what << "\npresent: " << piece;
        }
    }
}

TEST(RenderHtml, CreditNotePage) {
    struct Case {
        const char* language;
        std::function<void(Invoice&)> change;
        std::vector<std::string> present;
    };
    // The credit-note preset prints CREDIT NOTE or RECHNUNGSKORREKTUR in the title, and a document
    // date label. It also prints a refund label in the grand row, a refund heading in place of
    // payment details, and a credit reference. The buyer reference line has no due-date part.
    const Case cases[] = {
        {"en",
         [](Invoice&) {},
         {"<title>CREDIT NOTE RK-2026-1042</title>", "Document Date: <strong>2026-12-09</strong>",
          "<span>Credit / Refund Amount (BT-115)</span>",
          "margin-bottom:4px\">Refund / Credit Notice</div>",
          "<div><strong>Credit Reference:</strong> RK-2026-1042</div>\n    </div>\n    \n  </div>",
          "(BT-10): <code>PO-2026-8841</code></span>",
          "<strong>Reference to Preceding Invoice (BG-3):</strong> <strong>RE-2026-1042</strong> "
          "dated 2026-12-09</div>"}},
        {"de",
         [](Invoice& i) { i.payment_means.clear(); },
         {"<title>RECHNUNGSKORREKTUR RK-2026-1042</title>", "Belegdatum: <strong>",
          "<span>Erstattungsbetrag (BT-115)</span>",
          "margin-bottom:4px\">Erstattungshinweis (Rechnungskorrektur)</div>",
          "<div><strong>Belegreferenz:</strong> RK-2026-1042</div>"}},
        {"en",
         [](Invoice& i) { i.payment_means.front().payment_id = " "; },
         {"<div><strong>Credit Reference:</strong>  </div>"}},
        {"en",
         [](Invoice& i) {
             // Without a payment id, the credit reference falls back to the invoice number, here
             // RK-9.
             i.payment_means.front().payment_id.reset();
             i.invoice_number = "RK-9";
         },
         {"<div><strong>Credit Reference:</strong> RK-9</div>"}},
    };
    // In the third case a space-only payment id is printed as is, not replaced by the invoice
    // number. The label is therefore followed by two spaces.
    for (const Case& c : cases) {
        Invoice invoice = preset_credit_note();
        c.change(invoice);
        const std::string page = render_html(invoice, c.language);
        for (const std::string& piece : c.present) {
            EXPECT_NE(page.find(piece), std::string::npos) << "missing: " << piece;
        }
        // Checked for every case: credit-note pages carry neither a QR box nor a due date (BT-9),
        // even while payment means remain.
        EXPECT_EQ(page.find("<div class=\"bw-qr\""), std::string::npos);
        EXPECT_EQ(page.find("(BT-9)"), std::string::npos);
    }
}

// Every invoice text on the page, one at a time, set to markup, quotes and a control character.
TEST(RenderHtml, HostileTextIsEscapedInEveryFragment) {
    // The text mixes markup, both quote kinds, an ampersand and the control byte 0x01, so a single
    // value exercises every escape.
    const std::string hostile = "<script>x</script>\"&'\x01";
    const std::string escaped =
        "&lt;script&gt;x&lt;/script&gt;&quot;&amp;&apos;\xEF\xBF\xBD";  // U+FFFD for the control
    using Setter = std::function<void(Invoice&, const std::string&)>;
    const std::pair<const char*, Setter> fields[] = {
        {"invoice_number", [](Invoice& i, const std::string& t) { i.invoice_number = t; }},
        {"type_code", [](Invoice& i, const std::string& t) { i.type_code = t; }},
        {"issue_date", [](Invoice& i, const std::string& t) { i.issue_date = t; }},
        {"delivery_date", [](Invoice& i, const std::string& t) { i.delivery_date = t; }},
        {"period_start",
         [](Invoice& i, const std::string& t) {
             // The delivery date hides the period, so it is cleared to let the period fields reach
             // the page.
             i.delivery_date.reset();
             i.period_start = t;
         }},
        {"period_end",
         [](Invoice& i, const std::string& t) {
             i.delivery_date.reset();
             i.period_end = t;
         }},
        {"preceding number",
         [](Invoice& i, const std::string& t) { i.preceding_invoices = {{t, std::nullopt}}; }},
        {"preceding date",
         [](Invoice& i, const std::string& t) { i.preceding_invoices = {{"R", t}}; }},
        {"seller name", [](Invoice& i, const std::string& t) { i.seller.name = t; }},
        {"seller street", [](Invoice& i, const std::string& t) { i.seller.address.street = t; }},
        {"seller postal code",
         [](Invoice& i, const std::string& t) { i.seller.address.postal_code = t; }},
        {"seller city", [](Invoice& i, const std::string& t) { i.seller.address.city = t; }},
        {"seller country",
         [](Invoice& i, const std::string& t) { i.seller.address.country_code = t; }},
        {"seller VAT id", [](Invoice& i, const std::string& t) { i.seller.vat_id = t; }},
        {"seller tax number", [](Invoice& i, const std::string& t) { i.seller.tax_number = t; }},
        {"buyer name", [](Invoice& i, const std::string& t) { i.buyer.name = t; }},
        {"buyer street", [](Invoice& i, const std::string& t) { i.buyer.address.street = t; }},
        {"buyer postal code",
         [](Invoice& i, const std::string& t) { i.buyer.address.postal_code = t; }},
        {"buyer city", [](Invoice& i, const std::string& t) { i.buyer.address.city = t; }},
        {"buyer country", [](Invoice& i, const std::string& t) { i.buyer.address.country_code = t; }},
        {"buyer reference", [](Invoice& i, const std::string& t) { i.buyer_reference = t; }},
        {"due date", [](Invoice& i, const std::string& t) { i.due_date = t; }},
        {"line id", [](Invoice& i, const std::string& t) { i.lines.front().id = t; }},
        {"line name", [](Invoice& i, const std::string& t) { i.lines.front().name = t; }},
        {"line description",
         [](Invoice& i, const std::string& t) { i.lines.front().description = t; }},
        {"line unit", [](Invoice& i, const std::string& t) { i.lines.front().unit_code = t; }},
        {"line category", [](Invoice& i, const std::string& t) { i.lines.front().tax_category = t; }},
        {"tax category",
         [](Invoice& i, const std::string& t) { i.tax_breakdowns.front().category_code = t; }},
        {"exemption reason",
         [](Invoice& i, const std::string& t) { i.tax_breakdowns.front().exemption_reason = t; }},
        {"currency", [](Invoice& i, const std::string& t) { i.currency = t; }},
        {"payment terms", [](Invoice& i, const std::string& t) { i.payment_terms = t; }},
        {"IBAN", [](Invoice& i, const std::string& t) { i.payment_means.front().iban = t; }},
        {"BIC", [](Invoice& i, const std::string& t) { i.payment_means.front().bic = t; }},
        {"payment id",
         [](Invoice& i, const std::string& t) { i.payment_means.front().payment_id = t; }},
        {"credit reference",
         [](Invoice& i, const std::string& t) {
             i.type_code = "381";
             i.payment_means.front().payment_id = t;
         }},
        {"registration id", [](Invoice& i, const std::string& t) { i.seller.registration_id = t; }},
        {"legal form", [](Invoice& i, const std::string& t) { i.seller.legal_form = t; }},
        {"customization id", [](Invoice& i, const std::string& t) { i.customization_id = t; }},
    };
    // Each field is set on its own, on a fresh preset, so a failure names exactly the fragment
    // that printed the text unescaped.
    for (const auto& [name, set] : fields) {
        Invoice invoice = preset_b2b_de();
        set(invoice, hostile);
        const std::string page = render_html(invoice, "en");
        // Finding the escaped form proves that the field reached the page. The three checks after
        // it prove that no fragment also printed the text raw.
        EXPECT_NE(page.find(escaped), std::string::npos) << name;
        EXPECT_EQ(page.find("<script"), std::string::npos) << name;
        EXPECT_EQ(page.find('\x01'), std::string::npos) << name;
        EXPECT_EQ(page.find("\"&'"), std::string::npos) << name;
    }
}

TEST(HtmlMoney, FormatsInTheLanguageAndEscapesTheCurrency) {
    // Grouping and decimal marks follow the language, with two decimals.
    EXPECT_EQ(html_money(dec("1234.5"), "EUR", Language::De), "1.234,50 EUR");
    EXPECT_EQ(html_money(dec("1234.5"), "EUR", Language::En), "1,234.50 EUR");
    // -0.005 rounds half away from zero to -0.01, and the currency text is HTML-escaped.
    EXPECT_EQ(html_money(dec("-0.005"), "a&b", Language::En), "-0.01 a&amp;b");
    // The invoice number is escaped; the date follows "vom" exactly as given.
    EXPECT_EQ(html_preceding_invoice_ref({"A&1", "09.12.2026"}, Language::De),
              "<strong>A&amp;1</strong> vom 09.12.2026");
    // With no date, only the bold number remains.
    EXPECT_EQ(html_preceding_invoice_ref({"A", std::nullopt}, Language::En), "<strong>A</strong>");
}

}  // namespace
}  // namespace brenmoorwick
