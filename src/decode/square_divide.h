// Division of a square's colour sum by the square's pixel count, without a divide instruction
// (ARM11 has none): reduced composition divides three sums per output pixel by factor x factor.
//
// For a factor up to GIF_RECIPROCAL_MAX_FACTOR the quotient is a multiply and a shift: with
// d = factor^2, L = ceil(log2 d), s = 8 + 2L and m = ceil(2^s / d), floor(n * m / 2^s) equals
// floor(n / d) for every n below 256 d, which covers every sum of d channel values of at most
// 255. (Write n = q d + r and m d = 2^s + e with 0 <= e < d: n m / 2^s = q + r / d + n e / (d 2^s),
// and n e < 256 d^2 <= 2^s keeps the last two terms below 1.) m stays below 2^32 and n below
// 2^30, so the product fits 64 bits. Larger factors, whose sums need 64 bits, divide by eight
// steps of shift and subtract: the quotient is at most 255.
#ifndef GIFDEC_SRC_DECODE_SQUARE_DIVIDE_H
#define GIFDEC_SRC_DECODE_SQUARE_DIVIDE_H

#include <stdint.h>

namespace gif_dec {

enum { GIF_RECIPROCAL_MAX_FACTOR = 2048 };

struct gif_square_divisor {
    uint64_t square;     // factor x factor
    uint32_t multiplier; // m, for factors up to GIF_RECIPROCAL_MAX_FACTOR (else 0)
    uint32_t shift;      // s
};

// The divisor for a factor of 1 to 32767, worked out once per frame (or at compile time for a
// factor known then: the one division is in here, never in a loop over pixels).
inline constexpr gif_square_divisor gif_square_divisor_for(int32_t factor) {
    gif_square_divisor d{static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor), 0, 0};
    if (factor < 1 || factor > GIF_RECIPROCAL_MAX_FACTOR) {
        return d;
    }
    uint32_t log = 0; // ceil(log2 d)
    while ((uint64_t{1} << log) < d.square) {
        ++log;
    }
    d.shift = 8 + 2 * log;
    const uint64_t power = uint64_t{1} << d.shift;
    d.multiplier = static_cast<uint32_t>((power + d.square - 1) / d.square);
    return d;
}

// floor(sum / factor^2) for a sum of factor^2 values of 0..255 (so below 256 x factor^2), with
// a factor up to GIF_RECIPROCAL_MAX_FACTOR.
inline uint32_t gif_divide_square_sum(uint32_t sum, const gif_square_divisor &d) {
    return static_cast<uint32_t>((static_cast<uint64_t>(sum) * d.multiplier) >> d.shift);
}

// The same for any factor, the sum held in 64 bits.
inline uint32_t gif_divide_wide_square_sum(uint64_t sum, const gif_square_divisor &d) {
    if (d.multiplier != 0) {
        return gif_divide_square_sum(static_cast<uint32_t>(sum), d);
    }
    uint32_t quotient = 0;
    for (int32_t bit = 7; bit >= 0; --bit) {
        const uint64_t part = d.square << bit;
        if (sum >= part) {
            sum -= part;
            quotient |= 1u << bit;
        }
    }
    return quotient;
}

} // namespace gif_dec

#endif
