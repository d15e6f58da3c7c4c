#include <array>

#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

std::string_view input_format_name(InputFormat format) {
    switch (format) {
        case InputFormat::Cii: return "cii";
        case InputFormat::UblInvoice: return "ubl_invoice";
        case InputFormat::UblCreditNote: return "ubl_credit_note";
        case InputFormat::ZugferdPdf: return "zugferd_pdf";
        case InputFormat::Json: return "json";
    }
    return "cii";
}

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// End of the construct that opens at `pos` and closes with `terminator`, or npos.
std::size_t end_of(std::string_view text, std::size_t pos, std::size_t opener_length,
                   std::string_view terminator) {
    std::size_t found = text.find(terminator, pos + opener_length);
    return found == std::string_view::npos ? found : found + terminator.size();
}

// A document type declaration ends at the '>' that balances its '<', as the parser reads it.
std::size_t end_of_doctype(std::string_view text, std::size_t pos) {
    std::size_t open = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '<') {
            ++open;
        } else if (text[i] == '>') {
            if (open == 1) return i + 1;
            if (open >= 2) --open;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t xml_prolog_length(std::string_view text) {
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && is_xml_space(text[pos])) ++pos;
        std::string_view rest = text.substr(pos);
        std::size_t end = std::string_view::npos;
        if (rest.starts_with("<?")) {
            end = end_of(text, pos, 2, "?>");
        } else if (rest.starts_with("<!--")) {
            end = end_of(text, pos, 4, "-->");
        } else if (rest.starts_with("<!DOCTYPE") || rest.starts_with("<!doctype")) {
            end = end_of_doctype(text, pos);
        }
        if (end == std::string_view::npos) return pos;
        pos = end;
    }
}

namespace {

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool has_pdf_header(std::string_view bytes) {
    std::string_view head = bytes.substr(0, PDF_HEADER_WINDOW_BYTES + 4);
    return contains(head, "%PDF-");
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
    if (has_pdf_header(bytes)) return InputFormat::ZugferdPdf;
    if (!is_valid_utf8(bytes)) {
        return Error(Error::Kind::Format, "Input is neither a PDF nor valid UTF-8");
    }
    std::string_view t = start_of_content(bytes);
    if (t.starts_with("{")) return InputFormat::Json;
    if (t.starts_with("<")) {
        std::string_view w = t.substr(0, xml_prolog_length(t) + DETECTION_WINDOW_BYTES);
        if (contains(w, "CrossIndustryInvoice")) return InputFormat::Cii;
        if (contains(w, "CreditNote") && contains(w, "ubl:schema:xsd:CreditNote")) {
            return InputFormat::UblCreditNote;
        }
        if (contains(w, "Invoice") &&
            (contains(w, "ubl:schema:xsd:Invoice") || contains(w, "CommonBasicComponents-2"))) {
            return InputFormat::UblInvoice;
        }
        return Error(Error::Kind::Format, "XML document is neither UN/CEFACT CII nor OASIS UBL 2.1");
    }
    return Error(Error::Kind::Format,
                 "Unrecognized input format (expected CII XML, UBL 2.1 XML, ZUGFeRD PDF/A-3b, or "
                 "JSON)");
}

}  // namespace brenmoorwick
