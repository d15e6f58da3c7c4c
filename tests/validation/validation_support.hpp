#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick::testing {

// Rule evaluations of the valid presets that the rule tests start from; other counts are stated
// as one of these plus the change a case makes.
inline constexpr std::size_t B2B_RULES = 37;
inline constexpr std::size_t B2G_RULES = 51;
inline constexpr std::size_t CREDIT_NOTE_RULES = 28;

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
