// Comparing the library's picture with giflib's RGB888 canvas, in any output format: the
// reference is packed into the picture's format by the rules of the format itself (truncated
// channels, 16-bit little-endian), so any difference is the decoder's.
#ifndef GIF_BENCH_PICTURE_CHECK_H
#define GIF_BENCH_PICTURE_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace bench {

// The RGB888 canvas packed into `format` (a GIF_OUT_* code; the 32-bit ones opaque words).
std::vector<uint8_t> pack_rgb888(const std::vector<uint8_t> &rgb, int32_t format);

// Empty when equal; otherwise how many pixels differ and the first of them.
std::string compare_pictures(const uint8_t *got, size_t got_bytes, const std::vector<uint8_t> &want,
                             int width, int bytes_per_pixel);

} // namespace bench

#endif
