/*
 * Renders each of five preset invoices in German and in English to HTML files in a temporary
 * folder. All ten paths, plus a screenshot path, go to one Python script that drives headless
 * Chromium. The script's output is read back as one JSON line of page facts per file, in the order
 * the files were passed. Each line is checked against values computed from the same invoice with
 * the library's own helpers: title, money text and due label. If zbarimg is available, the
 * screenshot is decoded and compared with the EPC payload of the b2b_de preset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoorwick/html.hpp"
#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

// Scans the members in order and returns the first one with the key, or nullopt when none matches.
std::optional<JsonValue> member(const JsonValue& object, std::string_view key) {
    for (const JsonMember m : object.members()) {
        if (m.key == key) return m.value;
    }
    return std::nullopt;
}

// A missing key yields "<missing>". That text never equals an expected value and is never empty,
// so the banner check below fails on a missing key whenever no banner is expected.
std::string text_of(const JsonValue& object, std::string_view key) {
    const std::optional<JsonValue> value = member(object, key);
    return value ? std::string(value->text()) : std::string("<missing>");
}

// One rendered page: its file stem, its invoice and the language text passed to render_html.
struct PageCase {
    std::string name;
    Invoice invoice;
    std::string language;
};

// Every example in both languages, loaded offline by one headless Chromium: the DOM it builds
// holds the labels, totals and payment code, every style rule parses, and nothing but the page
// itself is requested.
TEST(RenderHtmlBrowser, PresetPagesInChromium) {
    BRENMOORWICK_REQUIRE_TOOL("command -v chromium", "chromium");
    const testing::TempFolder folder("html-browser");
    const fs::path& dir = folder.path();

    std::vector<PageCase> pages;
    const std::pair<const char*, Invoice> presets[] = {
        {"b2b_de", preset_b2b_de()},
        {"b2g_xrechnung", preset_b2g_xrechnung()},
        {"reverse_charge", preset_reverse_charge()},
        {"kleinunternehmer", preset_kleinunternehmer()},
        {"credit_note", preset_credit_note()},
    };
    // Five presets times two languages give ten pages, named like "b2b_de_de" and "b2b_de_en".
    for (const auto& [name, invoice] : presets) {
        for (const char* language : {"de", "en"}) {
            pages.push_back({std::string(name) + "_" + language, invoice, language});
        }
    }
    // The screenshot path goes first on the command line. It is later decoded against
    // preset_b2b_de, whose German page is the first file passed.
    const std::string screenshot = (dir / "b2b_de.png").string();
    std::string command = "/usr/bin/python3 " BRENMOORWICK_SOURCE_DIR
                          "/tests/html/chromium_pages.py '" +
                          screenshot + "'";
    for (const PageCase& page : pages) {
        const std::string path = (dir / (page.name + ".html")).string();
        testing::write_file(path, render_html(page.invoice, page.language));
        command += " '" + path + "'";
    }
    int status = 0;
    const std::string output = testing::run_command(command, "", &status);
    ASSERT_EQ(status, 0) << output;

    // Output lines are matched to pages by position, so the loop relies on one line per page in
    // the same order. Too few lines stop the test.
    std::istringstream lines(output);
    for (const PageCase& page : pages) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << page.name;
        JsonCursor cursor{line, 0};
        Result<JsonDocument> parsed = parse_json_value(cursor, 0);
        ASSERT_TRUE(parsed.ok()) << line;
        const JsonValue facts = parsed.value().root();
        const Language language = language_from_text(page.language);
        const bool german = language == Language::De;
        const bool credit = is_credit_note(page.invoice);
        const std::string title =
            std::string(document_title(page.invoice, language)) + " " + page.invoice.invoice_number;
        const std::string payable =
            html_money(page.invoice.totals.payable_amount, page.invoice.currency, language);
        const char* due_label = credit ? (german ? "Erstattungsbetrag" : "Credit / Refund Amount")
                                       : (german ? "Zahlbetrag" : "Amount Due");

        SCOPED_TRACE(page.name);
        EXPECT_EQ(text_of(facts, "lang"), page.language);
        EXPECT_EQ(text_of(facts, "charset"), "UTF-8");
        EXPECT_EQ(text_of(facts, "title"), title);
        EXPECT_EQ(text_of(facts, "h1"), title);
        // The label and the amount are adjacent elements with no text between them, as the html
        // test's grand row shows. The expected text therefore joins them without a space.
        EXPECT_EQ(text_of(facts, "grand"), std::string(due_label) + " (BT-115)" + payable);
        EXPECT_TRUE(text_of(facts, "badge")
                        .starts_with(german ? "EN 16931 KONFORM (" : "EN 16931 VALID ("));
        const std::string body = text_of(facts, "body");
        for (const char* label :
             german ? std::vector<const char*>{"Summe Netto (BT-109)", "Gesamt Brutto (BT-112)",
                                               "Steuerkategorie (BG-23)"}
                    : std::vector<const char*>{"Net Total (BT-109)", "Gross Total (BT-112)",
                                               "VAT Category (BG-23)"}) {
            EXPECT_NE(body.find(label), std::string::npos) << label;
        }
        EXPECT_EQ(text_of(facts, "line_rows"), std::to_string(page.invoice.lines.size()));
        EXPECT_EQ(text_of(facts, "tax_rows"), std::to_string(page.invoice.tax_breakdowns.size()));
        // 27 is the number of top-level rules in the stylesheet: 25 plain rules plus two @media
        // blocks, each of which counts once. 860px and 999px are the .sheet max-width and the
        // .bw-badge radius from that same sheet.
        EXPECT_EQ(text_of(facts, "style_rules"), "27");
        EXPECT_EQ(text_of(facts, "sheet_max_width"), "860px");
        EXPECT_EQ(text_of(facts, "badge_radius"), "999px");
        EXPECT_EQ(text_of(facts, "banner").empty(), page.invoice.preceding_invoices.empty());
        // Credit notes carry no payment code, so their pages must hold no SVG; every other page
        // must hold exactly one.
        if (credit) {
            EXPECT_EQ(text_of(facts, "svg_count"), "0");
        } else {
            EXPECT_EQ(text_of(facts, "svg_count"), "1");
            EXPECT_EQ(text_of(facts, "svg_namespace"), "http://www.w3.org/2000/svg");
            EXPECT_EQ(text_of(facts, "svg_path_start"), "M4 4h1v1h-1z");
            EXPECT_EQ(text_of(facts, "qr_caption"), "EPC/SEPA GiroCode QR");
        }
        // Each request the page made must be its own file URL; an empty list also passes.
        const std::optional<JsonValue> requests = member(facts, "requests");
        ASSERT_TRUE(requests.has_value());
        for (const JsonValue url : requests->elements()) {
            EXPECT_EQ(url.text(), "file://" + (dir / (page.name + ".html")).string());
        }
    }

    // The code on the rendered page is readable by an independent decoder.
    if (testing::tool_available("command -v zbarimg")) {
        const std::string decoded = testing::run_command(
            "zbarimg -q --raw -Sbinary '" + screenshot + "' 2>/dev/null", "", &status);
        EXPECT_EQ(decoded, epc_payload(preset_b2b_de()).value());
    } else if (testing::tools_required()) {
        ADD_FAILURE() << "required tool missing: zbarimg (zbar-tools)";
    }
}

}  // namespace
}  // namespace brenmoorwick
