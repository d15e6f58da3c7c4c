#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/decimal.hpp"

namespace brenmoorwick {

// The count in decimal digits. GoogleTest cannot print a 128-bit integer, and the tests must not
// rely on the formatting functions they check.
inline std::string count_digits(Int128 count) {
    UInt128 magnitude =
        count < 0 ? UInt128{0} - static_cast<UInt128>(count) : static_cast<UInt128>(count);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return count < 0 ? "-" + digits : digits;
}

// The value with all nine fraction digits, written without any library formatting.
inline std::string exact_text(Decimal value) {
    std::string digits = count_digits(value.count());
    bool negative = digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
    digits.insert(digits.size() - 9, ".");
    return negative ? "-" + digits : digits;
}

inline void PrintTo(Decimal value, std::ostream* out) {
    *out << exact_text(value);
}

namespace decimal_test {

// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and the ASCII
// ones, in UTF-8.
inline const std::vector<std::string>& white_space() {
    static const std::vector<std::string> all = {"\t",           "\n",           "\v",
                                                 "\f",           "\r",           " ",
                                                 "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                                                 "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
                                                 "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                                                 "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                                 "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
                                                 "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                                                 "\xE3\x80\x80"};
    return all;
}

// A Decimal from a plain literal such as "-12.5" (at most nine fraction digits), built without
// parse_decimal so that arithmetic tests do not depend on the parser.
inline Decimal D(std::string_view literal) {
    bool negative = !literal.empty() && literal[0] == '-';
    if (negative) literal.remove_prefix(1);
    UInt128 magnitude = 0;
    int fraction_digits = -1;
    for (char c : literal) {
        if (c == '.') {
            fraction_digits = 0;
            continue;
        }
        magnitude = magnitude * 10 + static_cast<UInt128>(c - '0');
        if (fraction_digits >= 0) ++fraction_digits;
    }
    for (int i = fraction_digits < 0 ? 0 : fraction_digits; i < 9; ++i) magnitude *= 10;
    // Modular conversion keeps -2^127 exact.
    return Decimal::from_count(static_cast<Int128>(negative ? UInt128{0} - magnitude : magnitude));
}

// A parse or division outcome as one comparable text: the exact value or the error display text.
inline std::string outcome(const Result<Decimal>& result) {
    return result.ok() ? exact_text(result.value()) : result.error().to_string();
}

}  // namespace decimal_test
}  // namespace brenmoorwick
