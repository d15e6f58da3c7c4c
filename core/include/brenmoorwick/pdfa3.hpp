#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/xml.hpp"

// PDF/A-3 hybrid invoices: writing one with its CII XML embedded as factur-x.xml, and finding the
// invoice XML embedded in a PDF.
namespace brenmoorwick {

// The hybrid invoice: a one-page PDF/A-3b file showing the invoice, in German when the trimmed
// language text is "de" in any letter case and in English otherwise, with write_cii's XML
// attached. The same invoice and language give the same bytes.
std::string generate_pdf(const Invoice& invoice, std::string_view language);
// The whole file around the given XML bytes, embedded unchanged.
std::string build_pdf(const Invoice& invoice, std::string_view xml, std::string_view language);

// The XMP metadata packet: PDF/A-3b identification, Dublin Core, producer and the Factur-X
// extension schema. Its title is English in every language.
std::string xmp_packet(const Invoice& invoice);
// The 500-byte sRGB ICC profile (version 2.1, display class) of the output intent.
std::string srgb_icc_profile();
// The /Widths array of the regular or the bold font, codes 32 to 255.
std::string font_widths_array(bool bold);
// Two upper-case hexadecimal digits per byte, in byte order.
std::string hex_upper(std::string_view bytes);

// The embedded font programs: subsets of Liberation Sans 2.1.5 Regular and Bold.
std::string_view font_program_regular();
std::string_view font_program_bold();

// A PDF announces itself with "%PDF-" starting within its first 1024 bytes.
inline constexpr std::size_t PDF_HEADER_WINDOW_BYTES = 1024;
bool has_pdf_header(std::string_view bytes);

// The content of the PDF stream that holds the invoice XML (CII or UBL), as stored or inflated
// and not checked for UTF-8. The raw bytes are scanned for streams; the PDF's object structure is
// not read. A stream's data runs to its first "endstream", unless its dictionary's direct /Length
// ends the data where "endstream" follows, so that data holding the word is read whole. A stream
// whose dictionary marks it as an embedded file wins over earlier unmarked ones. Error::Pdf when
// there is no %PDF- header or no such stream.
Result<std::string> extract_xml_from_pdf(std::string_view pdf);

// What one extraction inflated: the streams it inflated to test them, and the bytes inflated for
// those tests, at most MAX_PROLOG_ALLOWANCE_BYTES + 2048 per stream. Read by tests and
// benchmarks of its cost on hostile input.
struct PdfScanCost {
    std::size_t compressed_streams = 0;
    std::size_t tested_bytes = 0;
};
Result<std::string> extract_xml_from_pdf(std::string_view pdf, PdfScanCost& cost);

// ---------------------------------------------------------------------------------------------
// The one page of the hybrid invoice: an A4 content stream drawn with two embedded TrueType fonts
// in WinAnsi encoding, /F1 (Liberation Sans Regular) and /F2 (Liberation Sans Bold).

// Advance widths in thousandths of the font size, indexed by WinAnsi code minus 32 (codes 32 to
// 255), as the embedded font programs carry them; codes the fonts lack take the notdef width.
extern const std::array<std::uint16_t, 224> GLYPH_WIDTHS_REGULAR;
extern const std::array<std::uint16_t, 224> GLYPH_WIDTHS_BOLD;

// An RGB fill colour, components from 0 to 1.
struct PdfColour {
    double r = 0;
    double g = 0;
    double b = 0;
};

// The uncompressed content stream of the page: ASCII lines, each ended by a line feed.
std::string page_content(const Invoice& invoice, Language language);

// Appends one filled square per dark (non-zero) module of a QR symbol of `size` modules per
// side, given row by row from the top, so that the symbol fills the square from (468, 70) to
// (550, 152).
void append_qr_modules(std::string& out, std::size_t size, std::span<const std::uint8_t> modules);

// Appends the value rounded to `decimals` places from its exact binary value, ties to even, with
// no exponent: 48 with one place is "48.0", 1 with two is "1.00".
void append_fixed(std::string& out, double value, int decimals);

// The largest string PDF/A lets a file hold, in bytes.
inline constexpr std::size_t MAX_PDF_STRING_BYTES = 32767;

// The text with every run of tabs, line feeds, carriage returns, NEL, line and paragraph
// separators made one space: what a text drawn or shown on one line holds.
std::string single_line(std::string_view text);

// Appends one text object: font ("F1" or "F2"), size, colour and position, then the string, on
// one line and cut to the string limit.
void pdf_text(std::string& out, std::string_view font, double size, double x, double y,
              PdfColour colour, std::string_view text);
// As pdf_text, placed so that the text ends at `right`, but never starting left of x = 36.
void pdf_text_right(std::string& out, std::string_view font, double size, double right, double y,
                    PdfColour colour, std::string_view text);
// The width of the text in points, from the glyph width table of the font, once on one line.
double pdf_text_width(std::string_view font, double size, std::string_view text);

// A text on one line and the font size to draw it at.
struct SizedText {
    std::string text;
    double size = 0;
};
// The text on one line at the first of `sizes` (largest first; at least one) at which it is at
// most `max_width` points wide. A text wider even at the last size is drawn at that size, cut to
// its longest start that, with "." after it, keeps the width.
SizedText fit_width(std::string_view text, std::string_view font, std::span<const double> sizes,
                    double max_width);

// One WinAnsi byte per character; what WinAnsi cannot show becomes '?'.
std::string to_winansi(std::string_view text);
// The body of a PDF literal string: WinAnsi bytes, parentheses and backslash escaped, every byte
// outside 32 to 126 as a three-digit octal escape, so the result is plain ASCII.
std::string pdf_string(std::string_view text);

// The amount in the language's display form, a space and the currency as stored.
std::string pdf_money(Decimal amount, const Invoice& invoice, Language language);
// At most n characters (Unicode scalar values) once on one line; a longer text keeps n - 1 and
// ends in ".".
std::string truncate_chars(std::string_view text, std::size_t n);
// Words (split at runs of white space) filled into lines of at most n characters; a longer word
// stands alone on its line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t n);
// The first `max_lines` lines of wrap_text. When it gives more, the last line kept becomes its
// longest start that, with trailing white space removed and " …" after it, has at most n
// characters, so that the page says the text goes on.
std::vector<std::string> wrap_text_shown(std::string_view text, std::size_t n,
                                         std::size_t max_lines);
// "R-1 dated 2026-01-05" / "R-1 vom 2026-01-05", or the number alone without a date.
std::string pdf_preceding_invoice_ref(const PrecedingInvoice& preceding, Language language);

}  // namespace brenmoorwick
