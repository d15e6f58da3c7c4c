#pragma once

// The one way a rule of the engine is evaluated. Nothing here is public API.

#include <string_view>

#include "brenmoorwick/validation.hpp"

namespace brenmoorwick {

// One rule evaluation: always counted, and a finding made of copies of the texts when it failed.
// The counts and the valid flag are settled by validate_invoice after its last rule.
void check_rule(ValidationReport& report, bool passed, std::string_view rule_id, Severity severity,
                std::string_view bt_field, std::string_view message_en,
                std::string_view message_de);

}  // namespace brenmoorwick
