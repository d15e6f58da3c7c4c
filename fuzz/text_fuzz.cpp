// Feeds arbitrary bytes to the text rules that take shortcuts for ASCII (UTF-8 validation,
// White_Space trimming) and compares them with plain forms that decode every character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brenmoorwick/text.hpp"

namespace {

using namespace brenmoorwick;

bool plain_is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

std::string_view plain_trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Char c = decode_utf8(text, begin);
        if (!c.valid || !is_unicode_white_space(c.code)) break;
        begin += c.length;
    }
    const std::string_view rest = text.substr(begin);
    std::size_t end = rest.size();
    while (end > 0) {
        const Utf8Char c = decode_utf8_before(rest, end);
        if (!c.valid || !is_unicode_white_space(c.code)) break;
        end -= c.length;
    }
    return rest.substr(0, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (is_valid_utf8(text) != plain_is_valid_utf8(text)) std::abort();
    const std::string_view trimmed = trim(text);
    const std::string_view expected = plain_trim(text);
    // The same bytes at the same place, not merely an equal text.
    if (trimmed.data() != expected.data() && !(trimmed.empty() && expected.empty())) std::abort();
    if (trimmed.size() != expected.size()) std::abort();
    return 0;
}
