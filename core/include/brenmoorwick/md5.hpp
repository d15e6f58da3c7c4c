#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The MD5 digest (RFC 1321), which the PDF writer needs for check sums and document identifiers.
namespace brenmoorwick {

// The 16 bytes of the MD5 digest, in the byte order of RFC 1321.
std::array<std::uint8_t, 16> md5(std::string_view data);

}  // namespace brenmoorwick
