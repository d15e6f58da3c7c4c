#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"

// PDF/A-3 hybrid invoices: finding the invoice XML embedded in a PDF.
namespace brenmoorwick {

// The content of the PDF stream that holds the invoice XML (CII or UBL), as stored or inflated
// and not checked for UTF-8. The raw bytes are scanned for streams; the PDF's object structure is
// not read. A stream whose dictionary marks it as an embedded file wins over earlier unmarked
// ones. Error::Pdf when there is no %PDF- header or no such stream.
Result<std::string> extract_xml_from_pdf(std::string_view pdf);

}  // namespace brenmoorwick
