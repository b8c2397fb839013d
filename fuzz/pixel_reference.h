// The output pixel layouts, written out independently of the library so the fuzz drivers
// can tell what a row writer must have stored.
#ifndef GIFDEC_FUZZ_PIXEL_REFERENCE_H
#define GIFDEC_FUZZ_PIXEL_REFERENCE_H

#include <stdint.h>
#include <string.h>

#include "gif_dec.h"

namespace fuzzdrv {

// Stores one pixel of `format` into out (2, 3 or 4 bytes, 16-bit values little-endian, 32-bit
// words 0xFFRRGGBB in the machine's byte order) and returns its size, or 0 for a code outside
// 0..9.
inline int reference_pixel(int32_t format, uint8_t r, uint8_t g, uint8_t b, uint8_t *out) {
    auto store16 = [out](unsigned v) {
        out[0] = static_cast<uint8_t>(v & 0xFF);
        out[1] = static_cast<uint8_t>(v >> 8);
        return 2;
    };
    auto store3 = [out](uint8_t x, uint8_t y, uint8_t z) {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        return 3;
    };
    switch (format) {
    case GIF_OUT_RGB888:
        return store3(r, g, b);
    case GIF_OUT_RGB565:
        return store16((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case GIF_OUT_RGB555:
        return store16((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1);
    case GIF_OUT_RGB666:
        return store3(r & 0xFC, g & 0xFC, b & 0xFC);
    case GIF_OUT_BGR888:
        return store3(b, g, r);
    case GIF_OUT_BGR565:
        return store16((b >> 3) << 11 | (g >> 2) << 5 | (r >> 3));
    case GIF_OUT_BGR555:
        return store16((b >> 3) << 11 | (g >> 3) << 6 | (r >> 3) << 1);
    case GIF_OUT_BGR666:
        return store3(b & 0xFC, g & 0xFC, r & 0xFC);
    case GIF_OUT_XRGB8888:
    case GIF_OUT_ARGB8888: {
        const uint32_t word = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        memcpy(out, &word, sizeof word);
        return 4;
    }
    default:
        return 0;
    }
}

} // namespace fuzzdrv

#endif
