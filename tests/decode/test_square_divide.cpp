// The division of a square's colour sum by factor^2, without a divide instruction, proven
// exact over every sum that can occur, for every factor.
//
// A square of factor^2 channel values of 0..255 sums to at most 255 x factor^2, so the sums
// are 0 .. 256 x factor^2 - 1, and each quotient q of 0..255 is the answer for the sums
// q x factor^2 .. q x factor^2 + factor^2 - 1. Both ways of dividing are non-decreasing in the
// sum (a multiply by a positive constant and a shift; and a restoring division), so getting q at
// both ends of its sums gets q for every sum in between: checking the 512 ends per factor
// covers the whole range.
#include <gtest/gtest.h>

#include <cstdint>

#include "decode/square_divide.h"

using namespace gif_dec;

namespace {

const int32_t kMaxFactor = 32767;

TEST(SquareDivide, MultiplyAndShiftIsExactForEverySumUpToFactor2048) {
    for (int32_t factor = 1; factor <= GIF_RECIPROCAL_MAX_FACTOR; ++factor) {
        const gif_square_divisor d = gif_square_divisor_for(factor);
        ASSERT_NE(d.multiplier, 0u) << factor;
        const uint64_t square = static_cast<uint64_t>(factor) * factor;
        ASSERT_EQ(d.square, square);
        // The largest sum, and so every product, stays within what the code computes in.
        ASSERT_LT(256 * square - 1, uint64_t{1} << 32) << factor;
        for (uint32_t q = 0; q <= 255; ++q) {
            const uint32_t low = static_cast<uint32_t>(q * square);
            const uint32_t high = static_cast<uint32_t>(q * square + square - 1);
            ASSERT_EQ(gif_divide_square_sum(low, d), q) << "factor " << factor << ", sum " << low;
            ASSERT_EQ(gif_divide_square_sum(high, d), q) << "factor " << factor << ", sum " << high;
            ASSERT_EQ(gif_divide_wide_square_sum(high, d), q) << "factor " << factor;
        }
    }
}

TEST(SquareDivide, ShiftAndSubtractIsExactForEverySumAboveFactor2048) {
    for (int32_t factor = GIF_RECIPROCAL_MAX_FACTOR + 1; factor <= kMaxFactor; ++factor) {
        const gif_square_divisor d = gif_square_divisor_for(factor);
        ASSERT_EQ(d.multiplier, 0u) << factor;
        const uint64_t square = static_cast<uint64_t>(factor) * factor;
        for (uint64_t q = 0; q <= 255; ++q) {
            ASSERT_EQ(gif_divide_wide_square_sum(q * square, d), q) << "factor " << factor;
            ASSERT_EQ(gif_divide_wide_square_sum(q * square + square - 1, d), q)
                << "factor " << factor;
        }
    }
}

// The claim the proof rests on: along a factor's sums the quotient never goes down, and it
// moves by one at exactly the multiples of factor^2. Checked sum by sum for a few factors.
TEST(SquareDivide, QuotientStepsExactlyAtTheMultiplesOfTheSquare) {
    for (int32_t factor : {2, 3, 7, 16, 90, 91, 255}) {
        const gif_square_divisor d = gif_square_divisor_for(factor);
        const uint32_t square = static_cast<uint32_t>(factor * factor);
        uint32_t expected = 0;
        for (uint32_t sum = 0; sum < 256 * square; ++sum) {
            if (sum != 0 && sum % square == 0) ++expected;
            ASSERT_EQ(gif_divide_square_sum(sum, d), expected) << factor << ", " << sum;
        }
    }
}

} // namespace
