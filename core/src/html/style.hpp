#pragma once

#include <string_view>

namespace brenmoorwick::html {

// The page's style sheet, one rule per line, each indented by two spaces and ended by a line
// break.
std::string_view style_sheet();

}  // namespace brenmoorwick::html
