/*
 * Builds PDF/A-3 invoice files with generate_pdf and build_pdf and checks them by reading raw
 * bytes back through small local helpers. object_text finds an object by its header and returns
 * its body. stream_data cuts the stream out of that body and inflates it when the dictionary names
 * FlateDecode. info_entry decodes a UTF-16BE hex string from object 12. The checks rely on the
 * writer's fixed object numbers and on byte-identical output for the same input, so a change to
 * object order or numbering must be mirrored in the numbers used here.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/md5.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// An unanchored substring test: a piece can match anywhere in the text, stream data included.
bool has(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

// The text between "N 0 obj\n" and "endobj" of one object.
std::string object_text(const std::string& pdf, int number) {
    // The leading newline keeps object 1 from matching the tail of "11 0 obj". Object 1 is still
    // found because the header ends in a newline.
    const std::string start = "\n" + std::to_string(number) + " 0 obj\n";
    const std::size_t at = pdf.find(start);
    // An absent object gives an empty text, so the callers' substring checks fail instead of
    // throwing.
    if (at == std::string::npos) return "";
    const std::size_t body = at + start.size();
    // Without a following "endobj\n", find returns npos and the length wraps to a huge value;
    // substr then clamps it to the rest of the file.
    return pdf.substr(body, pdf.find("endobj\n", body) - body);
}

// The stream data of one object, inflated when it is compressed.
std::string stream_data(const std::string& pdf, int number) {
    const std::string text = object_text(pdf, number);
    // The +8 skips "\nstream\n". The end is the last "\nendstream\n", so the word "endstream"
    // inside the data does not cut it short.
    const std::size_t data = text.find("\nstream\n") + 8;
    const std::string raw = text.substr(data, text.rfind("\nendstream\n") - data);
    // Only the dictionary before the data is searched for the filter name, so compressed bytes
    // cannot change the decision.
    if (!has(text.substr(0, data), "/FlateDecode")) return raw;
    Result<std::string> inflated = zlib_decompress(raw);
    // A failed inflate returns a marker text instead of throwing, so the failing comparison shows
    // the error.
    return inflated.ok() ? inflated.value() : "not zlib: " + inflated.error().to_string();
}

// The Info entry as UTF-8, when it is a hexadecimal UTF-16BE string with the byte order mark;
// otherwise a text saying what it is instead.
std::string info_entry(const std::string& pdf, const std::string& key) {
    const std::string info = object_text(pdf, 12);
    // Only the hex form that begins with the FEFF byte order mark is accepted; any other form
    // reports its absence.
    const std::string start = "/" + key + " <FEFF";
    const std::size_t at = info.find(start);
    if (at == std::string::npos) return "no UTF-16 entry /" + key;
    const std::size_t begin = at + start.size();
    const std::string hex = info.substr(begin, info.find('>', begin) - begin);
    // Each UTF-16 unit is four hex digits, so a length that is not a multiple of four cannot be
    // decoded.
    if (hex.size() % 4 != 0) return "odd length";
    std::string out;
    char32_t high = 0;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        const auto unit = static_cast<char32_t>(std::stoul(hex.substr(i, 4), nullptr, 16));
        // A high surrogate is held for the next unit. For example, D83D then DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
            continue;
        }
        // When no high surrogate is pending, high is zero and the unit is appended as the code
        // point itself.
        append_utf8(out, high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : unit);
        high = 0;
    }
    return out;
}

// Upper-case hex of the 16-byte MD5 digest, the form compared against /CheckSum and /ID below.
std::string md5_hex(std::string_view data) {
    const std::array<std::uint8_t, 16> digest = md5(data);
    return hex_upper({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

// Each byte gives two upper-case digits, and the leading zero is kept. The NUL case needs the
// length-taking string constructor so the literal is not cut at the zero byte.
TEST(HexUpper, TwoDigitsPerByte) {
    EXPECT_EQ(hex_upper("\x0A\xFF"), "0AFF");
    EXPECT_EQ(hex_upper(std::string("\x00\x01", 2)), "0001");
    EXPECT_EQ(hex_upper(""), "");
}

// rfind(prefix, 0) returns 0 only when the array starts with the prefix. With single spaces and no
// padding, 223 spaces mean 224 entries in each table.
TEST(FontWidthsArray, TheGlyphWidthTables) {
    const std::string regular = font_widths_array(false);
    const std::string bold = font_widths_array(true);
    EXPECT_EQ(regular.rfind("[278 278 355 556 556 889 667 191 ", 0), 0u);
    EXPECT_EQ(bold.rfind("[278 333 474 556 556 889 722 238 ", 0), 0u);
    for (const std::string& array : {regular, bold}) {
        EXPECT_EQ(array.back(), ']');
        EXPECT_EQ(std::count(array.begin(), array.end(), ' '), 223);
    }
}

// These uncompressed sizes are also the /Length1 values that EmbeddedFileAndDocumentId expects for
// objects 14 and 16.
TEST(FontPrograms, SubsetsOfTheStatedSize) {
    const std::string_view regular = font_program_regular();
    const std::string_view bold = font_program_bold();
    EXPECT_EQ(regular.size(), 15332u);
    EXPECT_EQ(bold.size(), 15408u);
    for (std::string_view program : {regular, bold}) {
        EXPECT_EQ(program.substr(0, 4), std::string_view("\x00\x01\x00\x00", 4));  // sfnt 1.0
        EXPECT_EQ(program[5], 14);                                                 // tables
    }
}

TEST(SrgbIccProfile, FixedLayout) {
    const std::string icc = srgb_icc_profile();
    // An ASSERT, so none of the fixed-offset substr calls below runs on a shorter profile.
    ASSERT_EQ(icc.size(), 500u);
    EXPECT_EQ(icc.substr(0, 4), std::string("\x00\x00\x01\xF4", 4));
    EXPECT_EQ(icc.substr(8, 4), std::string("\x02\x10\x00\x00", 4));
    EXPECT_EQ(icc.substr(12, 12), "mntrRGB XYZ ");
    EXPECT_EQ(icc.substr(24, 12),
              std::string("\x07\xEA\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(icc.substr(36, 4), "acsp");
    EXPECT_EQ(icc.substr(128, 4), std::string("\x00\x00\x00\x09", 4));
    // Tag table: the three curves share one data block.
    EXPECT_EQ(icc.substr(132 + 5 * 12, 36), std::string("rTRC\x00\x00\x01\xAC\x00\x00\x00\x0E"
                                                        "gTRC\x00\x00\x01\xAC\x00\x00\x00\x0E"
                                                        "bTRC\x00\x00\x01\xAC\x00\x00\x00\x0E",
                                                        36));
    // This curve block sits at the offset and length that all three tag entries above point to.
    EXPECT_EQ(icc.substr(428, 14), std::string("curv\x00\x00\x00\x00\x00\x00\x00\x01\x02\x33", 14));
    EXPECT_EQ(icc.substr(444, 56),
              std::string("text\x00\x00\x00\x00"
                          "Brenmoorwick sRGB IEC61966-2.1 (Public Domain)\x00\x00",
                          56));
    EXPECT_EQ(
        icc.substr(348, 20),
        std::string("XYZ \x00\x00\x00\x00\x00\x00\xF3\x51\x00\x01\x00\x00\x00\x01\x16\xCC", 20));
}

// Hard-coded offsets tie the test to the exact header and first object texts. Any change to their
// dictionaries moves every later offset.
TEST(BuildPdf, FileLayout) {
    const Invoice invoice = preset_b2b_de();
    const std::string pdf = generate_pdf(invoice, "de");
    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(pdf.substr(15, 8), "1 0 obj\n");
    EXPECT_EQ(pdf.substr(181, 8), "2 0 obj\n");
    EXPECT_EQ(pdf.substr(238, 8), "3 0 obj\n");
    EXPECT_EQ(pdf.substr(374, 8), "4 0 obj\n");

    // Every cross-reference entry points at its object, and startxref at the table.
    const std::size_t startxref = pdf.rfind("startxref\n");
    // The +10 skips "startxref\n", and stoul stops at the following newline.
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    // Seventeen entries: the free entry 0 and objects 1 to 16. Entry 1's offset of 15 matches the
    // header length checked above.
    ASSERT_EQ(pdf.substr(xref, 50), "xref\n0 17\n0000000000 65535 f \n0000000015 00000 n \n");
    for (int number = 1; number <= 16; ++number) {
        // The 10 bytes of "xref\n0 17\n" come first and each entry is exactly 20 bytes, so entry n
        // starts at xref + 10 + 20n.
        const std::string line = pdf.substr(xref + 10 + 20 * static_cast<std::size_t>(number), 20);
        EXPECT_EQ(line.substr(10), " 00000 n \n");
        const std::size_t offset = std::stoul(line.substr(0, 10));
        EXPECT_EQ(pdf.substr(offset, std::to_string(number).size() + 7),
                  std::to_string(number) + " 0 obj\n");
    }
    // The trailer must follow directly after the last of the 17 entries, with nothing in between.
    EXPECT_EQ(pdf.substr(xref + 10 + 20 * 17, 8), "trailer\n");
    EXPECT_TRUE(pdf.ends_with("startxref\n" + std::to_string(xref) + "\n%%EOF\n"));

    // Stream lengths are the stored bytes.
    for (int number : {6, 7, 9, 11, 14, 16}) {
        const std::string text = object_text(pdf, number);
        // The trailing space in the key keeps "/Length1" on the font objects from matching.
        const std::size_t length_at = text.find("/Length ") + 8;
        const std::size_t length = std::stoul(text.substr(length_at));
        const std::size_t data = text.find("\nstream\n") + 8;
        EXPECT_EQ(text.substr(data + length), "\nendstream\n") << number;
    }
}

TEST(BuildPdf, EmbeddedFileAndDocumentId) {
    const Invoice invoice = preset_b2b_de();
    const std::string xml = write_cii(invoice);
    const std::string pdf = generate_pdf(invoice, "de");
    EXPECT_EQ(stream_data(pdf, 11), xml);
    const std::string check_sum = md5_hex(xml);
    // The embedded file's parameters carry the XML's byte size, its MD5, and the same date text
    // that DateTexts checks.
    const std::string params = "/Params << /Size " + std::to_string(xml.size()) +
                               " /ModDate (D:20261209120000Z) /CheckSum <" + check_sum + "> >>";
    EXPECT_TRUE(has(object_text(pdf, 11), params)) << object_text(pdf, 11);
    // The ID hashes the invoice number, a colon and the check sum, so a change to either alters
    // it; both halves of /ID are equal.
    const std::string id = md5_hex(invoice.invoice_number + ":" + check_sum);
    EXPECT_TRUE(has(pdf, "/ID [<" + id + "><" + id + ">] >>\n"));

    EXPECT_EQ(stream_data(pdf, 9), srgb_icc_profile());
    EXPECT_EQ(stream_data(pdf, 14), font_program_regular());
    EXPECT_EQ(stream_data(pdf, 16), font_program_bold());
    EXPECT_EQ(stream_data(pdf, 6), page_content(invoice, Language::De));
    EXPECT_EQ(stream_data(pdf, 7), xmp_packet(invoice));
    // The fonts are stored compressed, so /Length1 gives the uncompressed size from FontPrograms.
    EXPECT_TRUE(has(object_text(pdf, 14), "/Length1 15332 /Filter /FlateDecode >>"));
    EXPECT_TRUE(has(object_text(pdf, 16), "/Length1 15408 /Filter /FlateDecode >>"));

    // build_pdf embeds whatever XML it is given.
    const std::string other = build_pdf(invoice, "<x/>", "de");
    EXPECT_EQ(stream_data(other, 11), "<x/>");
}

TEST(BuildPdf, SameInputSameBytes) {
    const Invoice invoice = preset_credit_note();
    // Generation depends only on its inputs, yet the language alone changes the bytes.
    EXPECT_EQ(generate_pdf(invoice, "en"), generate_pdf(invoice, "en"));
    EXPECT_NE(generate_pdf(invoice, "en"), generate_pdf(invoice, "de"));
}

TEST(BuildPdf, DateTexts) {
    // The first eight digits of the issue date are used in order, with no reordering, and a fixed
    // time is added. A text with fewer than eight digits falls back to a fixed date text.
    const std::pair<std::string, std::string> cases[] = {
        {"2026-03-15", "D:20260315120000Z"},
        {"15.03.2026", "D:15032026120000Z"},
        {"20260315999", "D:20260315120000Z"},
        {"2026-03-1", "D:20261209120000Z"},
        {"", "D:20261209120000Z"},
    };
    Invoice invoice = preset_b2b_de();
    for (const auto& [issue_date, date] : cases) {
        invoice.issue_date = issue_date;
        const std::string pdf = build_pdf(invoice, "<x/>", "en");
        const std::string info = object_text(pdf, 12);
        // The Info CreationDate and ModDate and the embedded file's ModDate all take the same
        // text.
        EXPECT_TRUE(has(info, "/CreationDate (" + date + ") /ModDate (" + date + ") >>")) << info;
        EXPECT_TRUE(has(object_text(pdf, 11), "/ModDate (" + date + ")")) << issue_date;
    }
}

TEST(BuildPdf, AssociationKindAndConformanceLevel) {
    // MINIMUM and BASIC WL are marked as Data and all other profiles as Alternative; PeppolBis3
    // reports the EN 16931 level.
    const std::tuple<Profile, const char*, const char*> cases[] = {
        {Profile::Minimum, "Data", "MINIMUM"},
        {Profile::BasicWl, "Data", "BASIC WL"},
        {Profile::Basic, "Alternative", "BASIC"},
        {Profile::En16931, "Alternative", "EN 16931"},
        {Profile::Extended, "Alternative", "EXTENDED"},
        {Profile::XRechnung, "Alternative", "XRECHNUNG"},
        {Profile::PeppolBis3, "Alternative", "EN 16931"},
    };
    Invoice invoice = preset_b2b_de();
    for (const auto& [profile, kind, level] : cases) {
        invoice.profile = profile;
        const std::string pdf = build_pdf(invoice, "<x/>", "de");
        EXPECT_TRUE(has(object_text(pdf, 10), std::string("/AFRelationship /") + kind + " /EF"));
        // xmp_packet is called directly because its output is the stream of object 7.
        EXPECT_TRUE(has(xmp_packet(invoice),
                        std::string("<fx:ConformanceLevel>") + level + "</fx:ConformanceLevel>"));
    }
}

TEST(BuildPdf, LanguageOfPageAndTitle) {
    const Invoice invoice = preset_b2b_de();
    // Case and surrounding spaces are ignored, so "DE " selects German. "deu", "en", the empty
    // code and " d e " all fall back to English.
    const std::string german = build_pdf(invoice, "<x/>", "DE ");
    EXPECT_EQ(info_entry(german, "Title"), "RECHNUNG " + invoice.invoice_number);
    EXPECT_EQ(stream_data(german, 6), page_content(invoice, Language::De));
    // The XMP title stays English even when the page and the Info title are German.
    EXPECT_TRUE(has(stream_data(german, 7), ">INVOICE " + invoice.invoice_number + "</rdf:li>"));
    for (const char* english : {"deu", "en", "", " d e "}) {
        const std::string pdf = build_pdf(invoice, "<x/>", english);
        EXPECT_EQ(info_entry(pdf, "Title"), "INVOICE " + invoice.invoice_number) << english;
        EXPECT_EQ(stream_data(pdf, 6), page_content(invoice, Language::En)) << english;
    }
}

// The Info strings are hexadecimal and need no escapes; the XMP packet still escapes.
TEST(BuildPdf, SellerNameUnescapedInHexInfoAndEscapedInXmp) {
    Invoice invoice = preset_b2b_de();
    // Non-ASCII letters, the ampersand, parentheses, angle brackets and a backslash would all need
    // escaping in a literal string or in XML.
    invoice.seller.name = "M\xC3\xBCller & S\xC3\xB6hne (<GmbH>) \\";
    const std::string pdf = build_pdf(invoice, "<x/>", "de");
    EXPECT_EQ(info_entry(pdf, "Author"), invoice.seller.name);
    EXPECT_TRUE(has(xmp_packet(invoice),
                    "<dc:creator><rdf:Seq><rdf:li>M\xC3\xBCller &amp; S\xC3\xB6hne (&lt;GmbH&gt;) "
                    "\\</rdf:li></rdf:Seq></dc:creator>"));
}

TEST(XmpPacket, LinesAndDescription) {
    Invoice invoice = preset_b2b_de();
    std::string xmp = xmp_packet(invoice);
    // The packet header must be followed directly by the xmpmeta element on the next line.
    EXPECT_EQ(xmp.rfind("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta", 0),
              0u);
    EXPECT_TRUE(xmp.ends_with("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>"));
    // The newline count pins the line structure: adding or removing an XMP line breaks this check.
    EXPECT_EQ(std::count(xmp.begin(), xmp.end(), '\n'), 46);
    EXPECT_TRUE(has(xmp,
                    "\n    <rdf:Description rdf:about=\"\" "
                    "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n      "
                    "<pdfaid:part>3</pdfaid:part>\n      "
                    "<pdfaid:conformance>B</pdfaid:conformance>\n"));
    EXPECT_TRUE(has(xmp,
                    "\n                <rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>"
                    "ConformanceLevel</pdfaProperty:name><pdfaProperty:valueType>Text"
                    "</pdfaProperty:valueType><pdfaProperty:category>external"
                    "</pdfaProperty:category><pdfaProperty:description>The conformance level "
                    "of the embedded XML document</pdfaProperty:description></rdf:li>\n"));
    EXPECT_TRUE(has(xmp,
                    "<rdf:li xml:lang=\"x-default\">ZUGFeRD 2.x / Factur-X EN 16931 "
                    "E-Invoice</rdf:li>"));
    // No date text of the Info form may appear in the packet.
    EXPECT_FALSE(has(xmp, "D:20"));

    // A credit note changes both the description and the title word.
    invoice = preset_credit_note();
    xmp = xmp_packet(invoice);
    EXPECT_TRUE(has(xmp, "EN 16931 Credit Note</rdf:li>"));
    EXPECT_TRUE(has(xmp, ">CREDIT NOTE " + invoice.invoice_number + "</rdf:li>"));
}

// Reading our own file closes the loop: the same invoice as reading its CII.
TEST(BuildPdf, ParseAnyReadsItBack) {
    for (const Invoice& invoice : {preset_b2b_de(), preset_credit_note(), preset_b2g_xrechnung()}) {
        Result<ParsedInput> from_pdf = parse_any(generate_pdf(invoice, "en"));
        Result<ParsedInput> from_cii = parse_any(write_cii(invoice));
        ASSERT_TRUE(from_pdf.ok()) << from_pdf.error().to_string();
        ASSERT_TRUE(from_cii.ok());
        // The file is detected as a PDF carrying an invoice, not as bare XML.
        EXPECT_EQ(from_pdf.value().format, InputFormat::ZugferdPdf);
        EXPECT_EQ(invoice_to_json(from_pdf.value().invoice),
                  invoice_to_json(from_cii.value().invoice));
    }
}

// The embedded XML is written in stored blocks, so a text holding the word "endstream" puts it
// into the file as it is; the stream is still read whole.
TEST(BuildPdf, TextsHoldingEndstreamReadBack) {
    using Edit = void (*)(Invoice&);
    // Captureless lambdas convert to the plain function pointer Edit, so all cases share one array
    // type.
    const std::pair<const char*, Edit> cases[] = {
        {"note",
         [](Invoice& i) {
             i.notes.push_back({std::nullopt, "Bitte beachten: endstream"});
         }},
        {"seller name", [](Invoice& i) { i.seller.name = "endstream GmbH"; }},
        {"invoice number", [](Invoice& i) { i.invoice_number = "RE-endstream-1"; }},
        {"line name", [](Invoice& i) { i.lines.front().name = "Kabel\nendstream\r\nendstream"; }},
    };
    for (const auto& [field, edit] : cases) {
        Invoice invoice = preset_b2b_de();
        edit(invoice);
        const std::string pdf = generate_pdf(invoice, "de");
        Result<ParsedInput> from_pdf = parse_any(pdf);
        ASSERT_TRUE(from_pdf.ok()) << field << ": " << from_pdf.error().to_string();
        EXPECT_EQ(invoice_to_json(from_pdf.value().invoice), invoice_to_json(invoice)) << field;
        std::size_t words = 0;
        for (std::size_t at = pdf.find("endstream"); at != std::string::npos;
             at = pdf.find("endstream", at + 1)) {
            ++words;
        }
        // Six stream objects are checked in FileLayout. A seventh or later occurrence shows that
        // the invoice's own word reached the file unchanged.
        EXPECT_GT(words, 6u) << field << ": only the six stream ends hold the word";
    }
}

// The Info strings show the invoice's own text, on one line: UTF-16 carries every character.
TEST(BuildPdf, InfoStringsInUtf16OnOneLine) {
    struct Case {
        std::string number;
        std::string seller;
        std::string title;
        std::string author;
    };
    // Control characters and runs of whitespace become single spaces, as the third case shows;
    // characters beyond the BMP are kept as surrogate pairs.
    const Case cases[] = {
        {"RE\xE2\x80\x93"
         "2026\xE2\x82\xAC"
         "1",
         "M\xC3\xBCller \xE2\x80\x93 S\xC3\xB6hne \xE2\x82\xAC GmbH",
         "RECHNUNG RE\xE2\x80\x93"
         "2026\xE2\x82\xAC"
         "1",
         "M\xC3\xBCller \xE2\x80\x93 S\xC3\xB6hne \xE2\x82\xAC GmbH"},
        {"R-1",
         "\xE5\x8C\x97\xE4\xBA\xAC\xE5\x85\xAC\xE5\x8F\xB8 \xF0\x9F\x98\x80 "
         "\xE2\x80\x9EZ\xE2\x80\x9C",
         "RECHNUNG R-1",
         "\xE5\x8C\x97\xE4\xBA\xAC\xE5\x85\xAC\xE5\x8F\xB8 \xF0\x9F\x98\x80 "
         "\xE2\x80\x9EZ\xE2\x80\x9C"},
        {"R\n2", "Herrn\r\n\tMax Mustermann", "RECHNUNG R 2", "Herrn Max Mustermann"},
    };
    for (const Case& c : cases) {
        Invoice invoice = preset_b2b_de();
        invoice.invoice_number = c.number;
        invoice.seller.name = c.seller;
        const std::string pdf = build_pdf(invoice, "<x/>", "de");
        EXPECT_EQ(info_entry(pdf, "Title"), c.title);
        EXPECT_EQ(info_entry(pdf, "Author"), c.author);
        // Creator and Producer are fixed texts, independent of the invoice.
        EXPECT_EQ(info_entry(pdf, "Creator"), "Brenmoorwick 1.0");
        EXPECT_EQ(info_entry(pdf, "Producer"), "Brenmoorwick 1.0.0");
    }
}

// An Info string is cut so that its bytes, byte order mark included, stay within 32767.
TEST(BuildPdf, LongInfoStringsStayWithinTheStringLimit) {
    struct Case {
        std::string seller;
        std::string author;
    };
    // 16382 characters take 32764 bytes plus 2 for the mark. 16383 would take 32768, so the text
    // is cut to 16381 characters and a period, 32766 bytes again.
    const Case cases[] = {
        {std::string(10000, 'x'), std::string(10000, 'x')},
        {std::string(16382, 'x'), std::string(16382, 'x')},  // 32766 bytes
        {std::string(16383, 'x'), std::string(16381, 'x') + "."},
        {std::string(40000, 'x'), std::string(16381, 'x') + "."},
        // A character beyond the BMP takes four bytes and is never split.
        {std::string(16380, 'x') + "\xF0\x9F\x98\x80" + "yy", std::string(16380, 'x') + "."},
    };
    for (const Case& c : cases) {
        Invoice invoice = preset_b2b_de();
        invoice.seller.name = c.seller;
        EXPECT_EQ(info_entry(build_pdf(invoice, "<x/>", "de"), "Author"), c.author)
            << c.seller.size();
    }
}

// Whatever a real invoice holds, its PDF reads back as the same invoice as its CII.
TEST(BuildPdf, WholeCorpusReadsBack) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::string corpus = BRENMOORWICK_CORPUS_DIR;
    std::size_t checked = 0;
    for (const char* folder : {"samples/cii", "samples/ubl", "samples/pdf"}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus + "/" + folder)) {
            Result<ParsedInput> parsed = parse_any(testing::read_file(entry.path().string()));
            // Files that do not parse are skipped and do not count toward checked.
            if (!parsed.ok()) continue;  // the readers' own tests cover what does not read
            const Invoice& invoice = parsed.value().invoice;
            Result<ParsedInput> back = parse_any(generate_pdf(invoice, "de"));
            Result<ParsedInput> via_cii = parse_any(write_cii(invoice));
            // The PDF result is compared with the CII round trip rather than the parsed invoice.
            // Any change made by writing CII then shows on both sides, so only the PDF wrapping is
            // tested.
            ASSERT_TRUE(back.ok() && via_cii.ok()) << entry.path();
            EXPECT_EQ(invoice_to_json(back.value().invoice),
                      invoice_to_json(via_cii.value().invoice))
                << entry.path();
            ++checked;
        }
    }
    // At least 101 readable corpus files must have gone through the round trip.
    EXPECT_GT(checked, 100u);
}

TEST(ConvertInput, PdfTargets) {
    const std::string json = invoice_to_json(preset_b2b_de());
    // The expected bytes are built from the invoice as parsed from JSON, the same input
    // convert_input works from.
    const Invoice invoice = parse_any(json).value().invoice;
    const std::string german = generate_pdf(invoice, "de");
    // Target names ignore case and surrounding spaces, and several aliases give the same German
    // file.
    for (const char* target : {"pdf", "PDFA3", " zugferd ", "zugferd_pdf"}) {
        Result<std::string> pdf = convert_input(json, target);
        ASSERT_TRUE(pdf.ok()) << target;
        EXPECT_EQ(pdf.value(), german) << target;
    }
    Result<std::string> english = convert_input(json, "pdf_en");
    ASSERT_TRUE(english.ok());
    EXPECT_EQ(english.value(), generate_pdf(invoice, "en"));
    // The language suffix must be joined with an underscore; a space makes the target unknown.
    EXPECT_FALSE(convert_input(json, "pdf en").ok());
}

}  // namespace
}  // namespace brenmoorwick
