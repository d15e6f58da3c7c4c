// The generated hybrid invoice judged by independent PDF tools: qpdf, poppler, zbar, fonttools,
// LittleCMS (through Pillow) and xmllint. No PDF/A validator is packaged, so the PDF/A rules
// that apply to this file are checked piece by piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/qr.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

// Root of the sample corpus. Relative sample paths such as samples/cii/... are appended to it
// after a "/".
const std::string CORPUS = BRENMOORWICK_CORPUS_DIR;
// Python helper run with one of the subcommands fonts, strings or icc and a PDF path. Each test
// that calls it expects its whole output to be exactly "ok\n", so anything else it prints shows up
// as the failure message.
const std::string CHECKER = std::string(BRENMOORWICK_SOURCE_DIR) + "/tests/pdfa3/pdf_check.py";

// Substring test used on every tool's output; an empty piece always matches.
bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The value of one "Key:   value" line of pdfinfo.
std::string info_field(const std::string& info, const std::string& key) {
    // The "\n" prefix lets a key on the very first line match like the others, and a key that
    // merely ends another key cannot match. Because the prefix adds one character, `at` in the
    // prefixed string is the key's own offset in info. Example: for "Pages:          1", at is 0,
    // the search starts at 0 + 5 + 2 = 7 (past "Pages:" and one space), and the remaining spaces
    // are skipped to reach "1".
    const std::size_t at = ("\n" + info).find("\n" + key + ":");
    // A readable sentinel, so a missing field fails EXPECT_EQ with a clear value instead of
    // reading past the text.
    if (at == std::string::npos) return "absent";
    const std::size_t value = info.find_first_not_of(' ', at + key.size() + 2);
    // The value runs to the next line feed. On a last line without one, find gives npos and substr
    // simply takes the rest.
    return info.substr(value, info.find('\n', value) - value);
}

// Each caller reads the tool's output from the returned string and its exit status from *status.
// Callers put every path in single quotes themselves.
std::string shell(const std::string& command, int* status) {
    return testing::run_command(command, "", status);
}

// A name used in PDF file names and traces, paired with the invoice rendered under it.
struct Sample {
    std::string name;
    Invoice invoice;
};

// The five built-in invoices. Tests loop over them to render one PDF per name and language.
std::vector<Sample> presets() {
    return {{"b2b_de", preset_b2b_de()},
            {"b2g_xrechnung", preset_b2g_xrechnung()},
            {"reverse_charge", preset_reverse_charge()},
            {"kleinunternehmer", preset_kleinunternehmer()},
            {"credit_note", preset_credit_note()}};
}

// Each test gets its own temporary folder, and write places every generated PDF there so tool
// output can be saved beside it.
class PdfTools : public ::testing::Test {
  protected:
    // Writes the invoice's PDF and returns its path.
    std::string write(const std::string& name, const Invoice& invoice, const char* language) {
        // The language is part of the file name, so one sample's German and English files coexist,
        // e.g. b2b_de-de.pdf and b2b_de-en.pdf.
        const std::string path = (dir_ / (name + "-" + language + ".pdf")).string();
        // generate_pdf takes the language as the code string "de" or "en", while the checks below
        // take the Language enum; callers convert by the first letter.
        testing::write_file(path, generate_pdf(invoice, language));
        return path;
    }

    // The checks every generated file must pass, with what its page must show.
    void check_with_poppler_and_qpdf(const std::string& path, const Invoice& invoice,
                                     Language language) {
        // Every failure below then names the file it came from.
        SCOPED_TRACE(path);
        int status = 0;
        // stderr is merged into the output so qpdf's warnings are printed when a check fails.
        const std::string check = shell("qpdf --check '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_TRUE(has(check, "No syntax or stream encoding errors found")) << check;

        const std::string info = shell("pdfinfo '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(info_field(info, "Pages"), "1");
        // 595 x 842 points is the A4 page size as pdfinfo reports it.
        EXPECT_EQ(info_field(info, "Page size"), "595 x 842 pts (A4)");
        EXPECT_EQ(info_field(info, "Creator"), "Brenmoorwick 1.0");
        EXPECT_EQ(info_field(info, "Producer"), "Brenmoorwick 1.0.0");
        EXPECT_EQ(info_field(info, "Metadata Stream"), "yes");
        // The Info title is the document title in the page's language, followed by the invoice
        // number.
        EXPECT_EQ(info_field(info, "Title"),
                  std::string(document_title(invoice, language)) + " " + invoice.invoice_number);
        EXPECT_EQ(info_field(info, "Author"), invoice.seller.name);

        const std::string fonts = shell("pdffonts '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        // pdffonts columns after the name are type, encoding, emb, sub and uni. "yes yes no"
        // therefore means embedded, subset and no ToUnicode map, and the six-letter "BRWKAA+"
        // prefix is the subset tag.
        EXPECT_TRUE(has(fonts,
                        "BRWKAA+LiberationSans                TrueType          WinAnsi  "
                        "        yes yes no "))
            << fonts;
        EXPECT_TRUE(has(fonts,
                        "BRWKAB+LiberationSans-Bold           TrueType          WinAnsi  "
                        "        yes yes no "))
            << fonts;

        const std::string text = shell("pdftotext -enc UTF-8 '" + path + "' -", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(has(
            text, std::string(document_title(invoice, language)) + " " + invoice.invoice_number))
            << text;
        // The expected labels depend on the language and on whether the invoice is a credit note,
        // which changes the BT-115 label.
        const bool de = language == Language::De;
        const bool credit = is_credit_note(invoice);
        for (const char* label :
             de ? std::vector<const char*>{"Bezeichnung", "Netto-Gesamtbetrag (BT-109):",
                                           "Steueraufschl\xC3\xBCsselung (BG-23)",
                                           credit ? "Erstattungsbetrag (BT-115):"
                                                  : "Zahlbetrag (BT-115):"}
                : std::vector<const char*>{
                      "Description", "Net Total excl. VAT (BT-109):", "VAT Breakdown (BG-23)",
                      credit ? "Credit / Refund (BT-115):" : "Amount Due (BT-115):"}) {
            EXPECT_TRUE(has(text, label)) << label;
        }
        // At most the first ten item names are looked for, each as truncate_chars cuts it to 56
        // characters.
        for (std::size_t i = 0; i < invoice.lines.size() && i < 10; ++i) {
            EXPECT_TRUE(has(text, truncate_chars(invoice.lines[i].name, 56)))
                << invoice.lines[i].name;
        }
        const Totals& totals = invoice.totals;
        // Each total is looked for in exactly the form pdf_money gives it for this invoice and
        // language.
        for (Decimal amount :
             {totals.tax_exclusive_amount, totals.tax_total_amount, totals.payable_amount}) {
            EXPECT_TRUE(has(text, pdf_money(amount, invoice, language))) << text;
        }

        // Attachments are extracted into a sibling folder, e.g. b2b_de-de.attachments, so each
        // PDF's files stay apart.
        const fs::path out = fs::path(path).replace_extension("attachments");
        fs::create_directories(out);
        shell("pdfdetach -saveall -o '" + out.string() + "' '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        // Exactly one file may be attached.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        // ASSERT stops here, so the comparison below never reads a missing file.
        ASSERT_TRUE(fs::exists(out / "factur-x.xml"));
        // The embedded XML must equal write_cii's output byte for byte. EXPECT_TRUE with == prints
        // a short note instead of both documents.
        EXPECT_TRUE(testing::read_file((out / "factur-x.xml").string()) == write_cii(invoice))
            << "the attachment differs from write_cii";
    }

    // folder_ is declared before dir_, so it is built first; dir_ is a reference into it and would
    // dangle if the order were swapped.
    const testing::TempFolder folder_{"pdf-tools"};
    const fs::path& dir_ = folder_.path();
};

// The do-while(0) wrapper makes the two tool checks act as one statement followed by a semicolon.
#define REQUIRE_PDF_TOOLS()                                                 \
    do {                                                                    \
        BRENMOORWICK_REQUIRE_TOOL("qpdf --version", "qpdf");                \
        BRENMOORWICK_REQUIRE_TOOL("pdfinfo -v", "pdfinfo (poppler-utils)"); \
    } while (0)

// Five presets in two languages give ten files, each put through the full check.
TEST_F(PdfTools, PresetsInBothLanguages) {
    REQUIRE_PDF_TOOLS();
    for (const Sample& sample : presets()) {
        for (const char* language : {"de", "en"}) {
            const std::string path = write(sample.name, sample.invoice, language);
            // "de" maps to Language::De and every other code, here "en", to Language::En.
            check_with_poppler_and_qpdf(path, sample.invoice,
                                        language[0] == 'd' ? Language::De : Language::En);
        }
    }
}

// A missing corpus file is reported with ADD_FAILURE and skipped so the others are still checked.
// A file that fails to parse stops the test through ASSERT.
TEST_F(PdfTools, CorpusInvoices) {
    BRENMOORWICK_REQUIRE_CORPUS();
    REQUIRE_PDF_TOOLS();
    const char* files[] = {
        "samples/cii/cen__CII_example2.xml",
        "samples/cii/kosit-ts-cius__01.01_comprehensive_test_uncefact.xml",
        "samples/cii/cen__huf_example_cii.xml",
        "samples/ubl/cen__ubl-tc434-creditnote1.xml",
        "samples/ubl/kosit-ts-cius__01.01_comprehensive_test_ubl.xml",
    };
    for (const char* file : files) {
        const std::string source = CORPUS + "/" + file;
        if (!fs::exists(source)) {
            ADD_FAILURE() << "corpus file missing: " << source;
            continue;
        }
        // parse_any reads both the CII and the UBL samples in the list.
        Result<ParsedInput> parsed = parse_any(testing::read_file(source));
        ASSERT_TRUE(parsed.ok()) << source;
        // The sample's stem, e.g. cen__CII_example2, names its PDFs.
        const std::string name = fs::path(file).stem().string();
        for (const char* language : {"de", "en"}) {
            check_with_poppler_and_qpdf(write(name, parsed.value().invoice, language),
                                        parsed.value().invoice,
                                        language[0] == 'd' ? Language::De : Language::En);
        }
    }
}

// The payment code on the rendered page gives exactly the EPC payload.
TEST_F(PdfTools, QrCodeOnThePageDecodes) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("pdftoppm -v", "pdftoppm (poppler-utils)");
    BRENMOORWICK_REQUIRE_TOOL("zbarimg --version", "zbarimg (zbar-tools)");
    std::size_t with_code = 0;
    for (const Sample& sample : presets()) {
        SCOPED_TRACE(sample.name);
        const std::string path = write(sample.name, sample.invoice, "de");
        // pdftoppm with -singlefile appends ".png" to this base, so the image is read below as png
        // + ".png".
        const std::string png = path + "-page";
        int status = 0;
        // The page is rendered at 150 dpi for zbarimg.
        shell("pdftoppm -r 150 -png -singlefile '" + path + "' '" + png + "'", &status);
        ASSERT_EQ(status, 0);
        const std::string decoded =
            shell("zbarimg -q --raw -Sbinary '" + png + ".png' 2>/dev/null", &status);
        // An invoice without an EPC payload must show no code at all.
        const std::optional<std::string> payload = epc_payload(sample.invoice);
        if (payload) {
            ++with_code;
            EXPECT_EQ(status, 0);
            EXPECT_EQ(decoded, *payload);
        } else {
            EXPECT_EQ(decoded, "");  // zbarimg finds no symbol
        }
    }
    // At least three presets must actually carry a payment code, so the test cannot pass with no
    // code checked.
    EXPECT_GE(with_code, 3u);
}

// Every font is embedded, its /Widths equal its program's advance widths, and every character
// the page shows is in its program's cmap.
TEST_F(PdfTools, FontsMatchTheirPrograms) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import fontTools'", "python3-fonttools");
    Invoice umlauts = preset_b2b_de();
    // A buyer name made of characters beyond ASCII, including some with no WinAnsi code, so the
    // font check covers more than the presets' own text.
    umlauts.buyer.name =
        "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC "
        "\xE2\x80\x93 \xE2\x80\x94 \xC2\xA0\xC2\xBF\xC3\xBF \xC5\x82 "
        "\xE2\x80\xA2\xE2\x80\xA6 \xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x9A\xE2\x80\x98\xE2"
        "\x80\x99";
    std::vector<Sample> samples = presets();
    samples.push_back({"umlauts", umlauts});
    for (const Sample& sample : samples) {
        for (const char* language : {"de", "en"}) {
            const std::string path = write(sample.name, sample.invoice, language);
            int status = 0;
            const std::string report =
                shell("/usr/bin/python3 '" + CHECKER + "' fonts '" + path + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << path << "\n" << report;
            // Any report other than "ok\n" fails, even when the script's status is zero.
            EXPECT_EQ(report, "ok\n") << path;
        }
    }
}

// pdfinfo decodes the Info strings as any reader does: the invoice's own characters, on one line.
TEST_F(PdfTools, InfoShowsTheInvoiceTextsExactly) {
    REQUIRE_PDF_TOOLS();
    struct Case {
        const char* name;
        std::string number;
        std::string seller;
        std::string author;
    };
    const std::string dash_euro =
        "M\xC3\xBC"
        "ller \xE2\x80\x93 S\xC3\xB6hne \xE2\x82\xAC GmbH";
    const std::string cjk =
        "\xE5\x8C\x97\xE4\xBA\xAC\xE6\x9C\x89\xE9\x99\x90\xE5\x85\xAC\xE5\x8F\xB8";
    // The third case shows the Info Author with the line break and the tab each turned into one
    // space, while the invoice number and the first two names pass through unchanged.
    const Case cases[] = {
        {"dash-euro",
         "RE\xE2\x80\x93"
         "2026\xE2\x82\xAC"
         "1",
         dash_euro, dash_euro},
        {"cjk", "R-1", cjk, cjk},
        {"breaks", "R-2", "MVM Musterhafter\r\nVersicherungsverein\tAG",
         "MVM Musterhafter Versicherungsverein AG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invoice invoice = preset_b2b_de();
        invoice.invoice_number = c.number;
        invoice.seller.name = c.seller;
        const std::string path = write(c.name, invoice, "de");
        int status = 0;
        const std::string info = shell("pdfinfo -enc UTF-8 '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        // preset_b2b_de is titled "RECHNUNG" in German, and the number follows as stored.
        EXPECT_EQ(info_field(info, "Title"), "RECHNUNG " + c.number);
        EXPECT_EQ(info_field(info, "Author"), c.author);
        EXPECT_EQ(info_field(info, "Creator"), "Brenmoorwick 1.0");
    }
}

// A table row's position number as poppler places it: the word at x 42 beside an item text at
// x 68. Its size comes from the heights of the two words, since the item text is drawn in the
// same font at 8.5 points.
struct PositionWord {
    // Word text as pdftotext shows it, such as "80005.".
    std::string text;
    // Right edge of the word, compared with the item text's left edge at 68.
    double x_max;
    // Font size estimated from the ratio of word heights.
    double size;
};

// Reads pdftotext -bbox output line by line. Each "<word xMin=..." line gives four coordinates and
// the text between '>' and the next '<'.
std::vector<PositionWord> position_words(const std::string& bbox) {
    struct Word {
        double x_min;
        double x_max;
        double y_min;
        double y_max;
        std::string text;
    };
    std::vector<Word> words;
    const std::string open = "<word xMin=\"";
    // Searching again from at + 1 moves to the next word element.
    for (std::size_t at = bbox.find(open); at != std::string::npos; at = bbox.find(open, at + 1)) {
        const std::string line = bbox.substr(at, bbox.find('\n', at) - at);
        auto attribute = [&](const std::string& name) {
            // Skips the attribute name plus '="' to reach its number, e.g. xMin="42.000000" yields
            // 42.
            const std::size_t value = line.find(name + "=\"") + name.size() + 2;
            return std::stod(line.substr(value, line.find('"', value) - value));
        };
        const std::size_t text = line.find('>') + 1;
        words.push_back({attribute("xMin"), attribute("xMax"), attribute("yMin"), attribute("yMax"),
                         line.substr(text, line.find('<', text) - text)});
    }
    std::vector<PositionWord> found;
    for (const Word& id : words) {
        // Only words starting exactly at x 42, the position column, count as numbers.
        if (id.x_min != 42.0) continue;
        for (const Word& item : words) {
            // Words of one row share their baseline, so their heights overlap; the column
            // heads are no row.
            if (item.x_min != 68.0 || item.y_max <= id.y_min || id.y_max <= item.y_min ||
                item.text == "Bezeichnung" || item.text == "Description") {
                continue;
            }
            found.push_back(
                {id.text, id.x_max, 8.5 * (id.y_max - id.y_min) / (item.y_max - item.y_min)});
        }
    }
    return found;
}

// Each row's position number ends 2 points before its item text at x 68 and is at least 6
// points high.
void expect_position_numbers_clear(const std::string& bbox) {
    const std::vector<PositionWord> numbers = position_words(bbox);
    for (const PositionWord& number : numbers) {
        // 66 is 2 points before the item text's edge at 68.
        EXPECT_LE(number.x_max, 66.0) << number.text;
        // 0.01 of slack absorbs the rounding in poppler's coordinates.
        EXPECT_GE(number.size, 6.0 - 0.01) << number.text;
    }
    // Without this, a page whose rows were not found would pass the loop above with nothing
    // checked.
    EXPECT_FALSE(numbers.empty()) << "no table rows found";
}

// The page text as a reader extracts it: line breaks in a name as single spaces, the quotes as
// ASCII marks, the ellipsis and bullet as themselves, and no "?" anywhere.
TEST_F(PdfTools, PageShowsTextsOnOneLineAndClearOfEachOther) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("pdftotext -v", "pdftotext (poppler-utils)");
    Invoice invoice = preset_b2b_de();
    invoice.seller.name = "MVM Musterhafter\r\nVersicherungsverein";
    invoice.buyer.name = "Herrn\r\n\tMax\tMustermann";
    // Nine digits exceed the six-character cap, so the cell must show "12345." (checked below).
    invoice.lines[0].id = "123456789";
    invoice.lines[0].name =
        "\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\xA6 \xE2\x80\xA2 \xE2\x80\x9A"
        "a\xE2\x80\x98 \xE2\x80\x99s";
    const std::string path = write("one-line", invoice, "de");
    int status = 0;
    const std::string text = shell("pdftotext -enc UTF-8 '" + path + "' -", &status);
    EXPECT_EQ(status, 0);
    for (const char* shown : {"MVM Musterhafter Versicherungsverein", "Herrn Max Mustermann",
                              "\"Zitat\" \xE2\x80\xA6 \xE2\x80\xA2 'a' 's"}) {
        EXPECT_TRUE(has(text, shown)) << shown << "\n" << text;
    }
    // Any character without a WinAnsi code would show as '?', so none may appear anywhere.
    EXPECT_FALSE(has(text, "?")) << text;
    const std::string bbox = shell("pdftotext -bbox '" + path + "' -", &status);
    expect_position_numbers_clear(bbox);
    // Cut to five characters plus "." and drawn at a smaller size, rather than cut further at 8.5
    // points.
    EXPECT_TRUE(has(bbox, ">12345.</word>")) << bbox;  // was "1234.": now drawn smaller instead

    // The corpus part runs only when the corpus is present; the checks above stand on their own.
    if (!BRENMOORWICK_CORPUS_FOUND()) return;
    for (const char* file : {"samples/cii/kosit-ts-standard__01.05a-INVOICE_uncefact.xml",
                             "samples/ubl/kosit-ts-standard__01.05a-INVOICE_ubl.xml"}) {
        SCOPED_TRACE(file);
        Result<ParsedInput> parsed = parse_any(testing::read_file(CORPUS + "/" + file));
        ASSERT_TRUE(parsed.ok());
        const std::string corpus_pdf =
            write(fs::path(file).stem().string(), parsed.value().invoice, "de");
        expect_position_numbers_clear(shell("pdftotext -bbox '" + corpus_pdf + "' -", &status));
    }
}

// Position numbers as poppler shows them: the common six-digit ones whole and apart, longer
// ones cut to five characters and ".", each drawn at the largest size from 8.5 points down to 6
// at which it ends 2 points before the item text; only very wide letters are cut further.
TEST_F(PdfTools, PositionNumbersShowWholeAndApart) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("pdftotext -v", "pdftotext (poppler-utils)");
    struct Row {
        const char* id;
        const char* shown;
        double size;
    };
    // Six digits fit at 7.0, a cut "80005." or "Semin." at 7.5, and "1" at the row's own 8.5. Only
    // wide W's need the smallest size plus a further cut.
    const Row rows[] = {
        {"000010", "000010", 7.0},     {"000020", "000020", 7.0},
        {"000030", "000030", 7.0},     {"123456", "123456", 7.0},
        {"8000593202", "80005.", 7.5}, {"Seminar: Grundlagen", "Semin.", 7.5},
        {"WWWWWWWW", "WWW.", 6.0},     {"1", "1", 8.5},
    };
    Invoice invoice = preset_b2b_de();
    // The first line is copied once per row, and only the ids differ, so every row has the same
    // item text at x 68.
    invoice.lines.assign(std::size(rows), invoice.lines.front());
    for (std::size_t i = 0; i < std::size(rows); ++i) invoice.lines[i].id = rows[i].id;
    int status = 0;
    const std::string bbox =
        shell("pdftotext -bbox '" + write("position-numbers", invoice, "de") + "' -", &status);
    ASSERT_EQ(status, 0);
    expect_position_numbers_clear(bbox);
    const std::vector<PositionWord> numbers = position_words(bbox);
    // One number per row, in page order, so index i matches rows[i].
    ASSERT_EQ(numbers.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(numbers[i].text, rows[i].shown) << rows[i].id;
        EXPECT_NEAR(numbers[i].size, rows[i].size, 0.01) << rows[i].id;
    }

    // The ten-digit numbers of this file differ from their fifth digit on.
    if (!BRENMOORWICK_CORPUS_FOUND()) return;
    Result<ParsedInput> parsed = parse_any(
        testing::read_file(CORPUS + "/samples/ubl/kosit-ts-standard__01.06a-INVOICE_ubl.xml"));
    ASSERT_TRUE(parsed.ok());
    const std::string corpus_bbox = shell(
        "pdftotext -bbox '" + write("kosit-01.06a", parsed.value().invoice, "de") + "' -", &status);
    expect_position_numbers_clear(corpus_bbox);
    std::vector<std::string> shown;
    for (const PositionWord& number : position_words(corpus_bbox)) shown.push_back(number.text);
    // Seven rows. The five characters kept from each ten-digit number show only two distinct
    // prefixes.
    EXPECT_EQ(shown, (std::vector<std::string>{"80005.", "80006.", "80006.", "80006.", "80006.",
                                               "80006.", "80006."}));
}

// A wrapped text with more lines than the page shows ends the last one shown in " …"; the
// rental invoice's terms say in a third line that they ask for no payment.
TEST_F(PdfTools, CutTextsEndInAMark) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("pdftotext -v", "pdftotext (poppler-utils)");
    int status = 0;
    const std::string fits =
        shell("pdftotext -enc UTF-8 '" + write("b2b_de", preset_b2b_de(), "de") + "' -", &status);
    EXPECT_EQ(status, 0);
    // A text that fits must end its section without the " …" mark.
    ASSERT_TRUE(has(fits, "ZAHLUNGSINFORMATIONEN (SEPA)\n")) << fits;
    EXPECT_FALSE(has(fits, "\xE2\x80\xA6")) << fits;

    if (!BRENMOORWICK_CORPUS_FOUND()) return;
    Result<ParsedInput> parsed =
        parse_any(testing::read_file(CORPUS + "/samples/cii/zfc__EN16931_Miete.cii.xml"));
    ASSERT_TRUE(parsed.ok());
    const std::string text = shell(
        "pdftotext -enc UTF-8 '" + write("miete", parsed.value().invoice, "de") + "' -", &status);
    EXPECT_EQ(status, 0);
    // The third shown line of the rental invoice's terms ends in " …", proving that lines beyond
    // it were dropped.
    EXPECT_TRUE(has(text,
                    "ZAHLUNGSINFORMATIONEN (SEPA)\n"
                    "Die Leistung wurde erbracht im Zeitraum zwischen \xC3\x9C"
                    "bergabe und R\xC3\xBC"
                    "ckgabe.\n"
                    "Der Rechnungsbetrag wird \xC3\xBC"
                    "ber Ihre MasterCard-Kreditkarte abgebucht. \xE2\x80\xA6\n"))
        << text;
}

// However long a text, no string in the file exceeds the PDF/A limit of 32767 bytes (as the
// strings of qpdf's objects show); 10000 characters still stand whole.
TEST_F(PdfTools, NoStringBeyondThePdfaLimit) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 --version", "python3");
    std::string umlauts;
    for (int i = 0; i < 40000; ++i) umlauts += "\xC3\xB6";
    Invoice long_texts = preset_b2b_de();
    // Three fields far beyond 32767 bytes. The umlaut city is 80000 bytes as UTF-8 but only 40000
    // characters.
    long_texts.seller.name = std::string(40000, 'S');
    long_texts.buyer.address.city = umlauts;
    long_texts.lines[0].name = std::string(40000, 'L');
    Invoice ten_thousand = preset_b2b_de();
    ten_thousand.seller.name = std::string(10000, 'S');
    // In the Info Author, 40000 characters come out as 16381 characters and a ".", while 10000
    // stand whole.
    const std::pair<Sample, std::string> cases[] = {
        {{"long", long_texts}, std::string(16381, 'S') + "."},
        {{"ten-thousand", ten_thousand}, std::string(10000, 'S')},
    };
    for (const auto& [sample, author] : cases) {
        SCOPED_TRACE(sample.name);
        const std::string path = write(sample.name, sample.invoice, "de");
        int status = 0;
        const std::string check = shell("qpdf --check '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        const std::string report =
            shell("/usr/bin/python3 '" + CHECKER + "' strings '" + path + "' 2>&1", &status);
        // The strings check must print exactly "ok\n", meaning no string in the file exceeds the
        // limit.
        EXPECT_EQ(report, "ok\n");
        const std::string info = shell("pdfinfo -enc UTF-8 '" + path + "'", &status);
        // == inside EXPECT_TRUE avoids printing strings many thousands of characters long when it
        // fails.
        EXPECT_TRUE(info_field(info, "Author") == author);
    }
}

TEST_F(PdfTools, OutputIntentProfileOpensInLittleCms) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'from PIL import ImageCms'", "python3-pil");
    const std::string path = write("b2b_de", preset_b2b_de(), "de");
    int status = 0;
    const std::string report =
        shell("/usr/bin/python3 '" + CHECKER + "' icc '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report, "ok\n");
}

TEST_F(PdfTools, XmpPacketIsWellFormedWithPdfaIdentification) {
    REQUIRE_PDF_TOOLS();
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    Invoice escaped = preset_b2b_de();
    // XML's special characters in the name and the number test that the packet escapes them.
    escaped.seller.name = "A & B <C> \"D\"";
    escaped.invoice_number = "R<1>&2";
    std::vector<Sample> samples = presets();
    samples.push_back({"escaped", escaped});
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const std::string path = write(sample.name, sample.invoice, "de");
        const std::string xmp = path + ".xmp";
        int status = 0;
        // The test relies on object 7 holding the XMP stream. --filtered-stream-data writes its
        // decoded bytes, which must equal xmp_packet exactly.
        shell("qpdf --show-object=7 --filtered-stream-data '" + path + "' > '" + xmp + "'",
              &status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(testing::read_file(xmp) == xmp_packet(sample.invoice));
        const std::string lint = shell("xmllint --noout --nonet '" + xmp + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << lint;
        // The XPath checks run only for the escaped sample and the credit note; all samples get
        // the well-formedness check.
        if (sample.name != "escaped" && sample.name != "credit_note") continue;

        // xmllint ends the value with a line feed.
        auto xpath = [&](const std::string& expression) {
            std::string value =
                shell("xmllint --nonet --xpath '" + expression + "' '" + xmp + "' 2>&1", &status);
            // The trailing line feed is removed so values compare with plain strings.
            if (!value.empty() && value.back() == '\n') value.pop_back();
            return value;
        };
        const std::string id = "http://www.aiim.org/pdfa/ns/id/";
        // part 3 with conformance B identifies the file as PDF/A-3B.
        EXPECT_EQ(xpath("string(//*[local-name()=\"part\" and namespace-uri()=\"" + id + "\"])"),
                  "3");
        EXPECT_EQ(
            xpath("string(//*[local-name()=\"conformance\" and namespace-uri()=\"" + id + "\"])"),
            "B");
        EXPECT_EQ(xpath("string(//*[namespace-uri()=\"http://www.aiim.org/pdfa/ns/schema#\" and "
                        "local-name()=\"namespaceURI\"])"),
                  "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#");
        // The extension schema must declare four properties.
        EXPECT_EQ(xpath("count(//*[namespace-uri()=\"http://www.aiim.org/pdfa/ns/property#\" and "
                        "local-name()=\"name\"])"),
                  "4");
        EXPECT_EQ(xpath("string(//*[namespace-uri()=\"urn:factur-x:pdfa:CrossIndustryDocument:"
                        "invoice:1p0#\" and local-name()=\"DocumentFileName\"])"),
                  "factur-x.xml");
        EXPECT_EQ(xpath("string(//*[namespace-uri()=\"http://purl.org/dc/elements/1.1/\" and "
                        "local-name()=\"creator\"])"),
                  sample.invoice.seller.name);
        // The XMP title uses the English document title, even though this PDF was written in
        // German.
        const std::string title = std::string(document_title(sample.invoice, Language::En)) + " " +
                                  sample.invoice.invoice_number;
        EXPECT_EQ(xpath("string(//*[namespace-uri()=\"http://purl.org/dc/elements/1.1/\" and "
                        "local-name()=\"title\"])"),
                  title);
    }
}

// The file structure PDF/A asks for, as qpdf reads it.
TEST_F(PdfTools, CatalogAssociatesTheEmbeddedFile) {
    REQUIRE_PDF_TOOLS();
    const std::string path = write("b2b_de", preset_b2b_de(), "de");
    int status = 0;
    auto object = [&](int number) {
        return shell("qpdf --show-object=" + std::to_string(number) + " '" + path + "'", &status);
    };
    // The test relies on fixed object numbers: 1 is the catalog, 8 the output intent, 9 its
    // profile, 10 the file specification and 11 the embedded file.
    const std::string catalog = object(1);
    EXPECT_TRUE(has(catalog, "/AF [ 10 0 R ]")) << catalog;
    EXPECT_TRUE(has(catalog, "/OutputIntents [ 8 0 R ]")) << catalog;
    const std::string filespec = object(10);
    for (const char* key : {"/F (factur-x.xml)", "/UF (factur-x.xml)",
                            "/AFRelationship /Alternative", "/EF << /F 11 0 R /UF 11 0 R >>"}) {
        EXPECT_TRUE(has(filespec, key)) << filespec;
    }
    const std::string embedded = object(11);
    // "/text#2fxml" is the name text/xml with its '/' written as the escape #2f.
    for (const char* key : {"/Subtype /text#2fxml", "/CheckSum <", "/ModDate (D:", "/Size "}) {
        EXPECT_TRUE(has(embedded, key)) << embedded;
    }
    const std::string intent = object(8);
    EXPECT_TRUE(has(intent, "/DestOutputProfile 9 0 R")) << intent;
    EXPECT_TRUE(has(intent, "/S /GTS_PDFA1")) << intent;
    const std::string trailer = shell("qpdf --show-object=trailer '" + path + "'", &status);
    // The trailer must carry a file /ID array.
    EXPECT_TRUE(has(trailer, "/ID [ <")) << trailer;
}

}  // namespace
}  // namespace brenmoorwick
