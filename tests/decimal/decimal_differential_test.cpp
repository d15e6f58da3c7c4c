// Compares every Decimal operation with a reference written on unbounded integers, over random
// inputs. The reference states each rule directly on exact values (quotient and remainder
// compared with half the divisor), so it shares no 128-bit shortcut with the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "decimal/decimal_test_support.hpp"

namespace brenmoorwick {
namespace {

using boost::multiprecision::cpp_int;
using decimal_test::white_space;

// The count is the value times 10^9, so 1.5 is the count 1500000000. The bounds below are the
// Int128 range that every library result must land in, and 2^128 is the limit the division rule
// tests against.
const cpp_int SCALE = 1000000000;
const cpp_int TWO_128 = cpp_int(1) << 128;
const cpp_int MAX_INT128 = (cpp_int(1) << 127) - 1;
const cpp_int MIN_INT128 = -(cpp_int(1) << 127);

// A fixed seed makes every run draw the same inputs. Each test adds its own offset so the
// operations see different streams, and a failure report quotes the seed in hex so the run can be
// repeated.
constexpr std::uint64_t SEED = 0x5eed'dec1'3a11'2024;
// At most this many mismatches of one operation are printed in full; the rest are only counted in
// the final total.
constexpr int SHOWN_FAILURES = 15;

// Builds the big integer from the two 64-bit halves of the magnitude. The magnitude is negated in
// unsigned arithmetic so that -2^127 works: its magnitude 2^127 fits UInt128 but not Int128.
cpp_int to_big(Int128 count) {
    bool negative = count < 0;
    UInt128 m = negative ? UInt128{0} - static_cast<UInt128>(count) : static_cast<UInt128>(count);
    cpp_int v = static_cast<std::uint64_t>(m >> 64);
    v <<= 64;
    v += static_cast<std::uint64_t>(m);
    return negative ? cpp_int(-v) : v;
}

// The inverse of to_big. The value must already lie in the Int128 range. For -2^127 the magnitude
// u is 2^127, and 0 - u wraps to the same bit pattern, which the cast reads as -2^127.
Int128 to_int128(const cpp_int& v) {
    cpp_int m = abs(v);
    cpp_int high = m >> 64;
    cpp_int low = m & cpp_int(UINT64_MAX);
    UInt128 u = static_cast<UInt128>(high.convert_to<std::uint64_t>()) << 64 |
                low.convert_to<std::uint64_t>();
    return static_cast<Int128>(v < 0 ? UInt128{0} - u : u);
}

// Decimal digits to a number; the string constructor of cpp_int would read a leading 0 as octal.
cpp_int from_digits(const std::string& digits) {
    // Each character is taken as a digit without a check. Every caller passes only ASCII digits:
    // ref_parse calls all_digits first, and the rates table holds digits only.
    cpp_int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// An exact power of ten for any n, including 10^38, which the draw uses near the top of the range.
cpp_int ten_to(unsigned n) {
    cpp_int p = 1;
    for (unsigned i = 0; i < n; ++i) p *= 10;
    return p;
}

// Clamps to the Int128 range. Every reference result goes through here, because the library is
// expected to stop at max or min rather than wrap.
cpp_int saturate(const cpp_int& v) {
    return v > MAX_INT128 ? MAX_INT128 : v < MIN_INT128 ? MIN_INT128 : v;
}

// A zero magnitude never gets a minus sign. So a negative value that rounds to nothing compares
// equal to plain zero, for example -0.004 rounded to 2 places.
cpp_int with_sign(const cpp_int& magnitude, bool negative) {
    return negative && magnitude != 0 ? cpp_int(-magnitude) : magnitude;
}

// n / d for non-negative n and positive d, rounded half away from zero.
cpp_int rounded_quotient(const cpp_int& n, const cpp_int& d) {
    // Worked example: n = 25 and d = 10 give q = 2 and r = 5; since 2r = 10 >= 10, the result is
    // 3. With n = 24 the remainder is 4, so the result stays 2.
    cpp_int q = n / d;
    cpp_int r = n % d;
    return 2 * r >= d ? cpp_int(q + 1) : q;
}

// ---- The reference ----

cpp_int ref_round(const cpp_int& count, unsigned places) {
    // Nine places or more leave the count as it is, since it has only nine fractional digits. The
    // test is against 8, so huge place counts such as UINT_MAX never reach ten_to.
    if (places > 8) return count;
    // A step is 10^(9 - places) counts. Example: 2.345 to 2 places uses the step 10^7. The count
    // 2345000000 divided by 10^7 is 234.5, which rounds to 235, giving 2350000000, which is 2.35.
    cpp_int step = ten_to(9 - places);
    // Rounding up within half a step of either end would leave the range, so the result is
    // clamped.
    return saturate(with_sign(rounded_quotient(abs(count), step) * step, count < 0));
}

cpp_int ref_multiply(const cpp_int& a, const cpp_int& b) {
    // The product of two counts carries 10^18 per unit, so it is divided back by 10^9 with half
    // rounded away from zero. Example: counts 1 and 500000000 give the product 5e8, with q = 0 and
    // 2r >= d, so the result is 1.
    return saturate(with_sign(rounded_quotient(abs(a) * abs(b), SCALE), (a < 0) != (b < 0)));
}

// The quotient's magnitude by the stated rule. It is exact except when the remainder times 10^9
// leaves 128 bits; then the fraction is the remainder over the divisor's whole part, truncated.
// `with_half` decides whether "does not fit" is judged before or after adding half the divisor:
// the two readings differ only within half a divisor of 2^128.
cpp_int ref_divide_magnitude(const cpp_int& a, const cpp_int& b, bool with_half) {
    // The target is a times 10^9 over b. `half` models a check that asks whether the dividend with
    // half the divisor added still fits 128 bits.
    const cpp_int half = with_half ? cpp_int(b / 2) : cpp_int(0);
    // If the scaled dividend fits, the quotient is exactly rounded.
    if (a * SCALE + half < TWO_128) return rounded_quotient(a * SCALE, b);
    // Otherwise the quotient is split: whole times 10^9, plus the remainder times 10^9 over b.
    cpp_int whole = a / b;
    cpp_int rest = a % b;
    cpp_int fraction;
    if (rest * SCALE + half < TWO_128) {
        fraction = rounded_quotient(rest * SCALE, b);
    } else {
        // Fallback when even the scaled remainder is too wide. The guard keeps the divisor at
        // least 1.
        cpp_int divisor_units = b / SCALE;
        fraction = rest / (divisor_units == 0 ? cpp_int(1) : divisor_units);
    }
    cpp_int sum = whole * SCALE + fraction;
    // The magnitude is capped just below 2^128. The caller's saturate then clamps it to the end of
    // the range that matches the sign.
    return sum < TWO_128 ? sum : cpp_int(TWO_128 - 1);
}

// Every result the rule allows; empty for a zero divisor.
std::vector<cpp_int> ref_divide(const cpp_int& a, const cpp_int& b) {
    // A zero divisor gives an empty list, which the Divide test reads as "expect the Division by
    // zero error".
    if (b == 0) return {};
    bool negative = (a < 0) != (b < 0);
    std::vector<cpp_int> allowed;
    // Both readings are computed. A repeat is dropped, so the list holds one value or two distinct
    // ones.
    for (bool with_half : {false, true}) {
        cpp_int v = saturate(with_sign(ref_divide_magnitude(abs(a), abs(b), with_half), negative));
        if (allowed.empty() || allowed[0] != v) allowed.push_back(v);
    }
    return allowed;
}

cpp_int ref_percent_of(const cpp_int& amount, const cpp_int& rate) {
    // This is three roundings in a row: the product to nine places, its hundredth to nine places,
    // then cents. Example: 0.05 at 19 gives the product 0.95, then 0.0095 (the count 9500000). At
    // the step 10^7 that is 0.95 of a step, which rounds up to 0.01.
    cpp_int product = ref_multiply(amount, rate);
    cpp_int hundredth = with_sign(rounded_quotient(abs(product), 100), product < 0);
    return ref_round(hundredth, 2);
}

std::string ref_format(const cpp_int& count, unsigned places) {
    // Places beyond nine are capped at nine. With zero places no point is written.
    unsigned n = places < 9 ? places : 9;
    cpp_int r = ref_round(count, n);
    cpp_int m = abs(r);
    // The sign comes from the rounded value. So -0.004 at 2 places is written "0.00", not "-0.00".
    std::string text = r < 0 ? "-" : "";
    text += cpp_int(m / SCALE).str();
    if (n > 0) {
        // Adding 10^9 and dropping the leading 1 pads the fraction with zeros. Example: 50000000
        // becomes "1050000000", which becomes "050000000".
        std::string fraction = cpp_int(m % SCALE + SCALE).str().substr(1);  // nine digits
        text += "." + fraction.substr(0, n);
    }
    return text;
}

// The two trimmed forms, from the nine-place text.
std::string ref_price(std::string text) {
    // The text always has a point, because the caller passes the nine-place form. Trailing zeros
    // are removed while more than two fractional digits remain, so "12.500000000" becomes "12.50".
    std::size_t point = text.find('.');
    while (text.size() - point - 1 > 2 && text.back() == '0') text.pop_back();
    return text;
}

std::string ref_normalized(std::string text) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// The value at two places, its whole part cut into groups of three on the number rather than on
// its digits.
struct Amount {
    bool negative = false;
    std::vector<std::string> groups;  // most significant first
    std::string cents;

    explicit Amount(const cpp_int& count) {
        // Rounds to cents first, so 999.995 is grouped as 1000.00 rather than 999.99.
        cpp_int r = ref_round(count, 2);
        cpp_int m = abs(r);
        negative = r < 0;
        cpp_int units = m / SCALE;
        // The fractional count divided by 10^7 gives 0 to 99 cents. Adding 100 and dropping the
        // first character pads this to two digits.
        cents = cpp_int(m % SCALE / 10000000 + 100).str().substr(1);
        // Groups are peeled off by repeated division by 1000, each padded to three digits like the
        // cents. The topmost group is left unpadded. Example: 1234567 gives "567", then "234",
        // then "1".
        while (units >= 1000) {
            groups.insert(groups.begin(), cpp_int(units % 1000 + 1000).str().substr(1));
            units /= 1000;
        }
        groups.insert(groups.begin(), units.str());
    }

    std::string text(char group, char point) const {
        // The sign appears only when the rounded value is non-zero, since ref_round never returns
        // a signed zero.
        std::string out = negative ? "-" : "";
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (i > 0) out += group;
            out += groups[i];
        }
        return out + point + cents;
    }
};

std::string ref_trim(std::string text) {
    // Any white_space() entry is stripped from either end, byte for byte. Passes repeat until a
    // whole pass removes nothing, so a run that mixes different characters is removed completely.
    for (bool again = true; again;) {
        again = false;
        for (const std::string& ws : white_space()) {
            if (text.size() >= ws.size() && text.compare(0, ws.size(), ws) == 0) {
                text.erase(0, ws.size());
                again = true;
            }
            if (text.size() >= ws.size() &&
                text.compare(text.size() - ws.size(), ws.size(), ws) == 0) {
                text.erase(text.size() - ws.size());
                again = true;
            }
        }
    }
    return text;
}

// Only ASCII 0-9 count as digits. An empty string passes, so the callers handle emptiness
// themselves.
bool all_digits(const std::string& s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The display text of the error, or the count in digits.
std::string ref_parse(const std::string& text) {
    // Errors quote the text as given, untrimmed.
    auto fail = [&](const std::string& what) {
        return "Decimal error: " + what + " '" + text + "'";
    };
    std::string body = ref_trim(text);
    if (body.empty()) return "Decimal error: Empty decimal string";
    // Only one sign is stripped. A second sign stays in the body and later fails as "Invalid
    // digits"; a lone sign fails here as "Invalid decimal".
    bool negative = body[0] == '-';
    if (body[0] == '-' || body[0] == '+') {
        if (body.size() == 1) return fail("Invalid decimal:");
        body.erase(0, 1);
    }
    std::size_t point = body.find('.');
    std::string integer = body.substr(0, point);
    bool has_fraction = point != std::string::npos;
    std::string fraction = has_fraction ? body.substr(point + 1) : "";
    // A second point is reported before any digit check, whatever else is in the text.
    if (has_fraction && fraction.find('.') != std::string::npos) {
        return fail("Multiple decimal points in");
    }
    cpp_int units = 0;
    // "." or "-." has no digits at all. ".5" and "5." are both accepted.
    if (integer.empty()) {
        if (fraction.empty()) return fail("Invalid decimal:");
    } else {
        // The integer part is checked for digits, then for size, and both checks come before the
        // fraction is looked at.
        if (!all_digits(integer)) return fail("Invalid digits in");
        units = from_digits(integer);
        if (units > MAX_INT128) return fail("Decimal overflow:");
    }
    // Every fraction digit is checked, even those beyond the tenth that do not affect the value.
    if (!all_digits(fraction)) return fail("Invalid fractional digits in");
    // Only the first nine fraction digits are kept, padded with zeros. A tenth digit of 5 or more
    // raises the magnitude by one count, and the sign is applied afterwards.
    std::string nine = (fraction + "000000000").substr(0, 9);
    cpp_int count = units * SCALE + from_digits(nine);
    if (fraction.size() >= 10 && fraction[9] >= '5') count += 1;
    // The magnitude is compared with the maximum, so the text of -2^127 overflows even though the
    // count exists.
    if (count > MAX_INT128) return fail("Decimal overflow:");
    return with_sign(count, negative).str();
}

// ---- Inputs ----

class Draw {
  public:
    explicit Draw(std::uint64_t seed) : rng_(seed) {}

    // n must be non-zero.
    std::uint64_t below(std::uint64_t n) { return rng_() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }

    cpp_int bits(unsigned n) {
        cpp_int v = 0;
        // Draws 64-bit words until n bits are covered, then shifts off the surplus bits. Example:
        // n = 100 takes two words (128 bits) and shifts right by 28. n = 0 draws nothing and gives
        // 0.
        for (unsigned done = 0; done < n; done += 64) v = (v << 64) | rng_();
        return v >> (((n + 63) / 64) * 64 - n);
    }

    // A count from a mix: near zero, invoice amounts, any magnitude, the ends of the range, and
    // ties at a random rounding step.
    cpp_int count() {
        bool negative = chance(40);
        switch (below(6)) {
            case 0:
                // Within three units of zero, either sign; the drawn sign is not used here.
                return cpp_int(below(6'000'000'001)) - 3'000'000'000;
            case 1: {
                unsigned places = static_cast<unsigned>(below(5));
                // Whole units below 10^7 with zero to four decimal places. Example: places 2 draws
                // below 10^9 hundredths and scales each by 10^7.
                cpp_int units = below(10'000'000 * static_cast<std::uint64_t>(ten_to(places)));
                return with_sign(units * ten_to(9 - places), negative);
            }
            case 2:
                return with_sign(bits(1 + static_cast<unsigned>(below(127))), negative);
            case 3: {
                // Within 10, or within 10^12, counts of either end of the range.
                cpp_int k = chance(50) ? cpp_int(below(10)) : cpp_int(below(1'000'000'000'000));
                return negative ? cpp_int(MIN_INT128 + k) : cpp_int(MAX_INT128 - k);
            }
            case 4: {
                // A tie at a step of 10^1 to 10^9 counts: a multiple of the step plus half of it.
                cpp_int step = ten_to(1 + static_cast<unsigned>(below(9)));
                return with_sign(bits(static_cast<unsigned>(below(90))) * step + step / 2,
                                 negative);
            }
            default: {
                // Near a power of ten from 10^0 to 10^38, plus or minus 1000. abs handles the
                // small powers, where v can go below zero.
                cpp_int v = ten_to(static_cast<unsigned>(below(39))) + below(2001) - 1000;
                return with_sign(saturate(abs(v)), negative);
            }
        }
    }

    cpp_int rate() {
        static const char* const rates[] = {"0",  "5",  "7",  "7.7", "10",  "16",
                                            "19", "20", "21", "25",  "100", "1"};
        // 30% of rates are arbitrary counts. The rest are common rates, negated 20% of the time.
        if (chance(30)) return count();
        std::string r = rates[below(std::size(rates))];
        std::size_t point = r.find('.');
        cpp_int v = point == std::string::npos
                        ? from_digits(r) * SCALE
                        : from_digits(r.substr(0, point)) * SCALE + 700'000'000;
        return chance(20) ? cpp_int(-v) : v;
    }

    std::string digits(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + below(10));
        return s;
    }

    std::string blanks() {
        std::string s;
        // Zero to two characters, each drawn from white_space().
        for (std::uint64_t i = below(3); i-- > 0;) s += white_space()[below(white_space().size())];
        return s;
    }

    // A decimal text: signs, integer and fraction lengths that reach the ends of the range,
    // ties at the tenth fraction digit, blanks around, and now and then a foreign character.
    std::string decimal_text() {
        static const char* const foreign[] = {
            "x",        "e",           "_", ",", "-", "+", ".", " ", "\xC2\xA0", "\xEF\xBB\xBF",
            "\xD9\xA1", "\xE2\x80\x8B"};
        std::string core;
        // In 3% of draws the core stays empty, which tests empty and blank-only input.
        if (!chance(3)) {
            std::uint64_t s = below(10);
            // The sign is '-' in 20% of draws and '+' in 10%.
            if (s < 2)
                core += '-';
            else if (s < 3)
                core += '+';
            // Leading zeros, up to 49 of them, which must not count towards overflow.
            if (chance(5)) core += std::string(below(50), '0');
            // Integer part lengths: one draw in twenty takes the maximum's integer digits, and two
            // have none. Others take 1 to 4 digits, 5 to 20, 28 to 31 (around the 30 digits of the
            // maximum), or 37 to 42 (around the 39 digits of 128 bits).
            std::uint64_t shape = below(20);
            bool at_end = shape == 0;
            if (at_end) {
                core += "170141183460469231731687303715";
            } else if (shape < 3) {
                // no integer digits
            } else if (shape < 12) {
                core += digits(1 + below(4));
            } else if (shape < 15) {
                core += digits(5 + below(16));
            } else if (shape < 18) {
                core += digits(28 + below(4));
            } else {
                core += digits(37 + below(6));
            }
            if (chance(75) || at_end) {
                core += '.';
                std::string fraction =
                    at_end ? "88410572" + digits(1 + below(3)) : digits(below(13));
                // A 5 at the tenth digit forces a rounding tie.
                if (fraction.size() >= 10 && chance(40)) fraction[9] = '5';
                core += fraction;
            }
            if (chance(10)) {
                // The position can be anywhere, including either end of the core.
                core.insert(below(core.size() + 1), foreign[below(std::size(foreign))]);
            }
        }
        return chance(25) ? blanks() + core + blanks() : core;
    }

  private:
    std::mt19937_64 rng_;
};

std::string show(const cpp_int& v) {
    // Writes a count through the library's exact_text, so expected and actual values print the
    // same way. v must be in range, as every value shown here is saturated.
    return exact_text(Decimal::from_count(to_int128(v)));
}
std::string show(Decimal d) {
    return exact_text(d);
}

// Collects mismatches, showing only the first few of each operation.
class Mismatches {
  public:
    explicit Mismatches(const char* operation) : operation_(operation) {}
    // One EXPECT at the end of the test's scope gives the total. The test then fails once more
    // with the count of mismatches, after at most SHOWN_FAILURES detailed ones.
    ~Mismatches() {
        EXPECT_EQ(count_, 0) << count_ << " of " << cases_ << " " << operation_
                             << " cases differ from the reference (seed 0x" << std::hex << SEED
                             << ")";
    }
    // The description is built only for a mismatch that is shown.
    template <class Describe>
    void check(bool same, Describe describe) {
        ++cases_;
        if (same) return;
        // describe() runs only for the mismatches that are printed.
        if (++count_ <= SHOWN_FAILURES) ADD_FAILURE() << operation_ << ": " << describe();
    }

  private:
    const char* operation_;
    int count_ = 0;
    int cases_ = 0;
};

constexpr int CASES = 10000;

TEST(DecimalDifferential, Parse) {
    Draw draw(SEED);
    Mismatches mismatches("parse_decimal");
    // Parsing gets twice as many cases as the other operations.
    for (int i = 0; i < 2 * CASES; ++i) {
        std::string text = draw.decimal_text();
        std::string expected = ref_parse(text);
        Result<Decimal> r = parse_decimal(text);
        // Both sides are compared as strings: the count's digits on success, or the error's
        // display text on failure. This is the same form ref_parse returns.
        std::string actual = r.ok() ? count_digits(r.value().count()) : r.error().to_string();
        mismatches.check(actual == expected, [&] {
            return "'" + text + "': expected " + expected + ", got " + actual;
        });
    }
}

TEST(DecimalDifferential, Round) {
    Draw draw(SEED + 1);
    Mismatches mismatches("round_decimal");
    for (int i = 0; i < CASES; ++i) {
        cpp_int v = draw.count();
        // One draw in ten uses a huge place count, to exercise the path that leaves the value
        // unchanged.
        unsigned places = draw.chance(90) ? static_cast<unsigned>(draw.below(12))
                                          : static_cast<unsigned>(draw.bits(32));
        if (places <= 8 && draw.chance(25)) {  // a tie at exactly this step
            cpp_int step = ten_to(9 - places);
            // The tie is built on the value's own magnitude, and saturate keeps draws near the
            // ends in range.
            v = saturate(with_sign(abs(v) / step * step + step / 2, v < 0));
        }
        cpp_int expected = ref_round(v, places);
        Decimal actual = round_decimal(Decimal::from_count(to_int128(v)), places);
        mismatches.check(to_big(actual.count()) == expected, [&] {
            return show(v) + " to " + std::to_string(places) + " places: expected " +
                   show(expected) + ", got " + show(actual);
        });
    }
}

TEST(DecimalDifferential, AddAndSubtract) {
    Draw draw(SEED + 6);
    Mismatches mismatches("+/-");
    for (int i = 0; i < CASES; ++i) {
        cpp_int a = draw.count();
        cpp_int b = draw.count();
        Decimal x = Decimal::from_count(to_int128(a)), y = Decimal::from_count(to_int128(b));
        Decimal sum = x + y, difference = x - y;
        // The expected results are the exact sum and difference, clamped to the range.
        mismatches.check(to_big(sum.count()) == saturate(a + b), [&] {
            return show(a) + " + " + show(b) + ": expected " + show(saturate(a + b)) + ", got " +
                   show(sum);
        });
        mismatches.check(to_big(difference.count()) == saturate(a - b), [&] {
            return show(a) + " - " + show(b) + ": expected " + show(saturate(a - b)) + ", got " +
                   show(difference);
        });
    }
}

TEST(DecimalDifferential, Multiply) {
    Draw draw(SEED + 2);
    Mismatches mismatches("multiply_decimal");
    for (int i = 0; i < CASES; ++i) {
        cpp_int a = draw.count();
        cpp_int b = draw.count();
        switch (draw.below(4)) {
            case 0:  // a tie: an odd count times an odd multiple of one half
                // An odd count times an odd multiple of 5e8 has a product that is 5e8 mod 10^9,
                // which is exactly half a count after scaling.
                a = saturate(with_sign(abs(a) | 1, a < 0));
                b = with_sign(cpp_int(500'000'000) * (2 * draw.below(1000) + 1), b < 0);
                break;
            case 1:  // right at the edge of the range
                // Picks b so the exact result lands within a count of the maximum magnitude.
                if (a != 0) b = with_sign(MAX_INT128 * SCALE / abs(a) + draw.below(3) - 1, b < 0);
                break;
            default:
                break;
        }
        // The edge case can push b out of range, and from_count needs an Int128.
        b = saturate(b);
        cpp_int expected = ref_multiply(a, b);
        Decimal actual =
            multiply_decimal(Decimal::from_count(to_int128(a)), Decimal::from_count(to_int128(b)));
        mismatches.check(to_big(actual.count()) == expected, [&] {
            return show(a) + " * " + show(b) + ": expected " + show(expected) + ", got " +
                   show(actual);
        });
    }
}

TEST(DecimalDifferential, Divide) {
    Draw draw(SEED + 3);
    Mismatches mismatches("divide_decimal");
    for (int i = 0; i < CASES; ++i) {
        cpp_int a = draw.count();
        cpp_int b = draw.count();
        switch (draw.below(6)) {
            // The quotient is odd/1024 units. Times 10^9 this is odd times 976562.5 counts, a
            // half. If c is drawn as 0, this also becomes a division by zero.
            case 0: {  // a tie: odd * 10^9 / 1024 ends in half a count
                cpp_int c = draw.bits(static_cast<unsigned>(draw.below(100)));
                a = with_sign(c * (2 * draw.below(1'000'000) + 1), a < 0);
                b = with_sign(c * 1024, b < 0);
                break;
            }
            case 1:  // right at the edge of the range
                b = with_sign(abs(a) * SCALE / MAX_INT128 + draw.below(3) - 1, b < 0);
                break;
            case 2: {  // both huge: the remainder times 10^9 leaves 128 bits
                // The divisor's magnitude is above 2^124, and the dividend is at least as large,
                // so the scaled remainder passes 2^128 and the truncated fraction path is taken.
                b = with_sign(draw.bits(124) + (cpp_int(1) << 124) * (1 + draw.below(7)), b < 0);
                a = with_sign(abs(b) + draw.bits(static_cast<unsigned>(draw.below(127))), a < 0);
                break;
            }
            case 3:
                if (draw.chance(5)) b = 0;
                break;
            default:
                break;
        }
        a = saturate(a);
        b = saturate(b);
        std::vector<cpp_int> allowed = ref_divide(a, b);
        Result<Decimal> r =
            divide_decimal(Decimal::from_count(to_int128(a)), Decimal::from_count(to_int128(b)));
        const std::string by_zero = "Decimal error: Division by zero";
        // With a zero divisor, only the exact error text passes. Otherwise the result must equal
        // one of the allowed values.
        bool same = allowed.empty()
                        ? !r.ok() && r.error().to_string() == by_zero
                        : r.ok() && std::find(allowed.begin(), allowed.end(),
                                              to_big(r.value().count())) != allowed.end();
        mismatches.check(same, [&] {
            std::string expected = allowed.empty() ? by_zero : show(allowed[0]);
            if (allowed.size() > 1) expected += " or " + show(allowed[1]);
            return show(a) + " / " + show(b) + ": expected " + expected + ", got " +
                   decimal_test::outcome(r);
        });
    }
}

TEST(DecimalDifferential, PercentOf) {
    Draw draw(SEED + 4);
    Mismatches mismatches("percent_of");
    for (int i = 0; i < CASES; ++i) {
        cpp_int amount = draw.count();
        cpp_int rate = draw.rate();
        if (draw.chance(15)) {
            // Half a cent after the hundredth is taken, at rate 100 or rate 1; at rate 1 up to
            // a hundred counts below it, where only the rounding of the hundredth reaches the tie.
            bool at_one = draw.chance(50);
            // At rate 100 the hundredth equals the amount, so the tie sits at the cent level. At
            // rate 1 a unit is one cent after the hundredth, so half a unit is the tie.
            rate = at_one ? SCALE : cpp_int(100) * SCALE;
            cpp_int cent = at_one ? cpp_int(1'000'000'000) : cpp_int(10'000'000);
            cpp_int below_tie = at_one ? cpp_int(draw.below(100)) : cpp_int(0);
            amount = with_sign(draw.bits(60) * cent + cent / 2 - below_tie, amount < 0);
        }
        cpp_int expected = ref_percent_of(amount, rate);
        Decimal actual = percent_of(Decimal::from_count(to_int128(amount)),
                                    Decimal::from_count(to_int128(rate)));
        mismatches.check(to_big(actual.count()) == expected, [&] {
            return show(amount) + " at " + show(rate) + ": expected " + show(expected) + ", got " +
                   show(actual);
        });
    }
}

TEST(DecimalDifferential, TextForms) {
    Draw draw(SEED + 5);
    Mismatches mismatches("format");
    for (int i = 0; i < CASES; ++i) {
        cpp_int v = draw.count();
        Decimal d = Decimal::from_count(to_int128(v));
        // Usually 0 to 10 places, and now and then a huge place count, which must behave like
        // nine.
        unsigned places = draw.chance(95) ? static_cast<unsigned>(draw.below(11))
                                          : static_cast<unsigned>(draw.bits(32));
        struct Form {
            std::string name;
            std::string expected;
            std::string actual;
        };
        // The nine-place text is computed once and feeds both trimmed forms.
        const std::string nine = ref_format(v, 9);
        const Amount amount(v);
        const Form forms[] = {
            {"format_decimal/" + std::to_string(places), places >= 9 ? nine : ref_format(v, places),
             format_decimal(d, places)},
            {"format_price", ref_price(nine), format_price(d)},
            {"format_normalized", ref_normalized(nine), format_normalized(d)},
            {"format_amount_de", amount.text('.', ','), format_amount_de(d)},
            {"format_amount_en", amount.text(',', '.'), format_amount_en(d)},
        };
        // Each form counts as its own case, so one value can give up to five mismatches.
        for (const Form& f : forms) {
            mismatches.check(f.actual == f.expected, [&] {
                return f.name + " of " + show(v) + ": expected '" + f.expected + "', got '" +
                       f.actual + "'";
            });
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
