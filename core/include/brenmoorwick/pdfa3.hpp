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

}  // namespace brenmoorwick
