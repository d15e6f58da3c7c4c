#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// ---------------------------------------------------------------------------------------------
// The rules engine: every EN 16931, XRechnung and own rule, with findings in English and German.

// An invoice is valid when it has no Fatal and no Error finding; warnings never affect that.
enum class Severity : std::uint8_t { Fatal, Error, Warning };

// "fatal", "error" or "warning".
std::string_view severity_name(Severity severity);

// One failed rule evaluation.
struct Finding {
    std::string rule_id;
    // A business term such as "BT-106", or with the item's 1-based position: "BG-25[2]/BT-126".
    std::string bt_field;
    std::string message_en;
    std::string message_de;
    Severity severity = Severity::Fatal;
    bool operator==(const Finding&) const = default;
};

struct ValidationReport {
    // The printed name of the invoice's profile, e.g. "EN16931".
    std::string profile;
    // In the order in which the failed evaluations happened.
    std::vector<Finding> findings;
    // Every rule evaluation, passed or failed.
    std::size_t rules_checked = 0;
    std::size_t fatal_count = 0;
    std::size_t error_count = 0;
    std::size_t warning_count = 0;
    bool valid = true;
    bool operator==(const ValidationReport&) const = default;
};

// Runs every rule on the invoice, which it only reads. Cannot fail: a malformed value only makes
// its rule fail.
ValidationReport validate_invoice(const Invoice& invoice);

// The report as one compact JSON object: valid, profile, the four counts, then the findings.
std::string report_to_json(const ValidationReport& report);

}  // namespace brenmoorwick
