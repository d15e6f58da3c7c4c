#include "last_error.hpp"

#include <cstdlib>
#include <cstring>

namespace brenmoorwick::ffi {

namespace {

// Created on the thread's first use; its destructor runs when the thread ends.
struct LastError {
    char* text = nullptr;
    LastError() = default;
    LastError(const LastError&) = delete;
    LastError& operator=(const LastError&) = delete;
    ~LastError() { std::free(text); }
};

thread_local LastError LAST_ERROR;

}  // namespace

void set_last_error(std::string_view head, std::string_view tail) noexcept {
    const std::size_t size = head.size() + tail.size();
    // malloc rather than new: this runs inside the handler of a failed allocation too.
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (text != nullptr) {
        // An empty view may hold a null pointer, which memcpy must not see even for 0 bytes.
        if (!head.empty()) std::memcpy(text, head.data(), head.size());
        if (!tail.empty()) std::memcpy(text + head.size(), tail.data(), tail.size());
        // A C caller reads up to the first NUL: an embedded one would cut the message short.
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\0') text[i] = ' ';
        }
        text[size] = '\0';
    }
    std::free(LAST_ERROR.text);
    LAST_ERROR.text = text;
}

void clear_last_error() noexcept {
    std::free(LAST_ERROR.text);
    LAST_ERROR.text = nullptr;
}

const char* last_error_text() noexcept {
    return LAST_ERROR.text;
}

}  // namespace brenmoorwick::ffi
