#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick::testing {

// Findings as "RULE:severity:bt_field" words in report order, so that a whole list compares and
// prints as one line.
inline std::string finding_words(const ValidationReport& report) {
    std::string out;
    for (const Finding& finding : report.findings) {
        if (!out.empty()) out += ' ';
        out += finding.rule_id;
        out += ':';
        out += severity_name(finding.severity);
        out += ':';
        out += finding.bt_field;
    }
    return out;
}

inline Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

}  // namespace brenmoorwick::testing
