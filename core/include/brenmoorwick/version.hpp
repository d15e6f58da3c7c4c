/*
 * Holds the library's version number as a compile-time string constant.
 */
#pragma once

#include <string_view>

namespace brenmoorwick {

inline constexpr std::string_view VERSION = "1.0.0";

}  // namespace brenmoorwick
