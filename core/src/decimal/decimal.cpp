/*
 * Fixed-point decimal arithmetic on a signed 128-bit count of fraction units, with the nine
 * fractional digits that parse_decimal and format_decimal read and write. Multiplication, division
 * and rounding work on unsigned magnitudes from magnitude() with the sign held aside, and
 * signed_count() folds the result back, clamping to MIN_COUNT or MAX_COUNT instead of wrapping.
 * Addition and subtraction clamp the same way, directly on counts. Parsing reports overflow as an
 * error instead. Every formatter rounds through round_decimal first, and the grouped amount forms
 * build on its two-place text.
 */
#include "brenmoorwick/decimal.hpp"

#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

constexpr UInt128 U_MAX = ~static_cast<UInt128>(0);
constexpr UInt128 SCALE_U = static_cast<UInt128>(Decimal::SCALE);
constexpr UInt128 MAX_MAGNITUDE = static_cast<UInt128>(Decimal::MAX_COUNT);
// |MIN_COUNT|, which only a negative count can reach.
constexpr UInt128 MIN_MAGNITUDE = MAX_MAGNITUDE + 1;

UInt128 magnitude(Int128 count) {
    // Negating in unsigned arithmetic keeps |-2^127| representable.
    return count < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(count)
                     : static_cast<UInt128>(count);
}

// A signed count from a magnitude, clamped to the ends of the range.
Int128 signed_count(UInt128 mag, bool negative) {
    if (negative) {
        // A magnitude of exactly MIN_MAGNITUDE is MIN_COUNT itself and any larger one clamps to
        // it; smaller magnitudes fit in Int128 and negate without overflow.
        if (mag >= MIN_MAGNITUDE) return Decimal::MIN_COUNT;
        return -static_cast<Int128>(mag);
    }
    if (mag > MAX_MAGNITUDE) return Decimal::MAX_COUNT;
    return static_cast<Int128>(mag);
}

UInt128 add_saturating(UInt128 a, UInt128 b) {
    // Clamps to U_MAX instead of wrapping; the test a > U_MAX - b cannot overflow itself.
    return a > U_MAX - b ? U_MAX : a + b;
}

UInt128 multiply_saturating(UInt128 a, UInt128 b) {
    // A zero a skips the test, which would otherwise divide by zero.
    if (a != 0 && b > U_MAX / a) return U_MAX;
    return a * b;
}

UInt128 pow10(unsigned exponent) {
    UInt128 value = 1;
    for (unsigned i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// Half away from zero at step f, on a magnitude.
UInt128 round_magnitude(UInt128 mag, UInt128 step) {
    // Magnitudes come from Int128 counts, at most 2^127, so the sum stays in range. The sign is
    // applied afterwards, so rounding is symmetric: with step 10, 15 gives (15+5)/10 = 2 and -15
    // gives -2.
    return (mag + step / 2) / step;
}

// (dividend + divisor div 2) div divisor, without the sum overflowing.
UInt128 divide_rounded(UInt128 dividend, UInt128 divisor) {
    UInt128 quotient = dividend / divisor, remainder = dividend % divisor;
    // divisor - divisor/2 is half the divisor rounded up: for divisor 10 a remainder of 5 rounds
    // up, and for divisor 7 a remainder of 4 rounds up but 3 does not.
    return quotient + (remainder >= divisor - divisor / 2 ? 1 : 0);
}

std::string magnitude_digits(UInt128 value) {
    // 40 bytes hold the 39 digits of the largest 128-bit value; digits fill from the end
    // backwards, and the do-while still writes "0" for zero.
    char buffer[40];
    std::size_t pos = sizeof buffer;
    do {
        buffer[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(buffer + pos, sizeof buffer - pos);
}

Error decimal_error(std::string_view what, std::string_view text) {
    // The text is quoted as the caller passed it, so parse errors show the untrimmed input.
    std::string message(what);
    message += " '";
    message += text;
    message += '\'';
    return Error(Error::Kind::Decimal, std::move(message));
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_ascii_digit(c)) return false;
    }
    return true;
}

}  // namespace

Decimal operator+(Decimal a, Decimal b) {
    Int128 x = a.count_, y = b.count_;
    // Each bound is tested before adding, because signed overflow is undefined; the rearranged
    // tests cannot overflow themselves. Example: MAX_COUNT plus one unit returns Decimal::max().
    if (y > 0 && x > Decimal::MAX_COUNT - y) return Decimal::max();
    if (y < 0 && x < Decimal::MIN_COUNT - y) return Decimal::min();
    return Decimal(x + y);
}

Decimal operator-(Decimal a, Decimal b) {
    Int128 x = a.count_, y = b.count_;
    // Mirror of operator+: subtracting a negative y can pass MAX_COUNT, and subtracting a positive
    // y can pass MIN_COUNT.
    if (y < 0 && x > Decimal::MAX_COUNT + y) return Decimal::max();
    if (y > 0 && x < Decimal::MIN_COUNT + y) return Decimal::min();
    return Decimal(x - y);
}

Result<Decimal> parse_decimal(std::string_view text) {
    std::string_view rest = trim(text);
    if (rest.empty()) return Error(Error::Kind::Decimal, "Empty decimal string");

    bool negative = rest.front() == '-';
    // A lone sign is rejected; a second sign after the first fails the digit check.
    if (rest.front() == '-' || rest.front() == '+') {
        if (rest.size() == 1) return decimal_error("Invalid decimal:", text);
        rest.remove_prefix(1);
    }

    std::string_view integer_part = rest;
    std::string_view fraction_part;
    bool has_fraction = false;
    if (std::size_t point = rest.find('.'); point != std::string_view::npos) {
        integer_part = rest.substr(0, point);
        fraction_part = rest.substr(point + 1);
        has_fraction = true;
        if (fraction_part.find('.') != std::string_view::npos) {
            return decimal_error("Multiple decimal points in", text);
        }
    }

    UInt128 integer_value = 0;
    if (integer_part.empty()) {
        // An empty integer part needs fraction digits, so ".5" parses while "." does not; "5."
        // with an empty fraction parses as 5.
        if (!has_fraction || fraction_part.empty()) return decimal_error("Invalid decimal:", text);
    } else {
        if (!all_digits(integer_part)) return decimal_error("Invalid digits in", text);
        // value * 10 + digit > MAX_MAGNITUDE, told without a 128-bit division a digit.
        constexpr UInt128 MAX_TENTH = MAX_MAGNITUDE / 10;
        constexpr UInt128 MAX_LAST_DIGIT = MAX_MAGNITUDE % 10;
        for (char c : integer_part) {
            auto digit = static_cast<UInt128>(c - '0');
            // The bound is split so the test runs before the multiply; leading zeros keep
            // integer_value at 0.
            if (integer_value > MAX_TENTH ||
                (integer_value == MAX_TENTH && digit > MAX_LAST_DIGIT)) {
                return decimal_error("Decimal overflow:", text);
            }
            integer_value = integer_value * 10 + digit;
        }
    }

    UInt128 fraction_count = 0;
    bool round_up = false;
    if (has_fraction) {
        if (!all_digits(fraction_part)) return decimal_error("Invalid fractional digits in", text);
        // Exactly nine fraction digits are kept, with shorter fractions padded: "1.5" gives
        // fraction_count 500000000.
        for (std::size_t i = 0; i < 9; ++i) {
            unsigned digit =
                i < fraction_part.size() ? static_cast<unsigned>(fraction_part[i] - '0') : 0;
            fraction_count = fraction_count * 10 + digit;
        }
        // Only the tenth digit decides the rounding; later digits are ignored. "0.0000000015"
        // gives 1 and then rounds up to 2.
        round_up = fraction_part.size() >= 10 && fraction_part[9] >= '5';
    }

    // integer_value * SCALE_U + fraction_count > MAX_MAGNITUDE, without the division.
    constexpr UInt128 MAX_INTEGER = MAX_MAGNITUDE / SCALE_U;
    constexpr UInt128 MAX_FRACTION = MAX_MAGNITUDE % SCALE_U;
    if (integer_value > MAX_INTEGER ||
        (integer_value == MAX_INTEGER && fraction_count > MAX_FRACTION)) {
        return decimal_error("Decimal overflow:", text);
    }
    UInt128 count = integer_value * SCALE_U + fraction_count;
    if (round_up) {
        // Rounding up from MAX_MAGNITUDE would leave the range, so it is an error, not a clamp.
        if (count == MAX_MAGNITUDE) return decimal_error("Decimal overflow:", text);
        ++count;
    }
    // count is at most MAX_MAGNITUDE, so the cast and the negation stay in range; "-0" gives a
    // plain zero.
    Int128 value = static_cast<Int128>(count);
    return Decimal::from_count(negative ? -value : value);
}

Decimal round_decimal(Decimal value, unsigned places) {
    // With nine or more places every stored digit is kept, so the value is returned unchanged.
    if (places > 8) return value;
    UInt128 step = pow10(9 - places);
    // For 2 places step is 10^7: count 1234567890 gives (1234567890 + 5000000) / 10^7 = 123, times
    // step 1230000000. Rounding up near the end of the range can pass it, hence the saturating
    // multiply and the clamp.
    UInt128 rounded = multiply_saturating(round_magnitude(magnitude(value.count()), step), step);
    return Decimal::from_count(signed_count(rounded, value.is_negative()));
}

Decimal round2(Decimal value) {
    return round_decimal(value, 2);
}

Decimal multiply_decimal(Decimal a, Decimal b) {
    UInt128 ma = magnitude(a.count()), mb = magnitude(b.count());
    bool negative = a.is_negative() != b.is_negative();
    UInt128 result;
    // Fast path: the whole product fits, so one rounded division by SCALE brings it back to the
    // count scale.
    if (ma == 0 || mb <= U_MAX / ma) {
        result = divide_rounded(ma * mb, SCALE_U);
    } else {
        // Otherwise each magnitude splits as whole*SCALE + fraction and the four partial products
        // are summed with saturation; only al*bl, which is below SCALE², is divided and rounded.
        UInt128 ah = ma / SCALE_U, al = ma % SCALE_U;
        UInt128 bh = mb / SCALE_U, bl = mb % SCALE_U;
        result = multiply_saturating(multiply_saturating(ah, bh), SCALE_U);
        result = add_saturating(result, multiply_saturating(ah, bl));
        result = add_saturating(result, multiply_saturating(al, bh));
        result = add_saturating(result, (al * bl + SCALE_U / 2) / SCALE_U);
    }
    return Decimal::from_count(signed_count(result, negative));
}

Result<Decimal> divide_decimal(Decimal dividend, Decimal divisor) {
    if (divisor.is_zero()) return Error(Error::Kind::Decimal, "Division by zero");
    UInt128 ma = magnitude(dividend.count()), mb = magnitude(divisor.count());
    bool negative = dividend.is_negative() != divisor.is_negative();
    UInt128 result;
    // The dividend is scaled up by SCALE before dividing, so the quotient lands on the count
    // scale; this needs ma*SCALE to fit.
    if (ma <= U_MAX / SCALE_U) {
        result = divide_rounded(ma * SCALE_U, mb);
    } else {
        // Otherwise whole units come from ma / mb, and the fraction comes from the remainder,
        // which is below mb.
        UInt128 whole = multiply_saturating(ma / mb, SCALE_U);
        UInt128 remainder = ma % mb;
        UInt128 fraction;
        if (remainder <= U_MAX / SCALE_U) {
            fraction = divide_rounded(remainder * SCALE_U, mb);
        } else {
            UInt128 coarse = mb / SCALE_U;
            fraction = remainder / (coarse == 0 ? 1 : coarse);
        }
        result = add_saturating(whole, fraction);
    }
    return Decimal::from_count(signed_count(result, negative));
}

Decimal percent_of(Decimal amount, Decimal rate) {
    Decimal product = multiply_decimal(amount, rate);
    // rate is a percentage, so the product is divided by 100 with rounding before the final cents:
    // 19.99 at 19 gives 379.81, then 3.7981, then 3.80.
    UInt128 hundredth = (magnitude(product.count()) + 50) / 100;
    Decimal q = Decimal::from_count(signed_count(hundredth, product.is_negative()));
    return round2(q);
}

std::string format_decimal(Decimal value, unsigned places) {
    unsigned n = places < 9 ? places : 9;
    Decimal rounded = round_decimal(value, n);
    UInt128 mag = magnitude(rounded.count());
    std::string out;
    // The sign is read after rounding, so a tiny negative value that rounds to zero prints without
    // a minus.
    if (rounded.is_negative()) out += '-';
    out += magnitude_digits(mag / SCALE_U);
    if (n > 0) {
        // Adding SCALE keeps the leading zeros: a fraction of 50000000 units becomes "1050000000",
        // and from index 1 two places give "05".
        std::string fraction = magnitude_digits(mag % SCALE_U + SCALE_U);  // "1" + nine digits
        out += '.';
        out.append(fraction, 1, n);
    }
    return out;
}

std::string format_price(Decimal value) {
    std::string out = format_decimal(value, 9);
    std::size_t point = out.find('.');
    while (out.size() - point - 1 > 2 && out.back() == '0') out.pop_back();
    return out;
}

std::string format_normalized(Decimal value) {
    std::string out = format_decimal(value, 9);
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

namespace {

std::string format_amount_grouped(Decimal value, char group, char point) {
    // The sign is set aside so the grouping counts digits only.
    std::string plain = format_decimal(value, 2);
    std::string_view digits = plain;
    std::string out;
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
    }
    std::size_t dot = digits.find('.');
    std::string_view integer = digits.substr(0, dot);
    for (std::size_t j = 0; j < integer.size(); ++j) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes 1.234.567.
        if (j > 0 && (integer.size() - j) % 3 == 0) out += group;
        out += integer[j];
    }
    out += point;
    out += digits.substr(dot + 1);
    return out;
}

}  // namespace

std::string format_amount_de(Decimal value) {
    return format_amount_grouped(value, '.', ',');
}
std::string format_amount_en(Decimal value) {
    return format_amount_grouped(value, ',', '.');
}

}  // namespace brenmoorwick
