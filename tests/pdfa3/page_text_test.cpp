#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"

namespace brenmoorwick {
namespace {

TEST(PdfNumbers, ExactBinaryValueRoundedTiesToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {48, 1, "48.0"},
        {0.84, 2, "0.84"},
        {1, 2, "1.00"},
        {569, 1, "569.0"},
        {22.484, 1, "22.5"},
        {0.125, 2, "0.12"},  // exact tie
        {0.375, 2, "0.38"},
        {0.45, 1, "0.5"},
        {82.0 / 29, 2, "2.83"},
        {578.5, 1, "578.5"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_fixed(out, c.value, c.decimals);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(PdfString, WinAnsiBytesWithEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"F\xC3\xA4llig am (BT-9):", "F\\344llig am \\(BT-9\\):"},
        {"\xE2\x82\xAC", "\\200"},                   // euro sign
        {"\xE2\x80\x93\xE2\x80\x94", "\\226\\227"},  // en and em dash
        {" \xC2\xB7 ", " \\267 "},                   // middle dot
        {"\xC3\xBF\xC2\xA0", "\\377\\240"},          // top of Latin-1, no-break space
        {"\xC5\x82", "?"},                           // Polish l with stroke
        {"\xE2\x80\xA2\xE2\x80\xA6",
         "\\225\\205"},  // bullet and ellipsis, now mapped to their glyphs
        // Typographic quotes have WinAnsi codes but no glyph in the fonts: ASCII marks instead.
        {"\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x9A\xE2\x80\x98\xE2\x80\x99", "\"\"\"'''"},
        {"a\\b", "a\\\\b"},
        {"line\nbreak\t\x7F", "line?break??"},
        {"\xC2\x80\xC2\x9F", "??"},  // C1 controls
        {"\xFF"
         "x\xC3",
         "?x?"},                    // bytes that are not UTF-8
        {"\xF0\x9F\x98\x80", "?"},  // one character beyond the BMP
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(pdf_string(text), expected) << text;
    EXPECT_EQ(to_winansi("\xC3\xA4\xE2\x82\xAC\xC5\x82(x)"), "\xE4\x80?(x)");
}

TEST(PdfText, OneTextObject) {
    std::string out;
    pdf_text(out, "F2", 17.5, 48, 787, {1, 1, 1}, "RECHNUNG RE-7");
    EXPECT_EQ(out,
              "BT /F2 17.5 Tf 1.00 1.00 1.00 rg 1 0 0 1 48.0 787.0 Tm (RECHNUNG RE-7) Tj ET\n");
}

TEST(PdfText, RightAlignedByTheFontWidths) {
    EXPECT_NEAR(pdf_text_width("F2", 8.8, "Netto"), 22.484, 1e-9);
    std::string out;
    pdf_text_right(out, "F2", 8.8, 554, 100, {0, 0, 0}, "Netto");
    EXPECT_NE(out.find(" 531.5 100.0 Tm (Netto)"), std::string::npos) << out;
    // The regular face is narrower: "i" is 222 there, 278 in bold.
    EXPECT_NEAR(pdf_text_width("F1", 10, "ii"), 4.44, 1e-9);
    EXPECT_NEAR(pdf_text_width("F2", 10, "ii"), 5.56, 1e-9);
    // Characters outside WinAnsi are measured as the '?' that is shown, a line break as a space.
    EXPECT_EQ(pdf_text_width("F1", 10, "\xC5\x82"), pdf_text_width("F1", 10, "?"));
    EXPECT_EQ(pdf_text_width("F1", 10, "a\r\n\tb"), pdf_text_width("F1", 10, "a b"));

    out.clear();
    pdf_text_right(out, "F1", 8.5, 100, 50, {0, 0, 0}, std::string(40, 'W'));
    EXPECT_NE(out.find(" 36.0 50.0 Tm "), std::string::npos) << out;
}

TEST(GlyphWidths, TellingRows) {
    struct Row {
        unsigned code;
        int regular;
        int bold;
    };
    const Row rows[] = {{32, 278, 278},  {33, 278, 333},  {48, 556, 556},   {57, 556, 556},
                        {65, 667, 722},  {87, 944, 944},  {97, 556, 556},   {102, 278, 333},
                        {105, 222, 278}, {109, 833, 889}, {160, 278, 278},  {196, 667, 722},
                        {228, 556, 556}, {252, 556, 611}, {128, 556, 556},  {133, 1000, 1000},
                        {149, 350, 350}, {150, 556, 556}, {151, 1000, 1000}};
    for (const Row& row : rows) {
        EXPECT_EQ(GLYPH_WIDTHS_REGULAR[row.code - 32], row.regular) << row.code;
        EXPECT_EQ(GLYPH_WIDTHS_BOLD[row.code - 32], row.bold) << row.code;
    }
    for (unsigned code = 127; code <= 159; ++code) {
        if (code == 128 || code == 133 || code == 149 || code == 150 || code == 151) continue;
        EXPECT_EQ(GLYPH_WIDTHS_REGULAR[code - 32], 750) << code;
        EXPECT_EQ(GLYPH_WIDTHS_BOLD[code - 32], 750) << code;
    }
}

TEST(TruncateChars, CountsCharactersNotBytes) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"ABCDEFGH", 6, "ABCDE."},
        {"ABCDEF", 6, "ABCDEF"},
        {"", 6, ""},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6", 4, "\xC3\x84\xC3\x96\xC3\x9C."},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4", 4, "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "."},
        {"ab\r\ncd", 5, "ab cd"},  // counted once on one line
        {"ab\r\ncdef", 5, "ab c."},
    };
    for (const auto& [text, n, expected] : cases) EXPECT_EQ(truncate_chars(text, n), expected);
}

TEST(SingleLine, RunsOfBreaksBecomeOneSpace) {
    const std::pair<std::string, std::string> cases[] = {
        {"MVM Musterhafter\nVersicherungsverein", "MVM Musterhafter Versicherungsverein"},
        {"Herrn\r\n\tMax", "Herrn Max"},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         "a b c d"},  // NEL, line and paragraph separator
        {"\r\nx\n", " x "},
        {"a \n b", "a   b"},  // spaces are not breaks
        {"a\x0B\x0C\xC2\xA0"
         "b",
         "a\x0B\x0C\xC2\xA0"
         "b"},                // nor is other white space
        {"\xFF\n", "\xFF "},  // bytes that are not UTF-8 stay
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(single_line(text), expected) << text;
}

// The position number's column: 24 points of F1, tried from 8.5 down to 6 in half points.
TEST(FitWidth, LargestSizeThatFitsThenCutAtTheSmallest) {
    constexpr double sizes[] = {8.5, 8.0, 7.5, 7.0, 6.5, 6.0};
    struct Case {
        std::string text;
        std::string shown;
        double size;
    };
    const Case cases[] = {
        {"1", "1", 8.5},              // the row's own size
        {"12345", "12345", 8.5},      // 23.6 points
        {"00WW", "00WW", 8.0},        // exactly 24 points at 8: the limit counts as fitting
        {"123456", "123456", 7.0},    // was "1234." at 8.5: now drawn whole, smaller (23.4 points)
        {"WWW", "WWW", 8.0},          // was "WW." at 8.5: now drawn whole, smaller
        {"80005.", "80005.", 7.5},    // the marker of the six-character cut is measured too
        {"iiiiiii", "iiiiiii", 8.5},  // no count of its own: the six-character cap comes first
        {"WWWWWW", "WWW.", 6.0},      // 34.0 points even at 6: cut there, keeping the marker
        {"WWWWW.", "WWW.", 6.0},      // a marker already there is not doubled
        {"1\r\n2", "1 2", 8.5},       // measured on one line
        {"", "", 8.5},
    };
    for (const Case& c : cases) {
        const SizedText fitted = fit_width(c.text, "F1", sizes, 24);
        EXPECT_EQ(fitted.text, c.shown) << c.text;
        EXPECT_EQ(fitted.size, c.size) << c.text;
        EXPECT_LE(pdf_text_width("F1", fitted.size, fitted.text), 24) << c.text;
    }
}

// A text object never holds a string beyond the PDF/A limit of 32767 bytes.
TEST(PdfText, CutToTheStringLimit) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(32767, 'x'), std::string(32767, 'x')},
        {std::string(40000, 'x'), std::string(32766, 'x') + "."},
        {"\r\n" + std::string(32767, 'x'), " " + std::string(32765, 'x') + "."},
    };
    for (const auto& [text, shown] : cases) {
        std::string out;
        pdf_text(out, "F1", 8, 42, 100, {0, 0, 0}, text);
        EXPECT_TRUE(out.find("Tm (" + shown + ") Tj") != std::string::npos) << text.size();
    }
    std::string umlauts;
    for (int i = 0; i < 40000; ++i) umlauts += "\xC3\xA4";
    std::string out;
    pdf_text(out, "F1", 8, 42, 100, {0, 0, 0}, umlauts);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\\'), 32766);  // one octal escape per byte
}

TEST(WrapText, FillsLinesWordByWord) {
    using Lines = std::vector<std::string>;
    const std::string long_word(60, 'x');
    EXPECT_EQ(wrap_text(long_word, 54), Lines{long_word});
    EXPECT_EQ(wrap_text("  ", 54), Lines{});
    EXPECT_EQ(wrap_text("", 54), Lines{});
    EXPECT_EQ(wrap_text("aa bb cc", 5), (Lines{"aa bb", "cc"}));
    // Runs of white space, Unicode ones included, count as one break and vanish at the edges.
    EXPECT_EQ(wrap_text(" aa \t\n bb\xC2\xA0\xE2\x80\x83"
                        "cc  ",
                        8),
              (Lines{"aa bb cc"}));
    EXPECT_EQ(wrap_text("a " + long_word + " b", 10), (Lines{"a", long_word, "b"}));
    // Limits count characters: five umlauts are five, not ten.
    EXPECT_EQ(wrap_text("\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6", 5),
              (Lines{"\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6"}));
}

// A text with more lines than are shown ends its last shown line in " …", within the width.
TEST(WrapTextShown, MarksTheLastLineOnlyWhenLinesAreDropped) {
    using Lines = std::vector<std::string>;
    const std::string mark = " \xE2\x80\xA6";
    struct Case {
        const char* what;
        std::string text;
        std::size_t n;
        std::size_t max_lines;
        Lines shown;
    };
    const Case cases[] = {
        {"fits in the lines shown", "aaaa bbbb cccc", 9, 2, {"aaaa bbbb", "cccc"}},
        {"fewer lines than shown", "aaaa", 9, 2, {"aaaa"}},
        {"cut inside a word", "aaaa bbbb cccc dddd", 9, 1, {"aaaa bb" + mark}},
        {"the space before the mark dropped", "aaaaaa bb cccc", 9, 1, {"aaaaaa" + mark}},
        {"a short line keeps all of it", "aa bbbbbbbbb", 9, 1, {"aa" + mark}},
        {"a word longer than the width",
         std::string(60, 'x') + " y",
         54,
         1,
         {std::string(52, 'x') + mark}},
        {"characters, not bytes",
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6 x",
         9,
         1,
         {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6" + mark}},
        {"no lines", "  ", 9, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text_shown(c.text, c.n, c.max_lines), c.shown) << c.what;
}

TEST(PdfMoney, LanguageFormAndCurrencyAsStored) {
    Invoice invoice = default_invoice();
    invoice.currency = " eur";
    const Decimal amount = parse_decimal("-1234567.891").value();
    EXPECT_EQ(pdf_money(amount, invoice, Language::De), "-1.234.567,89  eur");
    EXPECT_EQ(pdf_money(amount, invoice, Language::En), "-1,234,567.89  eur");
}

TEST(PrecedingInvoiceRef, DateInTheLanguage) {
    PrecedingInvoice preceding{"R-1", "2026-01-05"};
    EXPECT_EQ(pdf_preceding_invoice_ref(preceding, Language::En), "R-1 dated 2026-01-05");
    EXPECT_EQ(pdf_preceding_invoice_ref(preceding, Language::De), "R-1 vom 2026-01-05");
    preceding.issue_date.reset();
    EXPECT_EQ(pdf_preceding_invoice_ref(preceding, Language::De), "R-1");
}

}  // namespace
}  // namespace brenmoorwick
