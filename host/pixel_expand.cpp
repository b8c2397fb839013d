// Expansion of the output formats to 8-bit RGB (see pixel_expand.h).
#include "pixel_expand.h"

#include <string.h>

#include "gif_dec.h"

namespace gifhost {

namespace {

uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// A 6-6-6 channel keeps its six bits in place (bits 7-2); fill bits 1-0 from the top.
uint8_t widen_top6(unsigned v) { return static_cast<uint8_t>((v & 0xFC) | (v >> 6)); }

// 16-bit pixels are stored little-endian, byte by byte.
unsigned load16(const uint8_t *p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

void put(uint8_t *rgb, uint8_t r, uint8_t g, uint8_t b, bool swap) {
    rgb[0] = swap ? b : r;
    rgb[1] = g;
    rgb[2] = swap ? r : b;
}

} // namespace

bool expand_to_rgb888(const uint8_t *pixels, size_t count, int32_t format, uint8_t *rgb) {
    if (format == GIF_OUT_XRGB8888 || format == GIF_OUT_ARGB8888) {
        // Words 0xAARRGGBB in the machine's byte order; premultiplied channels are taken as
        // they are (a picture over black).
        for (size_t i = 0; i < count; ++i, rgb += 3) {
            uint32_t v;
            memcpy(&v, pixels + 4 * i, sizeof v);
            put(rgb, static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v), false);
        }
        return true;
    }
    if (format < GIF_OUT_RGB888 || format > GIF_OUT_BGR666) return false;
    // The BGR formats are the RGB ones with red and blue exchanged.
    const bool swap = format >= GIF_OUT_BGR888;
    const int32_t base = swap ? format - GIF_OUT_BGR888 : format;
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        switch (base) {
        case GIF_OUT_RGB888: {
            const uint8_t *p = pixels + 3 * i;
            put(rgb, p[0], p[1], p[2], swap);
            break;
        }
        case GIF_OUT_RGB666: {
            const uint8_t *p = pixels + 3 * i;
            put(rgb, widen_top6(p[0]), widen_top6(p[1]), widen_top6(p[2]), swap);
            break;
        }
        case GIF_OUT_RGB565: {
            unsigned v = load16(pixels + 2 * i);
            put(rgb, widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), swap);
            break;
        }
        default: { // GIF_OUT_RGB555: fields in bits 15-1, bit 0 spare
            unsigned v = load16(pixels + 2 * i);
            put(rgb, widen5(v >> 11), widen5((v >> 6) & 31), widen5((v >> 1) & 31), swap);
            break;
        }
        }
    }
    return true;
}

std::vector<uint8_t> to_rgb888(const uint8_t *pixels, size_t count, int32_t format) {
    std::vector<uint8_t> rgb(3 * count);
    if (!expand_to_rgb888(pixels, count, format, rgb.data())) rgb.clear();
    return rgb;
}

} // namespace gifhost
