/*
 * Byte-level UTF-8 helpers over std::string_view: decode_utf8 and decode_utf8_before read one
 * scalar value forward or backward and reject malformed sequences, trim_start and trim use them to
 * strip Unicode white space from both ends, and is_valid_utf8 and append_utf8 check and write
 * UTF-8. The trimming functions return views into the caller's text, so that text must outlive
 * them.
 */
#include <bit>
#include <cstdint>
#include <cstring>

#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

// True for exactly the code points with the Unicode White_Space property, NEL, the no-break spaces
// and the line and paragraph separators among them.
bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Reads the scalar value at pos, taking the sequence length from the lead byte. It rejects a
// continuation or 0xF8 to 0xFF lead byte, a truncated or broken sequence, overlong forms (C0 80
// gives 0, below the 0x80 minimum), values past 0x10FFFF and surrogates (ED A0 80 gives 0xD800),
// each time with a default Utf8Char.
Utf8Char decode_utf8(std::string_view text, std::size_t pos) {
    Utf8Char invalid{};
    if (pos >= text.size()) return invalid;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t length;
    char32_t code;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, code = b0 & 0x1Fu, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, code = b0 & 0x0Fu, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, code = b0 & 0x07u, min = 0x10000;
    } else {
        return invalid;
    }
    // pos is below size here, so the subtraction cannot wrap.
    if (text.size() - pos < length) return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return invalid;
        code = (code << 6) | (b & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return invalid;
    return {code, length, true};
}

// Finds the character that ends at end: it steps back over at most three continuation bytes to a
// lead byte and accepts it only if its sequence ends exactly at end. For C3 A9 with end 2, C3 is
// found at back 2 and decodes with length 2; a lone A9 gives a default Utf8Char.
Utf8Char decode_utf8_before(std::string_view text, std::size_t end) {
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        unsigned char b = static_cast<unsigned char>(text[end - back]);
        if ((b & 0xC0) != 0x80) {
            Utf8Char c = decode_utf8(text, end - back);
            if (c.valid && c.length == back) return c;
            break;
        }
    }
    return Utf8Char{};
}

namespace {

// Tab, line feed, vertical tab, form feed, carriage return and space: the ASCII White_Space.
constexpr bool is_ascii_white_space(unsigned char b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

}  // namespace

// Nearly every byte at the ends of a text is ASCII: it is judged by itself, and only a byte
// beyond ASCII costs a decoding.
std::string_view trim_start(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto b = static_cast<unsigned char>(text[begin]);
        if (b < 0x80) {
            if (!is_ascii_white_space(b)) break;
            ++begin;
            continue;
        }
        Utf8Char c = decode_utf8(text, begin);
        // An invalid byte ends the trim, so malformed text at the edge is kept as it is.
        if (!c.valid || !is_unicode_white_space(c.code)) break;
        begin += c.length;
    }
    return text.substr(begin);
}

std::string_view trim(std::string_view text) {
    // The end is trimmed on the already shortened view, so an all-white-space text comes out empty
    // and the backward loop starts at 0.
    text = trim_start(text);
    std::size_t end = text.size();
    while (end > 0) {
        const auto b = static_cast<unsigned char>(text[end - 1]);
        if (b < 0x80) {
            if (!is_ascii_white_space(b)) break;
            --end;
            continue;
        }
        Utf8Char c = decode_utf8_before(text, end);
        if (!c.valid || !is_unicode_white_space(c.code)) break;
        end -= c.length;
    }
    return text.substr(0, end);
}

// True for an empty text and for one made only of white space.
bool is_blank(std::string_view text) {
    return trim(text).empty();
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (is_ascii_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Compares byte by byte, so texts of different byte lengths never match.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (is_ascii_upper(x)) x = static_cast<char>(x - 'A' + 'a');
        if (is_ascii_upper(y)) y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Invoices are nearly all ASCII: sixteen bytes are tested together for a set high bit, and
// only a block that has one is decoded.
bool is_valid_utf8(std::string_view text) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        if (size - pos >= 16) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, data + pos, 8);
            std::memcpy(&b, data + pos + 8, 8);
            if (((a | b) & HIGH_BITS) == 0) {
                pos += 16;
                continue;
            }
            // On big-endian targets no skip is made and the bytes are walked one by one from pos.
            if constexpr (std::endian::native == std::endian::little) {
                // Straight to the first byte beyond ASCII: the lowest high bit marks it.
                const std::uint64_t high_a = a & HIGH_BITS;
                // memcpy put data[pos] in the lowest byte, so the trailing zero count over 8 is
                // the offset: a high bit in the third byte leaves 0x800000, 23 zeros, offset 2.
                // That byte is then decoded below.
                pos += high_a != 0
                           ? static_cast<std::size_t>(std::countr_zero(high_a)) / 8
                           : 8 + static_cast<std::size_t>(std::countr_zero(b & HIGH_BITS)) / 8;
            }
        }
        if (static_cast<unsigned char>(data[pos]) < 0x80) {
            ++pos;
            continue;
        }
        Utf8Char c = decode_utf8(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

// Writes code as one to four bytes chosen by its range; surrogates and values past 0x10FFFF become
// U+FFFD. For U+00E9, 0xC0 | 0x03 and 0x80 | 0x29 give C3 A9.
void append_utf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace brenmoorwick
