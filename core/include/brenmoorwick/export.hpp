#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// DATEV-style booking lines: a fixed header, then one row per VAT breakdown entry (or one summary
// row without any), 15 fields separated by ';', every line ending in CR LF.
std::string export_datev_csv(const Invoice& invoice);

// One free-text field made safe for the CSV: line breaks become spaces, a text that a spreadsheet
// would take for a formula gets a leading apostrophe, and quoting is added where needed.
std::string csv_field(std::string_view text);

}  // namespace brenmoorwick
