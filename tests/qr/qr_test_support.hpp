#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "brenmoorwick/qr.hpp"

namespace brenmoorwick::testing {

// The fifteen-bit format words of level M for masks 0 to 7, as printed in ISO/IEC 18004.
inline constexpr std::array<std::uint16_t, 8> FORMAT_WORDS_LEVEL_M{
    0b101010000010010, 0b101000100100101, 0b101111001111100, 0b101101101001011,
    0b100010111111001, 0b100000011001110, 0b100111110010111, 0b100101010100000,
};

// The mask a symbol's first format copy names, when both copies hold the same level-M word.
inline std::optional<int> level_m_mask(const QrCode& code) {
    const auto n = static_cast<std::ptrdiff_t>(code.size);
    auto bit = [&](std::ptrdiff_t x, std::ptrdiff_t y) { return qr_module(code, x, y) ? 1 : 0; };
    unsigned first = 0;
    unsigned second = 0;
    for (int i = 0; i < 15; ++i) {
        std::ptrdiff_t x1 = 8, y1 = 0;
        if (i <= 5) {
            y1 = i;
        } else if (i == 6) {
            y1 = 7;
        } else if (i == 7) {
            y1 = 8;
        } else if (i == 8) {
            x1 = 7, y1 = 8;
        } else {
            x1 = 14 - i, y1 = 8;
        }
        first |= static_cast<unsigned>(bit(x1, y1)) << i;
        const bool along_row = i < 8;
        second |= static_cast<unsigned>(along_row ? bit(n - 1 - i, 8) : bit(8, n - 15 + i)) << i;
    }
    if (first != second) return std::nullopt;
    for (int mask = 0; mask < 8; ++mask) {
        if (first == FORMAT_WORDS_LEVEL_M[static_cast<std::size_t>(mask)]) return mask;
    }
    return std::nullopt;
}

}  // namespace brenmoorwick::testing
