#pragma once

#include <cstdint>
#include <limits>

// ANumber × ANumerator ÷ ADenominator with a 64-bit product, rounded to the nearest integer,
// halves away from zero. There is no such result when ADenominator is 0 or the quotient does not
// fit in 32 bits: the answer is then -1, which a true result of -1 looks the same as, so callers
// that can meet either case test for them before calling.
constexpr int MulDiv(int ANumber, int ANumerator, int ADenominator) noexcept {
    if (ADenominator == 0)
        return -1;
    const std::int64_t Product = std::int64_t{ANumber} * ANumerator;
    const std::int64_t Divisor = ADenominator;
    std::int64_t Quotient = Product / Divisor; // truncated toward zero
    const std::int64_t Remainder = Product % Divisor;
    const std::int64_t AbsRemainder = Remainder < 0 ? -Remainder : Remainder;
    const std::int64_t AbsDivisor = Divisor < 0 ? -Divisor : Divisor;
    if (2 * AbsRemainder >= AbsDivisor)
        Quotient += (Product < 0) != (Divisor < 0) ? -1 : 1;
    if (Quotient < std::numeric_limits<int>::min() || Quotient > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(Quotient);
}
