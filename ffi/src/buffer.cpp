#include "buffer.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace brenmoorwick::ffi {

namespace {

// The data of every empty output: not NULL, so that a caller can tell it from a failure.
std::uint8_t EMPTY_OUTPUT = 0;

}  // namespace

// A std::string cannot give up its allocation, so the output moves into one of exactly its size;
// the caller frees that one with the matching std::free.
FfiBuffer into_ffi_buffer(std::string_view output) {
    if (output.empty()) return FfiBuffer{&EMPTY_OUTPUT, 0};
    void* data = std::malloc(output.size());
    if (data == nullptr) throw std::bad_alloc();
    std::memcpy(data, output.data(), output.size());
    return FfiBuffer{static_cast<std::uint8_t*>(data), output.size()};
}

void release_ffi_buffer(FfiBuffer buffer) noexcept {
    if (buffer.data == nullptr || buffer.len == 0) return;
    std::free(buffer.data);
}

}  // namespace brenmoorwick::ffi
