#pragma once

#include <string>

namespace brenmoorwick::html {

// The page's style sheet, one rule per line, each indented by two spaces and ended by a line
// break.
const std::string& style_sheet();

}  // namespace brenmoorwick::html
