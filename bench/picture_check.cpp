/*
 * Converts giflib's RGB888 canvas to the byte layout of an output format and compares the result
 * with the decoder's picture. Packing truncates channels without rounding, so equality is tested
 * byte for byte, and a mismatch is reported as text with the pixel count, the first position and
 * both values.
 */
#include "picture_check.h"

#include <stdio.h>
#include <string.h>

#include "gif_dec.h"

namespace bench {

namespace {

void put16(uint8_t *p, unsigned v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The most bytes a pixel of any format takes.
const int kMaxPixelBytes = 4;

// One pixel of `format` from 8-bit red, green, blue; returns its byte count. XRGB8888 is the
// word 0xFFRRGGBB in the byte order of the targets, which are all little-endian. (ARGB8888's
// alpha needs to know what no frame has drawn, which an RGB888 canvas does not tell.)
int pack_pixel(int32_t format, unsigned r, unsigned g, unsigned b, uint8_t *out) {
    if (format == GIF_OUT_XRGB8888) {
        out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = 0xFF;
        return 4;
    }
    // The low two bits of the format code choose the layout and the test against GIF_OUT_BGR888
    // the channel order, so this depends on how the codes are numbered.
    bool bgr = format >= GIF_OUT_BGR888;
    unsigned first = bgr ? b : r, last = bgr ? r : b;
    switch (format & 3) {
    case 0:
        out[0] = uint8_t(first), out[1] = uint8_t(g), out[2] = uint8_t(last);
        return 3;
    case 1:
        // Red 255, green 128, blue 0 in RGB order give 0xF800 | 0x0400 | 0 = 0xFC00, stored as 00
        // FC.
        put16(out, (first >> 3) << 11 | (g >> 2) << 5 | (last >> 3));
        return 2;
    case 2:
        // Five bits per channel, with bit 0 left at zero: white becomes 0xFFFE.
        put16(out, (first >> 3) << 11 | (g >> 3) << 6 | (last >> 3) << 1);
        return 2;
    default:
        out[0] = uint8_t(first & 0xFC), out[1] = uint8_t(g & 0xFC), out[2] = uint8_t(last & 0xFC);
        return 3;
    }
}

std::string hex(const uint8_t *p, int n) {
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "%02X", p[i]);
        s += buf;
    }
    return s;
}

} // namespace

std::vector<uint8_t> pack_rgb888(const std::vector<uint8_t> &rgb, int32_t format) {
    if (format == GIF_OUT_RGB888) return rgb;
    std::vector<uint8_t> out;
    if (format == GIF_OUT_XRGB8888 || format == GIF_OUT_ARGB8888) {
        out.resize(rgb.size() / 3 * 4);
        // Bytes after the last whole pixel are ignored, in step with the rounded-down size above:
        // 7 bytes make 2 pixels, 8 bytes out.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const uint32_t word =
                0xFF000000u | uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
            memcpy(&out[i / 3 * 4], &word, 4);
        }
        return out;
    }
    out.reserve(rgb.size() / 3 * kMaxPixelBytes);
    uint8_t px[kMaxPixelBytes];
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        int n = pack_pixel(format, rgb[i], rgb[i + 1], rgb[i + 2], px);
        out.insert(out.end(), px, px + n);
    }
    return out;
}

std::string compare_pictures(const uint8_t *got, size_t got_bytes, const std::vector<uint8_t> &want,
                             int width, int bytes_per_pixel) {
    char buf[200];
    // Sizes must match first, since everything below reads got_bytes from both buffers.
    if (got_bytes != want.size()) {
        snprintf(buf, sizeof buf, "picture is %zu bytes, giflib's %zu", got_bytes, want.size());
        return buf;
    }
    if (memcmp(got, want.data(), got_bytes) == 0) return std::string();
    size_t pixels = got_bytes / size_t(bytes_per_pixel), differ = 0, first = 0;
    // `differ++` is reached only for a pixel that differs, so `first` is set once, at the first
    // mismatch.
    for (size_t i = 0; i < pixels; ++i)
        if (memcmp(got + i * size_t(bytes_per_pixel), &want[i * size_t(bytes_per_pixel)],
                   size_t(bytes_per_pixel)) != 0 &&
            differ++ == 0)
            first = i;
    const size_t at = first * size_t(bytes_per_pixel);
    // The index becomes column and row: pixel 13 in a picture 5 wide is (3, 2). The temporary hex
    // strings live until the call returns, so their c_str() pointers stay valid.
    snprintf(buf, sizeof buf,
             "%zu of %zu pixels differ, first at (%zu, %zu): library %s, giflib %s", differ, pixels,
             first % size_t(width), first / size_t(width), hex(got + at, bytes_per_pixel).c_str(),
             hex(&want[at], bytes_per_pixel).c_str());
    return buf;
}

} // namespace bench
