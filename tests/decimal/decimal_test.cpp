/*
 * Checks the Decimal API against hand-worked values. The areas covered are parsing with exact
 * error texts and check order, addition and subtraction that saturate at the Int128 ends, rounding
 * half away from zero, multiplication and division that round the exact result, cent percentages,
 * and the text forms. Values are written as literals through D. Results of operations that can
 * fail go through outcome, which gives the exact text on success and the error's display text
 * otherwise. Expected values are normalized by exact(), so each comparison matches the library's
 * own canonical text.
 */
#include "brenmoorwick/decimal.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "decimal/decimal_test_support.hpp"

namespace brenmoorwick {
namespace {

using decimal_test::D;
using decimal_test::outcome;
using decimal_test::white_space;

// The ends of the range: counts 2^127 - 1 and -2^127.
constexpr const char* MAX_TEXT = "170141183460469231731687303715.884105727";
// The minimum has one count more in magnitude than the maximum, so negating it cannot stay in
// range.
constexpr const char* MIN_TEXT = "-170141183460469231731687303715.884105728";

struct ParseCase {
    std::string text;
    // Success is written with exact(), so a value that differs shows its digits in the failure.
    std::string expected;  // exact value, or the full error display text
};

void expect_parses(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        EXPECT_EQ(outcome(parse_decimal(c.text)), c.expected) << "input '" << c.text << "'";
    }
}

// The expected literal goes through D and exact_text, so "-0.000" and "19.000" are compared in the
// library's canonical form.
std::string exact(std::string_view literal) {
    return exact_text(D(literal));
}

TEST(DecimalParse, AcceptedForms) {
    expect_parses({
        {"0", exact("0")},
        {"+5", exact("5")},
        {"-0", exact("0")},
        {"-0.000", exact("0")},
        {".5", exact("0.5")},
        {"-.5", exact("-0.5")},
        {"5.", exact("5")},
        {"007", exact("7")},
        {"  +12.50  ", exact("12.5")},
        {"19.000", exact("19")},
        {"-0.000000001", exact("-0.000000001")},
        {"12345678901234567890.123456789", exact("12345678901234567890.123456789")},
        // Leading zeros beyond the 39 digits of a 128-bit integer do not count towards overflow.
        {"000000000000000000000000000000000000000000000000001.5", exact("1.5")},
        {"1.000000000000000000000000000000000000000000001", exact("1")},
    });
    // "-0" parses to a zero that is not negative, not just to a count of zero.
    EXPECT_FALSE(parse_decimal("-0").value().is_negative());
}

TEST(DecimalParse, TenthFractionDigitRoundsHalfAwayFromZero) {
    // The value keeps nine fractional digits. The tenth decides rounding in either sign, and later
    // digits never matter.
    expect_parses({
        {"0.1234567894", exact("0.123456789")},
        {"0.1234567895", exact("0.12345679")},
        {"0.12345678949999", exact("0.123456789")},  // only the tenth digit counts
        {"-0.0000000005", exact("-0.000000001")},
        {"0.0000000005", exact("0.000000001")},
        {"0.00000000049999", exact("0")},
        {"-0.00000000049999", exact("0")},
        {"0.9999999995", exact("1")},
        {"-99.9999999999999", exact("-100")},
        {".0000000009", exact("0.000000001")},
    });
}

TEST(DecimalParse, RangeEnds) {
    const std::string max(MAX_TEXT);
    // The pointer skips the minus sign, giving the magnitude 2^127: one count above the maximum.
    const std::string min_magnitude(MIN_TEXT + 1);
    expect_parses({
        {max, MAX_TEXT},
        {"-" + max, exact("-170141183460469231731687303715.884105727")},
        {max + "4", MAX_TEXT},
        {max + "49999", MAX_TEXT},
        {"+" + max + "0000", MAX_TEXT},
        // One count more, in either sign: -2^127 is a valid count but not a readable text.
        {min_magnitude, "Decimal error: Decimal overflow: '" + min_magnitude + "'"},
        {MIN_TEXT, "Decimal error: Decimal overflow: '" + std::string(MIN_TEXT) + "'"},
        {max + "5", "Decimal error: Decimal overflow: '" + max + "5'"},
        {"-" + max + "9", "Decimal error: Decimal overflow: '-" + max + "9'"},
        {"170141183460469231731687303716",
         "Decimal error: Decimal overflow: '170141183460469231731687303716'"},
        // Fits 128 bits as an integer part, but not once scaled.
        {"1000000000000000000000000000000",
         "Decimal error: Decimal overflow: '1000000000000000000000000000000'"},
        // Too long for 128 bits at all: 2^127 and 2^128 + 1 as integer parts.
        {"170141183460469231731687303715884105728",
         "Decimal error: Decimal overflow: '170141183460469231731687303715884105728'"},
        {"340282366920938463463374607431768211457.5",
         "Decimal error: Decimal overflow: '340282366920938463463374607431768211457.5'"},
        {"99999999999999999999999999999999999999999999999999",
         "Decimal error: Decimal overflow: '99999999999999999999999999999999999999999999999999'"},
    });
}

TEST(DecimalParse, ErrorsQuoteTheTextAsGiven) {
    // Every error but the empty one quotes the untrimmed input, including the blanks around it.
    expect_parses({
        {"", "Decimal error: Empty decimal string"},
        {"   ", "Decimal error: Empty decimal string"},
        {"\t\r\n", "Decimal error: Empty decimal string"},
        {"+", "Decimal error: Invalid decimal: '+'"},
        {"-", "Decimal error: Invalid decimal: '-'"},
        {" - ", "Decimal error: Invalid decimal: ' - '"},
        {".", "Decimal error: Invalid decimal: '.'"},
        {"-.", "Decimal error: Invalid decimal: '-.'"},
        {"+.", "Decimal error: Invalid decimal: '+.'"},
        {" x ", "Decimal error: Invalid digits in ' x '"},
        {"1.2.3", "Decimal error: Multiple decimal points in '1.2.3'"},
        {"5.-3", "Decimal error: Invalid fractional digits in '5.-3'"},
        {"5.+3", "Decimal error: Invalid fractional digits in '5.+3'"},
        {".x", "Decimal error: Invalid fractional digits in '.x'"},
        {"1.5 0", "Decimal error: Invalid fractional digits in '1.5 0'"},
        // Digits after the tenth are ignored for the value but still checked.
        {"1.1234567890x", "Decimal error: Invalid fractional digits in '1.1234567890x'"},
        {"1e3", "Decimal error: Invalid digits in '1e3'"},
        {"1_000", "Decimal error: Invalid digits in '1_000'"},
        {"1,5", "Decimal error: Invalid digits in '1,5'"},
        {"1 000", "Decimal error: Invalid digits in '1 000'"},
        {"\xD9\xA1\xD9\xA2",
         "Decimal error: Invalid digits in '\xD9\xA1\xD9\xA2'"},  // Arabic-Indic
        {"--5", "Decimal error: Invalid digits in '--5'"},
        {"-+5", "Decimal error: Invalid digits in '-+5'"},
        {"+-5", "Decimal error: Invalid digits in '+-5'"},
        {"++", "Decimal error: Invalid digits in '++'"},
        {"- 5", "Decimal error: Invalid digits in '- 5'"},
        {"5-", "Decimal error: Invalid digits in '5-'"},
        {"0x10", "Decimal error: Invalid digits in '0x10'"},
        {"inf", "Decimal error: Invalid digits in 'inf'"},
        {std::string("5\0", 2), "Decimal error: Invalid digits in '" + std::string("5\0", 2) + "'"},
    });
    // Beyond the text, a parse failure carries the Decimal error kind.
    Result<Decimal> r = parse_decimal("abc");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), Error::Kind::Decimal);
}

// Each step's check runs before the next step's, whatever else is wrong with the text.
TEST(DecimalParse, ChecksRunInStepOrder) {
    // Examples trace the order of checks: a second point wins over bad digits, and bad integer
    // digits win over overflow. Integer overflow wins over a bad fraction, while scaled overflow
    // is judged only after the fraction.
    expect_parses({
        {"x.y.z", "Decimal error: Multiple decimal points in 'x.y.z'"},
        {"..", "Decimal error: Multiple decimal points in '..'"},
        {"-..5", "Decimal error: Multiple decimal points in '-..5'"},
        {"1.2.", "Decimal error: Multiple decimal points in '1.2.'"},
        {"99999999999999999999999999999999999999999.5.5",
         "Decimal error: Multiple decimal points in "
         "'99999999999999999999999999999999999999999.5.5'"},
        {"x.y", "Decimal error: Invalid digits in 'x.y'"},
        {"1x.5", "Decimal error: Invalid digits in '1x.5'"},
        // All bytes of the integer part are checked before its size.
        {"99999999999999999999999999999999999999999x",
         "Decimal error: Invalid digits in '99999999999999999999999999999999999999999x'"},
        // An integer part beyond 128 bits fails before the fraction is looked at...
        {"99999999999999999999999999999999999999999.x",
         "Decimal error: Decimal overflow: '99999999999999999999999999999999999999999.x'"},
        // ...but one that fits 128 bits and only overflows when scaled fails on the fraction first.
        {"170141183460469231731687303716.x",
         "Decimal error: Invalid fractional digits in '170141183460469231731687303716.x'"},
    });
}

TEST(DecimalParse, TrimsEveryUnicodeWhiteSpaceCharacter) {
    // Accumulates every white space character, to test one long mixed run at both ends.
    std::string every;
    for (const std::string& ws : white_space()) {
        // For each character, the list covers trimming at either end and repeated runs, a text
        // that is blank after trimming, a lone sign between blanks, and a character inside the
        // digits.
        expect_parses({
            {ws + "-1.5", exact("-1.5")},
            {"1.5" + ws, exact("1.5")},
            {ws + ws + "2" + ws, exact("2")},
            {ws, "Decimal error: Empty decimal string"},
            {ws + "+" + ws, "Decimal error: Invalid decimal: '" + ws + "+" + ws + "'"},
            {"1" + ws + "2", "Decimal error: Invalid digits in '1" + ws + "2'"},
        });
        every += ws;
    }
    expect_parses({
        {every + "42.25" + every, exact("42.25")},
        {every, "Decimal error: Empty decimal string"},
        {every + "4 2" + every, "Decimal error: Invalid digits in '" + every + "4 2" + every + "'"},
    });
}

TEST(DecimalParse, CharactersOutsideWhiteSpaceAreNotTrimmed) {
    const std::vector<std::string> not_white_space = {
        "\xEF\xBB\xBF",  // U+FEFF byte order mark
        "\xE2\x80\x8B",  // U+200B zero width space
        "\xE1\xA0\x8E",  // U+180E, no longer White_Space
        "\xA0",          // a stray continuation byte, not U+00A0
        "\xC2",          // a truncated sequence
        std::string("\0", 1),
    };
    // Each listed byte sequence must survive trimming. The case with a leading space shows that
    // trimming stops at the first byte that is not white space, and that the sign after it is then
    // read as a digit.
    for (const std::string& c : not_white_space) {
        expect_parses({
            {c + "5", "Decimal error: Invalid digits in '" + c + "5'"},
            {"5" + c, "Decimal error: Invalid digits in '5" + c + "'"},
            {"5.5" + c, "Decimal error: Invalid fractional digits in '5.5" + c + "'"},
            {" " + c + "-5 ", "Decimal error: Invalid digits in ' " + c + "-5 '"},
        });
    }
}

TEST(DecimalArithmetic, ConstantsAndConstruction) {
    EXPECT_EQ(Decimal::zero().count(), 0);
    // One is 10^9 counts, the scale every other test relies on.
    EXPECT_EQ(Decimal::one().count(), 1000000000);
    EXPECT_EQ(Decimal::from_int(-3), D("-3"));
    // The whole int64 range converts exactly, including its minimum.
    EXPECT_EQ(Decimal::from_int(INT64_MIN), D("-9223372036854775808"));
    EXPECT_EQ(Decimal::max(), D(MAX_TEXT));
    EXPECT_EQ(Decimal::min(), D(MIN_TEXT));
    EXPECT_EQ(D("19.000"), D("19"));
    EXPECT_LT(D("-0.000000001"), Decimal::zero());
    EXPECT_LT(Decimal::min(), Decimal::max());
}

struct BinaryCase {
    const char* a;
    const char* b;
    const char* expected;
};

TEST(DecimalArithmetic, AdditionAndSubtractionSaturate) {
    const BinaryCase sums[] = {
        {"0.1", "0.2", "0.3"},
        {"-1.5", "1.5", "0"},
        {"-0.000000001", "-0.000000001", "-0.000000002"},
        {MAX_TEXT, "0.000000001", MAX_TEXT},
        {MAX_TEXT, MAX_TEXT, MAX_TEXT},
        {MIN_TEXT, "-0.000000001", MIN_TEXT},
        {MIN_TEXT, MIN_TEXT, MIN_TEXT},
        {MAX_TEXT, MIN_TEXT, "-0.000000001"},
        {"170141183460469231731687303715.884105726", "0.000000001", MAX_TEXT},
        {"-170141183460469231731687303715.884105727", "-0.000000001", MIN_TEXT},
    };
    for (const BinaryCase& c : sums) {
        // Each sum is checked in both orders, so the saturation cannot depend on the argument
        // order.
        EXPECT_EQ(D(c.a) + D(c.b), D(c.expected)) << c.a << " + " << c.b;
        EXPECT_EQ(D(c.b) + D(c.a), D(c.expected)) << c.b << " + " << c.a;
    }
    const BinaryCase differences[] = {
        {"0.3", "0.1", "0.2"},
        {"1", "2.5", "-1.5"},
        {MAX_TEXT, "-0.000000001", MAX_TEXT},
        {MAX_TEXT, MIN_TEXT, MAX_TEXT},
        {MIN_TEXT, "0.000000001", MIN_TEXT},
        {MIN_TEXT, MAX_TEXT, MIN_TEXT},
        {"0", MIN_TEXT, MAX_TEXT},  // -(-2^127) does not fit
        {"-1", MAX_TEXT, MIN_TEXT},
        {"0", MAX_TEXT, "-170141183460469231731687303715.884105727"},
        {MIN_TEXT, MIN_TEXT, "0"},
    };
    // Subtraction is not symmetric, so each difference is checked in the given order only.
    for (const BinaryCase& c : differences) {
        EXPECT_EQ(D(c.a) - D(c.b), D(c.expected)) << c.a << " - " << c.b;
    }
    // The compound assignments saturate the same way as the binary operators.
    Decimal total = Decimal::max();
    total += Decimal::one();
    EXPECT_EQ(total, Decimal::max());
    total = Decimal::min();
    total -= Decimal::one();
    EXPECT_EQ(total, Decimal::min());
}

TEST(DecimalArithmetic, RoundHalfAwayFromZero) {
    struct Case {
        const char* value;
        unsigned places;
        const char* expected;
    };
    // Cases cover ties in both signs, values just below a tie, carries into the integer part, and
    // place counts of nine or more (including UINT_MAX), which leave the value unchanged. Values
    // near the ends whose rounding stays in range round exactly.
    const Case cases[] = {
        {"2.345", 2, "2.35"},
        {"-2.345", 2, "-2.35"},
        {"2.344", 2, "2.34"},
        {"0.5", 0, "1"},
        {"-0.5", 0, "-1"},
        {"0.499999999", 0, "0"},
        {"1.005", 2, "1.01"},
        {"-1.005", 2, "-1.01"},
        {"2.5", 0, "3"},  // not to even
        {"3.5", 0, "4"},
        {"-0.000000005", 8, "-0.00000001"},
        {"0.000000004", 8, "0"},
        {"123.456789123", 4, "123.4568"},
        {"99.995", 2, "100"},
        {"-999999.9999995", 6, "-1000000"},
        {"0.123456789", 9, "0.123456789"},
        {"0.123456789", 200, "0.123456789"},
        {"-0.123456789", UINT_MAX, "-0.123456789"},
        {MAX_TEXT, 9, MAX_TEXT},
        {MIN_TEXT, 9, MIN_TEXT},
        // Near the ends, rounding that stays inside the range is exact.
        {MAX_TEXT, 2, "170141183460469231731687303715.88"},
        {MIN_TEXT, 2, "-170141183460469231731687303715.88"},
        {MAX_TEXT, 7, "170141183460469231731687303715.8841057"},
        {"170141183460469231731687303715.499999999", 0, "170141183460469231731687303715"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_decimal(D(c.value), c.places), D(c.expected))
            << c.value << " to " << c.places << " places";
    }
}

// Rounding up within half a step of either end would leave the range: the result saturates.
TEST(DecimalArithmetic, RoundingBeyondTheEndsSaturates) {
    // Both ends are checked at several place counts, and each must come back unchanged.
    for (unsigned places : {0u, 1u, 5u, 6u, 8u}) {
        EXPECT_EQ(round_decimal(Decimal::max(), places), Decimal::max()) << places << " places";
        EXPECT_EQ(round_decimal(Decimal::min(), places), Decimal::min()) << places << " places";
    }
    EXPECT_EQ(round_decimal(D("170141183460469231731687303715.5"), 0), Decimal::max());
    EXPECT_EQ(round_decimal(D("-170141183460469231731687303715.5"), 0), Decimal::min());
    EXPECT_EQ(round_decimal(D("-170141183460469231731687303715.884105727"), 8), Decimal::min());
}

// The cent rounding that recalculation and validation share.
TEST(DecimalArithmetic, Round2RoundsToCentsHalfAwayFromZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.345", "2.35"},   {"-2.345", "-2.35"}, {"1.004999999", "1"},
        {"-0.005", "-0.01"}, {"99.995", "100"},   {MIN_TEXT, "-170141183460469231731687303715.88"},
    };
    // round2 is expected to match rounding to two places, including at the minimum.
    for (const auto& [value, expected] : cases) EXPECT_EQ(round2(D(value)), D(expected)) << value;
}

TEST(DecimalArithmetic, MultiplyRoundsTheExactProduct) {
    // Cases cover products with rounding ties in every sign combination, and counts whose product
    // is wider than 128 bits. In the 0.5 cases the exact result ends in a half count and rounds
    // away from zero.
    const BinaryCase cases[] = {
        {"3", "0.333333333", "0.999999999"},
        {"0.000000001", "0.5", "0.000000001"},
        {"-0.000000001", "0.5", "-0.000000001"},
        {"0.000000001", "0.499999999", "0"},
        {"-0.000000001", "-0.5", "0.000000001"},
        {"-1.5", "2", "-3"},
        {"-1.5", "-2", "3"},
        {"0", "-7", "0"},
        {"19.99", "3", "59.97"},
        {"0.333333333", "0.333333333", "0.111111111"},
        {"1.000000001", "1.000000001", "1.000000002"},
        // The counts' product exceeds 128 bits: the split form must give the same exact rounding.
        {"12345678901234567890.123456789", "98765.432109876",
         "1219326311370211245953421.124594123"},
        {"-100000000000000000000.000000001", "4.5", "-450000000000000000000.000000005"},
        {"100000000000000000000.000000001", "-4.5", "-450000000000000000000.000000005"},
        {MAX_TEXT, "1", MAX_TEXT},
        {MIN_TEXT, "1", MIN_TEXT},
        {MAX_TEXT, "-1", "-170141183460469231731687303715.884105727"},
        {MAX_TEXT, "0.5", "85070591730234615865843651857.942052864"},
        {MIN_TEXT, "0.5", "-85070591730234615865843651857.942052864"},
        {MAX_TEXT, "0.000000001", "170141183460469231731.687303716"},
        {MAX_TEXT, "0", "0"},
    };
    // Each product is checked in both orders.
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(multiply_decimal(D(c.a), D(c.b)), D(c.expected)) << c.a << " * " << c.b;
        EXPECT_EQ(multiply_decimal(D(c.b), D(c.a)), D(c.expected)) << c.b << " * " << c.a;
    }
}

TEST(DecimalArithmetic, MultiplyBeyondTheRangeSaturates) {
    // Results outside the range clamp to the end matching the product's sign, including MIN times
    // -1. The two squares bracket the square root of the maximum.
    const BinaryCase cases[] = {
        {MAX_TEXT, MAX_TEXT, MAX_TEXT},
        {MIN_TEXT, MIN_TEXT, MAX_TEXT},
        {MAX_TEXT, MIN_TEXT, MIN_TEXT},
        {MIN_TEXT, "-1", MAX_TEXT},
        {MAX_TEXT, "1.000000001", MAX_TEXT},
        {MIN_TEXT, "1.000000001", MIN_TEXT},
        {"10000000000000000000000000", "100000", MAX_TEXT},
        {"-10000000000000000000000000", "100000", MIN_TEXT},
        // The smallest square beyond the range, and the largest inside it.
        {"412481737123559.485879033", "412481737123559.485879033", MAX_TEXT},
        {"-412481737123559.485879033", "412481737123559.485879033", MIN_TEXT},
        {"412481737123559.485879032", "412481737123559.485879032",
         "170141183460469231731687129027.85870821"},
        {"-412481737123559.485879032", "412481737123559.485879032",
         "-170141183460469231731687129027.85870821"},
    };
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(multiply_decimal(D(c.a), D(c.b)), D(c.expected)) << c.a << " * " << c.b;
        EXPECT_EQ(multiply_decimal(D(c.b), D(c.a)), D(c.expected)) << c.b << " * " << c.a;
    }
}

TEST(DecimalArithmetic, DivideRoundsTheQuotient) {
    // Cases cover ties and values just below them in every sign combination, and a dividend too
    // wide to scale. The last case shows the truncated fraction used when the scaled remainder
    // does not fit either.
    const BinaryCase cases[] = {
        {"1", "3", "0.333333333"},
        {"2", "3", "0.666666667"},
        {"-2", "3", "-0.666666667"},
        {"-1", "8", "-0.125"},
        {"1", "-8", "-0.125"},
        {"-1", "-8", "0.125"},
        {"0", "-5", "0"},
        {"0.000000001", "2", "0.000000001"},
        {"-0.000000001", "2", "-0.000000001"},
        {"0.000000001", "3", "0"},
        {"100", "0.000000007", "14285714285.714285714"},
        {"0.000000005", "1024", "0"},
        {"59.97", "3", "19.99"},
        // |a| * 10^9 exceeds 128 bits: quotient and remainder are scaled separately, still exact.
        {"1000000000000000000000", "0.000000007", "142857142857142857142857142857.142857143"},
        {"-1000000000000000000000", "0.000000007", "-142857142857142857142857142857.142857143"},
        {"1000000000000000000000", "-3", "-333333333333333333333.333333333"},
        {"1000000000000000000000.000000001", "2", "500000000000000000000.000000001"},
        {"-1000000000000000000000.000000001", "2", "-500000000000000000000.000000001"},
        {MAX_TEXT, "1", MAX_TEXT},
        {MIN_TEXT, "1", MIN_TEXT},
        {MAX_TEXT, MAX_TEXT, "1"},
        {MIN_TEXT, MIN_TEXT, "1"},
        {MAX_TEXT, MIN_TEXT, "-1"},
        {MIN_TEXT, MAX_TEXT, "-1"},
        // The remainder times 10^9 does not fit either: the fraction is the remainder divided by
        // the divisor's whole part, truncated (the exact rounded quotient would end in ...035).
        {"160273828037509369299702350958.994156985", "157765974621465701562120841551.977755125",
         "1.015896034"},
    };
    // Division returns a Result, so the outcome text is compared with the exact text.
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(outcome(divide_decimal(D(c.a), D(c.b))), exact(c.expected))
            << c.a << " / " << c.b;
    }
}

TEST(DecimalArithmetic, DivisionByZeroFailsForEveryDividend) {
    // Every dividend, zero and both range ends included, gives the same error.
    for (const char* a : {"0", "1", "-1", "0.000000001", MAX_TEXT, MIN_TEXT}) {
        EXPECT_EQ(outcome(divide_decimal(D(a), Decimal::zero())), "Decimal error: Division by zero")
            << a;
    }
}

TEST(DecimalArithmetic, DivideBeyondTheRangeSaturates) {
    // Divisors below one push the quotient out of range, and it clamps by the sign of the
    // quotient.
    const BinaryCase cases[] = {
        {MAX_TEXT, "0.000000001", MAX_TEXT},
        {MIN_TEXT, "0.000000001", MIN_TEXT},
        {MIN_TEXT, "-0.000000001", MAX_TEXT},
        {MAX_TEXT, "-0.000000001", MIN_TEXT},
        {MIN_TEXT, "-1", MAX_TEXT},
        {MAX_TEXT, "0.5", MAX_TEXT},
        {MAX_TEXT, "0.999999999", MAX_TEXT},
        {"-170141183460469231731687303715.884105727", "0.999999999", MIN_TEXT},
        {"1000000000000000000000000000", "0.0001", MAX_TEXT},
        {"-1000000000000000000000000000", "0.0001", MIN_TEXT},
    };
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(outcome(divide_decimal(D(c.a), D(c.b))), exact(c.expected))
            << c.a << " / " << c.b;
    }
}

TEST(DecimalArithmetic, PercentOf) {
    // The trailing comments give the exact hundredth before cent rounding. 0.0095 rounds up to a
    // cent, and half a cent rounds away from zero.
    const BinaryCase cases[] = {
        {"100.00", "19", "19.00"},
        {"0.05", "19", "0.01"},  // 0.0095
        {"-0.05", "19", "-0.01"},
        {"33.33", "7", "2.33"},     // 2.3331
        {"0.02", "19", "0"},        // 0.0038
        {"119.95", "19", "22.79"},  // 22.7905
        {"-119.95", "19", "-22.79"},
        {"0.50", "1", "0.01"},  // 0.005: half a cent rounds up
        {"1234.5", "0", "0"},
        {"80", "7.5", "6"},
        // The ninth-digit rounding of the hundredth comes first: 0.0049999995 becomes 0.005.
        {"0.49999995", "1", "0.01"},
        {"-0.49999995", "1", "-0.01"},
        {"0.49999994", "1", "0"},
        {MAX_TEXT, "100", "1701411834604692317316873037.16"},  // the product saturates first
        {MIN_TEXT, "100", "-1701411834604692317316873037.16"},
    };
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(percent_of(D(c.a), D(c.b)), D(c.expected)) << c.a << " at " << c.b;
    }
}

struct FormatCase {
    // The text is the exact string expected.
    const char* value;
    const char* text;
};

TEST(DecimalFormat, FormatDecimal) {
    struct Case {
        const char* value;
        unsigned places;
        const char* text;
    };
    // Cases include place counts beyond nine, which write nine digits. A negative value that
    // rounds to zero has no sign, and rounding can carry into the integer part, as with 9.9999
    // becoming 10.000.
    const Case cases[] = {
        {"1234.5", 2, "1234.50"},
        {"-0.004", 2, "0.00"},
        {"-0.005", 2, "-0.01"},
        {"-0.001", 2, "0.00"},
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"-0.4", 0, "0"},
        {"7", 9, "7.000000000"},
        {"7", 12, "7.000000000"},
        {"7", UINT_MAX, "7.000000000"},
        {"0", 0, "0"},
        {"0", 3, "0.000"},
        {"0.000000001", 9, "0.000000001"},
        {"-0.000000001", 8, "0.00000000"},
        {"-0.000000005", 8, "-0.00000001"},
        {"0.05", 1, "0.1"},
        {"100.0704", 3, "100.070"},
        {"9.9999", 3, "10.000"},
        {MAX_TEXT, 9, MAX_TEXT},
        {MIN_TEXT, 9, MIN_TEXT},
        {MAX_TEXT, 2, "170141183460469231731687303715.88"},
        {MIN_TEXT, 3, "-170141183460469231731687303715.884"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_decimal(D(c.value), c.places), c.text) << c.value << " to " << c.places;
    }
}

// The text is that of the rounded value, and rounding saturates near the ends: the digits are
// those of the end of the range, not of a value beyond it.
TEST(DecimalFormat, FormatNearTheEndsShowsTheSaturatedRounding) {
    // Zero and eight places both round up within half a step of the end, so the saturated end's
    // digits are shown.
    EXPECT_EQ(format_decimal(Decimal::max(), 0), "170141183460469231731687303715");
    EXPECT_EQ(format_decimal(Decimal::min(), 0), "-170141183460469231731687303715");
    EXPECT_EQ(format_decimal(Decimal::max(), 8), "170141183460469231731687303715.88410572");
    EXPECT_EQ(format_decimal(Decimal::min(), 8), "-170141183460469231731687303715.88410572");
}

TEST(DecimalFormat, FormatPrice) {
    // At least two fractional digits are kept and further trailing zeros are dropped, so 1.2304
    // stays 1.2304 and 7 becomes 7.00.
    const FormatCase cases[] = {
        {"12.5", "12.50"},
        {"12.345", "12.345"},
        {"7", "7.00"},
        {"0.000000001", "0.000000001"},
        {"-3.1", "-3.10"},
        {"0", "0.00"},
        {"100", "100.00"},
        {"-0.1", "-0.10"},
        {"10.01", "10.01"},
        {"1.230400000", "1.2304"},
        {MIN_TEXT, "-170141183460469231731687303715.884105728"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(format_price(D(c.value)), c.text) << c.value;
}

TEST(DecimalFormat, FormatNormalized) {
    // All trailing zeros and a bare point are dropped, while zeros in the integer part stay, as in
    // 100 and -1000.
    const FormatCase cases[] = {
        {"19", "19"},
        {"0.5", "0.5"},
        {"100", "100"},
        {"-2.50", "-2.5"},
        {"0", "0"},
        {"0.000000001", "0.000000001"},
        {"-0.000000001", "-0.000000001"},
        {"10.10", "10.1"},
        {"-1000", "-1000"},
        {MAX_TEXT, MAX_TEXT},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(format_normalized(D(c.value)), c.text) << c.value;
}

TEST(DecimalFormat, GroupedAmounts) {
    struct Case {
        const char* value;
        const char* de;
        const char* en;
    };
    // Grouping follows the cent rounding, so 999.995 gains a group as 1.000,00. The de form uses
    // '.' between groups and ',' before the cents, and the en form the reverse.
    const Case cases[] = {
        {"1234567.891", "1.234.567,89", "1,234,567.89"},
        {"-1234.5", "-1.234,50", "-1,234.50"},
        {"999.995", "1.000,00", "1,000.00"},
        {"0.004", "0,00", "0.00"},
        {"-0.004", "0,00", "0.00"},
        {"100", "100,00", "100.00"},
        {"12", "12,00", "12.00"},
        {"0", "0,00", "0.00"},
        {"-0.005", "-0,01", "-0.01"},
        {"100000", "100.000,00", "100,000.00"},
        {"-999999.995", "-1.000.000,00", "-1,000,000.00"},
        {"12345678", "12.345.678,00", "12,345,678.00"},
        {MAX_TEXT, "170.141.183.460.469.231.731.687.303.715,88",
         "170,141,183,460,469,231,731,687,303,715.88"},
        {MIN_TEXT, "-170.141.183.460.469.231.731.687.303.715,88",
         "-170,141,183,460,469,231,731,687,303,715.88"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_amount_de(D(c.value)), c.de) << c.value;
        EXPECT_EQ(format_amount_en(D(c.value)), c.en) << c.value;
    }
}

// A negative value that rounds to zero is written without a sign in every form.
TEST(DecimalFormat, NeverNegativeZero) {
    // Both values round to zero at 0 and 2 places, and neither may print a sign.
    for (const char* v : {"-0.000000001", "-0.004999999"}) {
        Decimal value = D(v);
        EXPECT_EQ(format_decimal(value, 0), "0") << v;
        EXPECT_EQ(format_decimal(value, 2), "0.00") << v;
    }
    EXPECT_EQ(format_amount_de(D("-0.004999999")), "0,00");
    EXPECT_EQ(format_amount_en(D("-0.004999999")), "0.00");
    // The parsed "-0" prints unsigned in the trimmed forms as well.
    EXPECT_EQ(format_price(D("-0")), "0.00");
    EXPECT_EQ(format_normalized(D("-0")), "0");
}

}  // namespace
}  // namespace brenmoorwick
