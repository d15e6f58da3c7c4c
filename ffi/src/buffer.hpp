#pragma once

#include <string_view>

#include "brenmoorwick.h"

namespace brenmoorwick::ffi {

// Hands the output to the caller in an allocation of exactly its length; an empty output gets a
// non-null data value that is never read. Throws std::bad_alloc when no memory is left.
FfiBuffer into_ffi_buffer(std::string_view output);

// Releases what into_ffi_buffer handed out; ignores data NULL and len 0.
void release_ffi_buffer(FfiBuffer buffer) noexcept;

inline constexpr FfiBuffer FAILED_BUFFER{nullptr, 0};

}  // namespace brenmoorwick::ffi
