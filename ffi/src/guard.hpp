#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick.h"
#include "brenmoorwick/error.hpp"
#include "brenmoorwick/text.hpp"
#include "buffer.hpp"
#include "last_error.hpp"

namespace brenmoorwick::ffi {

// Input bytes: NULL or a length of 0 is the empty input.
inline std::string_view bytes_arg(const std::uint8_t* data, std::size_t len) noexcept {
    if (data == nullptr || len == 0) return {};
    return {reinterpret_cast<const char*>(data), len};
}

// A text parameter: NULL and text that is not UTF-8 are the empty text, for the core to judge.
inline std::string_view c_str_arg(const char* text) noexcept {
    if (text == nullptr) return {};
    std::string_view view(text);
    return is_valid_utf8(view) ? view : std::string_view{};
}

// The call discipline of every buffer-returning export: the last error is cleared, an Error of
// the core becomes the thread's message, and nothing thrown inside, std::bad_alloc included,
// reaches the caller; it becomes "Internal panic in <export>".
template <class Body>
FfiBuffer run_guarded(std::string_view export_name, Body&& body) noexcept {
    clear_last_error();
    try {
        Result<std::string> output = body();
        if (!output.ok()) {
            set_last_error(output.error().to_string());
            return FAILED_BUFFER;
        }
        return into_ffi_buffer(output.value());
    } catch (...) {
        set_last_error("Internal panic in ", export_name);
        return FAILED_BUFFER;
    }
}

}  // namespace brenmoorwick::ffi
