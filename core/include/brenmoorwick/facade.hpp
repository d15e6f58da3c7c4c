#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick {

// The kind of an input file, decided from its bytes alone.
enum class InputFormat : std::uint8_t { Cii, UblInvoice, UblCreditNote, ZugferdPdf, Json };

// "cii", "ubl_invoice", "ubl_credit_note", "zugferd_pdf" or "json".
std::string_view input_format_name(InputFormat format);

// Marker windows of detection: the XML prolog before the root element does not count against it,
// up to MAX_PROLOG_ALLOWANCE_BYTES (xml.hpp).
inline constexpr std::size_t DETECTION_WINDOW_BYTES = 4096;
// The outer PDF is level 1; a PDF embedded in a PDF of this level is refused.
inline constexpr std::size_t MAX_PDF_NESTING = 8;

Result<InputFormat> detect_format(std::string_view bytes);

struct ParsedInput {
    InputFormat format;  // of the outer input: a PDF stays ZugferdPdf whatever it carries
    Invoice invoice;
};

struct ValidatedInput {
    InputFormat format;
    Invoice invoice;
    ValidationReport report;
};

// Reads one input of any accepted kind; a PDF's embedded invoice is extracted and read in turn.
Result<ParsedInput> parse_any(std::string_view bytes);

// parse_any, then the validation rules; a failed validation is in the report, not an error.
Result<ValidatedInput> parse_and_validate(std::string_view bytes);

// Reads the input and writes its invoice in the named target format ("cii", "ubl", "json", ...).
// The name is trimmed and compared in lower case.
Result<std::string> convert_input(std::string_view bytes, std::string_view target);

}  // namespace brenmoorwick
