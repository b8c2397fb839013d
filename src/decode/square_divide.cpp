// The divisor of a reduced square (see square_divide.h).
#include "decode/square_divide.h"

gif_square_divisor gif_square_divisor_for(int32_t factor) {
    gif_square_divisor d;
    d.square = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
    d.multiplier = 0;
    d.shift = 0;
    if (factor < 1 || factor > GIF_RECIPROCAL_MAX_FACTOR) {
        return d;
    }
    uint32_t log = 0; // ceil(log2 d)
    while ((uint64_t{1} << log) < d.square) {
        ++log;
    }
    d.shift = 8 + 2 * log;
    // Once per frame, not per pixel: the one division here.
    const uint64_t power = uint64_t{1} << d.shift;
    d.multiplier = static_cast<uint32_t>((power + d.square - 1) / d.square);
    return d;
}
