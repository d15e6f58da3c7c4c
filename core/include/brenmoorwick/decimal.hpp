#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"

namespace brenmoorwick {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// An exact fixed-point number with nine fraction digits: a signed 128-bit count of billionths.
// Sums and differences saturate at the ends of the range instead of wrapping.
class Decimal {
  public:
    static constexpr Int128 SCALE = 1000000000;
    static constexpr Int128 MAX_COUNT = static_cast<Int128>(~static_cast<UInt128>(0) >> 1);
    static constexpr Int128 MIN_COUNT = -MAX_COUNT - 1;

    constexpr Decimal() = default;

    static constexpr Decimal from_count(Int128 count) { return Decimal(count); }
    // A whole number; every int64 fits.
    static constexpr Decimal from_int(std::int64_t units) { return Decimal(Int128{units} * SCALE); }
    static constexpr Decimal zero() { return Decimal(0); }
    static constexpr Decimal one() { return Decimal(SCALE); }
    static constexpr Decimal max() { return Decimal(MAX_COUNT); }
    static constexpr Decimal min() { return Decimal(MIN_COUNT); }

    constexpr Int128 count() const { return count_; }
    constexpr bool is_zero() const { return count_ == 0; }
    constexpr bool is_negative() const { return count_ < 0; }

    friend constexpr bool operator==(Decimal a, Decimal b) { return a.count_ == b.count_; }
    friend constexpr std::strong_ordering operator<=>(Decimal a, Decimal b) {
        if (a.count_ < b.count_) return std::strong_ordering::less;
        if (a.count_ > b.count_) return std::strong_ordering::greater;
        return std::strong_ordering::equal;
    }

    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    Decimal& operator+=(Decimal other) { return *this = *this + other; }
    Decimal& operator-=(Decimal other) { return *this = *this - other; }

  private:
    constexpr explicit Decimal(Int128 count) : count_(count) {}
    Int128 count_ = 0;
};

Result<Decimal> parse_decimal(std::string_view text);
// Half away from zero; more than eight places return the value unchanged.
Decimal round_decimal(Decimal value, unsigned places);
// To cents, the precision of every amount an invoice states.
Decimal round2(Decimal value);
Decimal multiply_decimal(Decimal a, Decimal b);
Result<Decimal> divide_decimal(Decimal dividend, Decimal divisor);
// The tax of an amount at a percentage rate, rounded to cents.
Decimal percent_of(Decimal amount, Decimal rate);

std::string format_decimal(Decimal value, unsigned places);
// Nine places with trailing zeros dropped while more than two fraction digits remain.
std::string format_price(Decimal value);
// Nine places with every trailing zero and a bare trailing point dropped.
std::string format_normalized(Decimal value);
// Two places, grouped in threes: 1.234.567,89 and 1,234,567.89.
std::string format_amount_de(Decimal value);
std::string format_amount_en(Decimal value);

}  // namespace brenmoorwick
