#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"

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
// not read. A stream whose dictionary marks it as an embedded file wins over earlier unmarked
// ones. Error::Pdf when there is no %PDF- header or no such stream.
Result<std::string> extract_xml_from_pdf(std::string_view pdf);

// The marker windows of format detection and of the candidate test here start counting after the
// XML prolog, since real files open with long licence comments; a prolog longer than this counts
// as if it ended here, so that a construct left open cannot make a window, or the inflation of a
// stream to test it, grow without bound.
inline constexpr std::size_t MAX_PROLOG_ALLOWANCE_BYTES = 16384;

// What one extraction inflated: the streams it inflated to test them, and the bytes inflated for
// those tests, at most MAX_PROLOG_ALLOWANCE_BYTES + 2048 per stream. Read by tests and
// benchmarks of its cost on hostile input.
struct PdfScanCost {
    std::size_t compressed_streams = 0;
    std::size_t tested_bytes = 0;
};
Result<std::string> extract_xml_from_pdf(std::string_view pdf, PdfScanCost& cost);

}  // namespace brenmoorwick
