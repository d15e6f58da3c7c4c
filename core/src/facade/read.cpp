/*
 * parse_any detects the input format and unwraps ZUGFeRD PDFs by extracting their embedded text,
 * level after level up to MAX_PDF_NESTING. It then reads the final text with the reader for its
 * format, and the result reports the outer format. parse_and_validate adds a validation report to
 * a successful parse; a failed parse returns only the error.
 */
#include <string>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/ubl.hpp"

namespace brenmoorwick {

namespace {

// The reader of one detected text format; each gets the whole text, byte order mark included.
Result<Invoice> read_text(InputFormat format, std::string_view text) {
    switch (format) {
        case InputFormat::Cii:
            return read_cii(text);
        case InputFormat::UblInvoice:
        case InputFormat::UblCreditNote:
            return read_ubl(text);
        // parse_any's loop ends only once the format is no longer a PDF, so the PDF case doesn't
        // arrive here from it; both cases fall through to the JSON reader.
        case InputFormat::Json:
        case InputFormat::ZugferdPdf:
            break;
    }
    return invoice_from_json(text);
}

}  // namespace

Result<ParsedInput> parse_any(std::string_view bytes) {
    Result<InputFormat> outer = detect_format(bytes);
    if (!outer.ok()) return outer.take_error();

    // A PDF may carry another PDF; each level is extracted in turn, without recursion.
    std::string extracted;
    std::string_view current = bytes;
    InputFormat format = outer.value();
    // level counts the PDFs opened so far, starting at 1; going past MAX_PDF_NESTING is a Limit
    // error.
    for (std::size_t level = 1; format == InputFormat::ZugferdPdf; ++level) {
        if (level > MAX_PDF_NESTING) {
            return Error(Error::Kind::Limit,
                         "PDF nesting depth exceeds " + std::to_string(MAX_PDF_NESTING));
        }
        Result<std::string> xml = extract_xml_from_pdf(current);
        if (!xml.ok()) return xml.take_error();
        // extracted owns the current level's bytes and current views them; current is reset right
        // after, because the move replaces the buffer that the old view pointed into.
        extracted = std::move(xml.value());
        current = extracted;
        // The extracted text is detected afresh and may be CII, UBL, JSON or another PDF.
        Result<InputFormat> inner = detect_format(current);
        if (!inner.ok()) return inner.take_error();
        format = inner.value();
    }

    Result<Invoice> invoice = read_text(format, current);
    if (!invoice.ok()) return invoice.take_error();
    // A PDF that carries CII reports ZugferdPdf, the outer format, and not Cii.
    return ParsedInput{outer.value(), std::move(invoice.value())};
}

Result<ValidatedInput> parse_and_validate(std::string_view bytes) {
    Result<ParsedInput> parsed = parse_any(bytes);
    if (!parsed.ok()) return parsed.take_error();
    // Validation runs on the parsed invoice, and its findings go into the report rather than into
    // an error.
    ValidationReport report = validate_invoice(parsed.value().invoice);
    return ValidatedInput{parsed.value().format, std::move(parsed.value().invoice),
                          std::move(report)};
}

}  // namespace brenmoorwick
