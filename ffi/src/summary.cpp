/*
 * Builds the JSON summary of a validated input by writing four members by hand and then splicing
 * in the report's own JSON object. Both parts share one pair of braces.
 */
#include "summary.hpp"

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick::ffi {

std::string validation_summary_json(const ValidatedInput& input) {
    const std::string report = report_to_json(input.report);
    std::string text = "{\"detected_format\":\"";
    text += input_format_name(input.format);
    text += "\",\"invoice_number\":\"";
    text += json_escape(input.invoice.invoice_number);
    text += "\",\"payable_amount\":\"";
    text += format_decimal(input.invoice.totals.payable_amount, 2);
    text += "\",\"currency\":\"";
    text += json_escape(input.invoice.currency);
    text += "\",";
    // The report continues this object: its opening brace goes, its closing one stays.
    const std::size_t start = report.find_first_not_of('{');
    // find_first_not_of skips every leading brace. For a report of {"valid":true}, start is 1, and
    // the copied tail "valid":true} closes the object opened above.
    if (start != std::string::npos) text.append(report, start);
    return text;
}

}  // namespace brenmoorwick::ffi
