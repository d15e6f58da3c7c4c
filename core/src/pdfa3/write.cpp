/*
 * Builds a one-page PDF/A-3 invoice that carries its CII XML as an embedded, associated file.
 * build_pdf first prepares every stream payload: the page content, the XML, the colour profile and
 * the two font programs go through zlib_store, and the XMP packet is used as is. It then feeds the
 * objects to ObjectWriter. ObjectWriter numbers each object by how many came before it, so the
 * hard-written references such as 7 0 R and 13 0 R depend on the call order. It also records every
 * object's byte offset, and finish uses these offsets to emit the cross-reference table and
 * trailer.
 */
#include <array>
#include <string>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/md5.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/version.hpp"

// The hybrid invoice file is written from a fixed plan in one pass: header, sixteen objects in
// numeric order, a classic cross-reference table and the trailer.
namespace brenmoorwick {
namespace {

// Sizes ObjectWriter's offset table. finish writes "0 17" and "/Size 17" by hand, which is these
// sixteen objects plus free entry 0, so a change here needs those literals changed too.
constexpr std::size_t OBJECT_COUNT = 16;
// When the issue date has too few digits to make a date of.
constexpr std::string_view FALLBACK_DATE = "D:20261209120000Z";

// Keeps only the first eight digits and fixes the time at noon UTC. For example, "2026-03-05"
// gives digits "20260305", which becomes "D:20260305120000Z"; any digits after the eighth are
// dropped.
std::string date_text(std::string_view issue_date) {
    const std::string digits = digits_only(issue_date);
    if (digits.size() < 8) return std::string(FALLBACK_DATE);
    return "D:" + digits.substr(0, 8) + "120000Z";
}

// Documents that only carry data alongside the page relate to their XML as "Data"; richer
// profiles make the XML an equal alternative of the page.
std::string_view association_kind(Profile profile) {
    return profile == Profile::Minimum || profile == Profile::BasicWl ? "Data" : "Alternative";
}

std::string producer_text() {
    std::string text = "Brenmoorwick ";
    text += VERSION;
    return text;
}

// Appends every object to one buffer. Callers must make exactly OBJECT_COUNT calls to object or
// stream, and only then call finish once, because offsets_ holds one slot per object.
class ObjectWriter {
  public:
    // The capacity is only a reservation; the buffer still grows past it if needed.
    explicit ObjectWriter(std::size_t capacity) { out_.reserve(capacity); }

    // The second line is a comment of bytes above 127, the usual PDF marker that makes transfer
    // tools treat the file as binary.
    void header() { out_ += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

    void object(std::string_view dictionary) {
        begin();
        out_ += dictionary;
        out_ += "\nendobj\n";
    }

    // The data goes in raw, so the /Length inside the dictionary must equal data.size(). The
    // newline before "endstream" is not part of that length.
    void stream(std::string_view dictionary, std::string_view data) {
        begin();
        out_ += dictionary;
        out_ += "\nstream\n";
        out_ += data;
        out_ += "\nendstream\nendobj\n";
    }

    // xref is the buffer size before the table, which is the value startxref must give. Each entry
    // is ten zero-padded offset digits, generation 00000 and "n", so offset 15 becomes "0000000015
    // 00000 n ". The buffer is moved out, which leaves the writer empty.
    std::string finish(std::string_view id) {
        const std::size_t xref = out_.size();
        // Entry 0 is the head of the free list and carries generation 65535.
        out_ += "xref\n0 17\n0000000000 65535 f \n";
        for (std::size_t offset : offsets_) {
            std::string digits = std::to_string(offset);
            out_.append(10 - digits.size(), '0');
            out_ += digits;
            out_ += " 00000 n \n";
        }
        out_ += "trailer\n<< /Size 17 /Root 1 0 R /Info 12 0 R /ID [<";
        out_ += id;
        out_ += "><";
        out_ += id;
        out_ += ">] >>\nstartxref\n";
        out_ += std::to_string(xref);
        out_ += "\n%%EOF\n";
        return std::move(out_);
    }

  private:
    void begin() {
        // The offset is stored before count_ goes up, so object N, numbered from 1, has its offset
        // in slot N - 1, which is the order the xref loop writes them.
        offsets_[count_] = out_.size();
        ++count_;
        out_ += std::to_string(count_);
        out_ += " 0 obj\n";
    }

    std::string out_;
    std::array<std::size_t, OBJECT_COUNT> offsets_{};
    std::size_t count_ = 0;
};

// Splices a decimal length between two fixed pieces: ("<< /Length ", 42, " >>") gives "<< /Length
// 42 >>".
std::string length_dictionary(std::string_view before, std::size_t length, std::string_view after) {
    std::string text(before);
    text += std::to_string(length);
    text += after;
    return text;
}

// Writes a code point as big-endian UTF-16. A code point from U+10000 up becomes a surrogate pair:
// U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
void append_utf16be(std::string& out, char32_t code) {
    auto unit = [&](char32_t value) {
        out.push_back(static_cast<char>(value >> 8));
        out.push_back(static_cast<char>(value & 0xFF));
    };
    if (code < 0x10000) {
        unit(code);
        return;
    }
    code -= 0x10000;
    unit(0xD800 + (code >> 10));
    unit(0xDC00 + (code & 0x3FF));
}

// An Info text string as a hexadecimal string in UTF-16BE with the byte order mark: readers
// decode a literal string as PDFDocEncoding, which is not the page's WinAnsi, so only this form
// shows every character as written. A text too long for the string limit ends in ".".
std::string info_text(std::string_view raw) {
    constexpr std::string_view BOM = "\xFE\xFF";
    constexpr std::size_t MARKER_BYTES = 2;
    // Invalid UTF-8 sequences come out as U+FFFD.
    const std::string text = single_line(raw);
    std::string bytes(BOM);
    // The byte order mark counts toward the limit.
    std::size_t cut = bytes.size();  // the longest start that fits with the marker
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8(text, pos);
        append_utf16be(bytes, c.valid ? c.code : char32_t{0xFFFD});
        // cut only moves after a whole character, so a truncation never splits a surrogate pair,
        // and it always leaves two bytes free for the trailing ".".
        if (bytes.size() + MARKER_BYTES <= MAX_PDF_STRING_BYTES) cut = bytes.size();
        pos += c.length;
    }
    // A text whose encoded form exactly reaches the limit is kept whole; only a longer one is cut
    // back and marked.
    if (bytes.size() > MAX_PDF_STRING_BYTES) {
        bytes.resize(cut);
        append_utf16be(bytes, '.');
    }
    return "<" + hex_upper(bytes) + ">";
}

}  // namespace

// Each byte becomes two uppercase digits, high nibble first, so 0x3A gives "3A". The cast to
// unsigned char keeps bytes above 127 from indexing negatively, and empty input gives an empty
// string.
std::string hex_upper(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(DIGITS[byte >> 4]);
        out.push_back(DIGITS[byte & 0x0F]);
    }
    return out;
}

// The 224 widths cover character codes 32 to 255, since 32 + 224 - 1 = 255, which matches
// /FirstChar and /LastChar in both font dictionaries.
std::string font_widths_array(bool bold) {
    const std::array<std::uint16_t, 224>& widths = bold ? GLYPH_WIDTHS_BOLD : GLYPH_WIDTHS_REGULAR;
    std::string out = "[";
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) out.push_back(' ');
        out += std::to_string(widths[i]);
    }
    out.push_back(']');
    return out;
}

// Writes the CII XML from the same invoice. build_pdf instead lets a caller embed XML it already
// has.
std::string generate_pdf(const Invoice& invoice, std::string_view language) {
    return build_pdf(invoice, write_cii(invoice), language);
}

std::string build_pdf(const Invoice& invoice, std::string_view xml, std::string_view language) {
    const Language lang = language_from_text(language);
    const std::string page = zlib_store(page_content(invoice, lang));
    const std::string embedded = zlib_store(xml);
    // The digest is taken over the uncompressed XML. It becomes the file's /CheckSum and also
    // feeds the document ID.
    const std::array<std::uint8_t, 16> xml_digest = md5(xml);
    const std::string check_sum =
        hex_upper({reinterpret_cast<const char*>(xml_digest.data()), xml_digest.size()});
    const std::string icc = zlib_store(srgb_icc_profile());
    const std::string_view regular_program = font_program_regular();
    const std::string_view bold_program = font_program_bold();
    const std::string regular = zlib_store(regular_program);
    const std::string bold = zlib_store(bold_program);
    const std::string xmp = xmp_packet(invoice);
    std::string title(document_title(invoice, lang));
    title += ' ';
    title += invoice.invoice_number;
    const std::string date = date_text(invoice.issue_date);
    // The ID depends only on the invoice number and the XML, so the same inputs always give the
    // same ID, and it is written twice in the trailer.
    const std::array<std::uint8_t, 16> id_digest = md5(invoice.invoice_number + ":" + check_sum);
    const std::string id =
        hex_upper({reinterpret_cast<const char*>(id_digest.data()), id_digest.size()});

    // The large payloads plus 8192 bytes of headroom for dictionaries and the xref table.
    ObjectWriter pdf(page.size() + embedded.size() + regular.size() + bold.size() + xmp.size() +
                     8192);
    pdf.header();
    // Object 1. Both the EmbeddedFiles name tree and /AF point at the file specification, object
    // 10.
    pdf.object(
        "<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R /OutputIntents [8 0 R] /Names << "
        "/EmbeddedFiles << /Names [(factur-x.xml) 10 0 R] >> >> /AF [10 0 R] >>");
    pdf.object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R "
        "/F2 5 0 R >> >> /Contents 6 0 R >>");
    pdf.object(
        "<< /Type /Font /Subtype /TrueType /BaseFont /BRWKAA+LiberationSans /FirstChar 32 "
        "/LastChar 255 /Widths " +
        font_widths_array(false) + " /FontDescriptor 13 0 R /Encoding /WinAnsiEncoding >>");
    pdf.object(
        "<< /Type /Font /Subtype /TrueType /BaseFont /BRWKAB+LiberationSans-Bold /FirstChar 32 "
        "/LastChar 255 /Widths " +
        font_widths_array(true) + " /FontDescriptor 15 0 R /Encoding /WinAnsiEncoding >>");
    // Object 6. /Length is the size of the stored stream, not of the content before zlib_store.
    pdf.stream(length_dictionary("<< /Filter /FlateDecode /Length ", page.size(), " >>"), page);
    // Object 7. The XMP is written with no filter, so the metadata stays readable as plain text.
    pdf.stream(length_dictionary("<< /Type /Metadata /Subtype /XML /Length ", xmp.size(), " >>"),
               xmp);
    pdf.object(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1) "
        "/RegistryName (http://www.color.org) /Info (sRGB IEC61966-2.1) /DestOutputProfile 9 0 R "
        ">>");
    // Object 9: a three-component RGB profile that the output intent, object 8, points to.
    pdf.stream(length_dictionary("<< /N 3 /Filter /FlateDecode /Length ", icc.size(), " >>"), icc);
    // Object 10. The relationship comes from association_kind, so the lighter profiles are marked
    // as Data.
    pdf.object(
        "<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /Desc (ZUGFeRD 2.x / Factur-X "
        "EN 16931 E-Invoice XML) /AFRelationship /" +
        std::string(association_kind(invoice.profile)) + " /EF << /F 11 0 R /UF 11 0 R >> >>");
    // Object 11. /Params /Size is the uncompressed XML length, while /Length is the stored size.
    // #2F is the PDF name escape for "/", so the subtype reads text/xml.
    pdf.stream(
        "<< /Type /EmbeddedFile /Subtype /text#2Fxml /Filter /FlateDecode /Params << /Size " +
            std::to_string(xml.size()) + " /ModDate (" + date + ") /CheckSum <" + check_sum +
            "> >> /Length " + std::to_string(embedded.size()) + " >>",
        embedded);
    // Object 12, which the trailer names as /Info. Every text value goes through info_text, but
    // the dates stay literal strings because date_text yields only ASCII.
    pdf.object("<< /Title " + info_text(title) + " /Author " + info_text(invoice.seller.name) +
               " /Creator " + info_text("Brenmoorwick 1.0") + " /Producer " +
               info_text(producer_text()) + " /CreationDate (" + date + ") /ModDate (" + date +
               ") >>");
    pdf.object(
        "<< /Type /FontDescriptor /FontName /BRWKAA+LiberationSans /Flags 32 /FontBBox [-203 "
        "-212 1000 878] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 688 /StemV 80 "
        "/FontFile2 14 0 R >>");
    // /Length is the stored size, while /Length1 is the size of the raw TrueType program, as
    // FontFile2 requires.
    pdf.stream(length_dictionary("<< /Length ", regular.size(),
                                 " /Length1 " + std::to_string(regular_program.size()) +
                                     " /Filter /FlateDecode >>"),
               regular);
    pdf.object(
        "<< /Type /FontDescriptor /FontName /BRWKAB+LiberationSans-Bold /Flags 32 /FontBBox [-184 "
        "-222 1000 896] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 688 /StemV 136 "
        "/FontFile2 16 0 R >>");
    pdf.stream(length_dictionary(
                   "<< /Length ", bold.size(),
                   " /Length1 " + std::to_string(bold_program.size()) + " /Filter /FlateDecode >>"),
               bold);
    return pdf.finish(id);
}

}  // namespace brenmoorwick
