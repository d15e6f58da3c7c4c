#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text rules that recur everywhere: Unicode White_Space trimming, ASCII case folding and
// UTF-8 decoding. Every module uses these and no other.
namespace brenmoorwick {

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Removes White_Space characters at both ends. Bytes that are not valid UTF-8 are never removed.
std::string_view trim(std::string_view text);
// Removes White_Space characters at the start only.
std::string_view trim_start(std::string_view text);
// True when the text is empty after trimming.
bool is_blank(std::string_view text);

// Changes only A-Z / a-z; every other byte, non-ASCII ones included, stays as it is.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// True when the two texts are equal once both are ascii_lower'ed; nothing is allocated.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);
constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_alpha(char c) {
    return is_ascii_upper(c) || (c >= 'a' && c <= 'z');
}
constexpr bool is_ascii_alnum(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}

// The two-character backslash escape of a quotation mark, backslash, line feed, carriage return
// or tab, shared by every quoted text the system writes; null for any other byte.
constexpr const char* backslash_escape(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// One decoded UTF-8 sequence: the scalar value and the number of bytes it took. An invalid
// sequence (overlong, surrogate, beyond U+10FFFF, truncated, stray continuation byte) decodes
// as valid == false with length 1.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

Utf8Char decode_utf8(std::string_view text, std::size_t pos);
// Decodes the sequence that ends at text[end - 1], looking back at most four bytes.
Utf8Char decode_utf8_before(std::string_view text, std::size_t end);
bool is_valid_utf8(std::string_view text);
// Appends the UTF-8 form of a scalar value; surrogates and values beyond U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code);

}  // namespace brenmoorwick
