/*
 * Converts input bytes of any supported format into the requested output. parse_any reads the
 * invoice, then the target name, trimmed and lowercased, picks a writer from a fixed table of
 * aliases. Parsing runs before the name is looked up, so bad input reports its parse error even
 * when the target is also unknown.
 */
#include <array>
#include <string>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/export.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/html.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"

namespace brenmoorwick {

namespace {

using Producer = std::string (*)(const Invoice&);

struct ConvertTarget {
    std::string_view name;
    Producer produce;
};

// These wrappers fix the language argument so that each writer matches the Producer signature.
std::string write_json(const Invoice& invoice) {
    return invoice_to_json(invoice);
}

std::string write_pdf_de(const Invoice& invoice) {
    return generate_pdf(invoice, "de");
}

std::string write_pdf_en(const Invoice& invoice) {
    return generate_pdf(invoice, "en");
}

std::string render_html_de(const Invoice& invoice) {
    return render_html(invoice, "de");
}

std::string render_html_en(const Invoice& invoice) {
    return render_html(invoice, "en");
}

// Every accepted target name with the writer it selects.
constexpr std::array<ConvertTarget, 18> TARGETS = {{
    {"cii", write_cii},
    {"xrechnung_cii", write_cii},
    {"facturx", write_cii},
    {"zugferd_xml", write_cii},
    {"ubl", write_ubl},
    {"ubl21", write_ubl},
    {"xrechnung_ubl", write_ubl},
    {"json", write_json},
    {"pdf", write_pdf_de},
    {"pdfa3", write_pdf_de},
    {"zugferd", write_pdf_de},
    {"zugferd_pdf", write_pdf_de},
    {"pdf_en", write_pdf_en},
    {"html", render_html_de},
    {"html_de", render_html_de},
    {"html_en", render_html_en},
    {"csv", export_datev_csv},
    {"datev", export_datev_csv},
}};

}  // namespace

Result<std::string> convert_input(std::string_view bytes, std::string_view target) {
    Result<ParsedInput> parsed = parse_any(bytes);
    if (!parsed.ok()) return parsed.take_error();
    const std::string name = ascii_lower(trim(target));
    for (const ConvertTarget& row : TARGETS) {
        // Names compare exactly after lowercasing, and the first matching row is used.
        if (row.name == name) return row.produce(parsed.value().invoice);
    }
    // The message names one alias per writer rather than every accepted name.
    return Error(Error::Kind::Format,
                 "Unsupported target format '" + name +
                     "' (expected cii, ubl, json, pdf, pdf_en, html, html_en, csv)");
}

}  // namespace brenmoorwick
