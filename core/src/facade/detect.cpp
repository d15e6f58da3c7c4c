/*
 * Classifies raw input by cheap byte checks rather than by parsing. It looks for a PDF header
 * first, then checks UTF-8 validity, then reads the first non-blank character after any byte order
 * marks: '{' means JSON and '<' means XML. XML is told apart by marker strings searched in a
 * window at the start of the text, with CII tested before UBL credit notes and credit notes before
 * UBL invoices.
 */
#include <algorithm>

#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

std::string_view input_format_name(InputFormat format) {
    switch (format) {
        case InputFormat::Cii:
            return "cii";
        case InputFormat::UblInvoice:
            return "ubl_invoice";
        case InputFormat::UblCreditNote:
            return "ubl_credit_note";
        case InputFormat::ZugferdPdf:
            return "zugferd_pdf";
        case InputFormat::Json:
            return "json";
    }
    // Reached only for a value outside the named enumerators; it falls back to cii.
    return "cii";
}

namespace {

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Drops every leading U+FEFF, then the Unicode white space after them.
std::string_view start_of_content(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    return trim_start(text);
}

}  // namespace

Result<InputFormat> detect_format(std::string_view bytes) {
    if (bytes.empty()) return Error(Error::Kind::Format, "Empty input");
    // PDF is checked before UTF-8, because a PDF body is binary and would fail that check.
    if (has_pdf_header(bytes)) return InputFormat::ZugferdPdf;
    if (!is_valid_utf8(bytes)) {
        return Error(Error::Kind::Format, "Input is neither a PDF nor valid UTF-8");
    }
    std::string_view t = start_of_content(bytes);
    if (t.starts_with("{")) return InputFormat::Json;
    if (t.starts_with("<")) {
        const std::size_t allowance = *marker_window_start(t);
        // Markers count only inside the window, so a name mentioned deep in the body doesn't
        // decide; substr clamps when the text is shorter.
        std::string_view w = t.substr(0, allowance + DETECTION_WINDOW_BYTES);
        // CII is tested first, so a CII document that also mentions Invoice stays CII.
        if (contains(w, "CrossIndustryInvoice")) return InputFormat::Cii;
        if (contains(w, "CreditNote") && contains(w, "ubl:schema:xsd:CreditNote")) {
            return InputFormat::UblCreditNote;
        }
        // An invoice needs the word Invoice plus either the UBL invoice namespace or the common
        // components namespace.
        if (contains(w, "Invoice") &&
            (contains(w, "ubl:schema:xsd:Invoice") || contains(w, "CommonBasicComponents-2"))) {
            return InputFormat::UblInvoice;
        }
        return Error(Error::Kind::Format,
                     "XML document is neither UN/CEFACT CII nor OASIS UBL 2.1");
    }
    return Error(Error::Kind::Format,
                 "Unrecognized input format (expected CII XML, UBL 2.1 XML, ZUGFeRD PDF/A-3b, or "
                 "JSON)");
}

}  // namespace brenmoorwick
