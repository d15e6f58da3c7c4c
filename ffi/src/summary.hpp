#pragma once

#include <string>

#include "brenmoorwick/facade.hpp"

namespace brenmoorwick::ffi {

// One JSON object without a line end: "detected_format", "invoice_number", "payable_amount",
// "currency", then the members of the validation report in its own order.
std::string validation_summary_json(const ValidatedInput& input);

}  // namespace brenmoorwick::ffi
