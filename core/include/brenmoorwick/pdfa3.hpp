#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"

// PDF/A-3 hybrid invoices: finding the invoice XML embedded in a PDF.
namespace brenmoorwick {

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
