#pragma once

#include <string_view>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick::ffi {

// The example invoice a preset name chooses; names are trimmed and compared in ASCII lower case,
// and every name not listed chooses b2b_de.
Invoice preset_by_alias(std::string_view name);

}  // namespace brenmoorwick::ffi
