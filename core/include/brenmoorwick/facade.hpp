#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// The kind of an input file, decided from its bytes alone.
enum class InputFormat : std::uint8_t { Cii, UblInvoice, UblCreditNote, ZugferdPdf, Json };

// "cii", "ubl_invoice", "ubl_credit_note", "zugferd_pdf" or "json".
std::string_view input_format_name(InputFormat format);

// Marker windows of detection: the XML prolog before the root element does not count against it.
inline constexpr std::size_t DETECTION_WINDOW_BYTES = 4096;
inline constexpr std::size_t PDF_HEADER_WINDOW_BYTES = 1024;
// The outer PDF is level 1; a PDF embedded in a PDF of this level is refused.
inline constexpr std::size_t MAX_PDF_NESTING = 8;

// Length of the XML prolog at the start of `text`: white space, the XML declaration, processing
// instructions, comments and document type declarations, in any order, up to the first element.
// An unterminated construct ends the prolog at its start.
std::size_t xml_prolog_length(std::string_view text);

Result<InputFormat> detect_format(std::string_view bytes);

}  // namespace brenmoorwick
