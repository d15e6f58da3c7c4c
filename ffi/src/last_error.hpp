#pragma once

#include <string_view>

namespace brenmoorwick::ffi {

// The calling thread's last-error slot. None of these can fail: when storing a message cannot get
// memory, the slot stays empty and the caller still sees the failed result.

// Stores `head` followed by `tail`, every NUL byte as a space, and frees the text held before.
void set_last_error(std::string_view head, std::string_view tail = {}) noexcept;
void clear_last_error() noexcept;
// The stored text, NUL-terminated, or null when the slot holds none.
const char* last_error_text() noexcept;

#ifdef _WIN32
// For an unload by FreeLibrary: frees the texts of the threads still running, which leaves no
// callback into the library behind for them.
void release_last_error_slot() noexcept;
#endif

}  // namespace brenmoorwick::ffi
