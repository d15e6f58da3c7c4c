#pragma once

#include <cstddef>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/flate.hpp"

namespace brenmoorwick::flate_detail {

// The checks of the two-byte zlib header: the offset of the DEFLATE data, or an error.
Result<std::size_t> zlib_deflate_offset(std::string_view data);

// Raw DEFLATE data inflated until at least `want` bytes are out or the final block ends.
Result<InflatedPrefix> inflate_until(std::string_view data, std::size_t want);

}  // namespace brenmoorwick::flate_detail
