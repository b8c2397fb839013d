// The output pixel formats, defined once.
//
// The layouts below are the one description of each format. Every 2- and 3-byte pixel written
// into the picture (the index row writers, the accumulator row writers, background restore,
// composition, a palette encoded ahead in the output format) goes through
// gif_store_pixel<Format> or gif_encode_pixel. The 32-bit words are the exception: the
// reduced composition and the ARGB8888 blends build 0xAARRGGBB words themselves from summed
// or blended channels, in the bit positions the 8888 packing below gives.
//
// A format is a packing of three 8-bit channels plus an order: the BGR formats are the RGB ones
// with red and blue exchanged, green never moves.
//   888: 3 bytes, first channel, green, last channel.
//   666: 3 bytes like 888 with bits 1-0 of every byte cleared (not packed into 18 bits).
//   565: 16 bits: first >> 3 in bits 15-11, green >> 2 in bits 10-5, last >> 3 in bits 4-0.
//   555: 16 bits: first >> 3 in bits 15-11, green >> 3 in bits 10-6, last >> 3 in bits 5-1;
//        bit 0 stays 0.
//   8888: one 32-bit word 0xAARRGGBB in the machine's byte order (bytes B, G, R, A on a
//        little-endian machine), alpha 0xFF for every pixel a frame's colour gives; the two
//        32-bit formats differ only in what a restore or a reduced square leaves (background.cpp,
//        compose_reduced.cpp), not in their pixels.
// Channels are reduced by truncation. 16-bit pixels are stored little-endian on every machine,
// whatever its byte order. A row of 2- or 3-byte pixels may start at any address:
// gif_store_pixel_value stores byte by byte, and the faster writers (pixel_group.h, composition)
// store through fixed-size memcpy, which the compiler makes unaligned word or halfword stores where
// the target allows them (ARMv6 does); the store-multiple blocks of pixel_group.h, which need
// alignment, start only where a row's pixels reach a word boundary. 32-bit pictures are word
// aligned (gif_picture_is_aligned), so their pixels are whole words.
#ifndef GIFDEC_SRC_PIXELS_PIXEL_LAYOUT_H
#define GIFDEC_SRC_PIXELS_PIXEL_LAYOUT_H

#include <stdint.h>
#include <string.h>

#include "gif_dec.h"

namespace gif_dec {

enum gif_pixel_packing { GIF_PACK_888, GIF_PACK_565, GIF_PACK_555, GIF_PACK_666, GIF_PACK_8888 };

struct gif_pixel_layout {
    uint8_t packing;         // gif_pixel_packing
    uint8_t blue_first;      // 1: blue takes red's place and red blue's (the BGR formats)
    uint8_t bytes_per_pixel; // 2, 3 or 4
};

enum { GIF_FORMAT_COUNT = 10, GIF_MAX_BYTES_PER_PIXEL = 4 };

// Alignment of a picture of 4-byte pixels: a word, so that every pixel is one aligned word.
enum { GIF_WORD_PICTURE_ALIGNMENT = 4 };

// Indexed by output format code (GIF_OUT_*).
inline constexpr gif_pixel_layout gif_pixel_layouts[GIF_FORMAT_COUNT] = {
    {GIF_PACK_888, 0, 3},  // GIF_OUT_RGB888
    {GIF_PACK_565, 0, 2},  // GIF_OUT_RGB565
    {GIF_PACK_555, 0, 2},  // GIF_OUT_RGB555
    {GIF_PACK_666, 0, 3},  // GIF_OUT_RGB666
    {GIF_PACK_888, 1, 3},  // GIF_OUT_BGR888
    {GIF_PACK_565, 1, 2},  // GIF_OUT_BGR565
    {GIF_PACK_555, 1, 2},  // GIF_OUT_BGR555
    {GIF_PACK_666, 1, 3},  // GIF_OUT_BGR666
    {GIF_PACK_8888, 0, 4}, // GIF_OUT_XRGB8888
    {GIF_PACK_8888, 0, 4}, // GIF_OUT_ARGB8888
};

// The public header states the same rule for hosts (GIF_BYTES_PER_PIXEL): the two must agree.
constexpr bool gif_layouts_match_public_sizes() {
    for (int32_t format = 0; format < GIF_FORMAT_COUNT; ++format) {
        if (gif_pixel_layouts[format].bytes_per_pixel != GIF_BYTES_PER_PIXEL(format)) return false;
    }
    return GIF_BYTES_PER_PIXEL(int32_t{-1}) == 0 &&
           GIF_BYTES_PER_PIXEL(int32_t{GIF_FORMAT_COUNT}) == 0;
}
static_assert(gif_layouts_match_public_sizes(), "the header's GIF_BYTES_PER_PIXEL is this table's");

inline constexpr bool gif_format_is_valid(int32_t format) {
    return format >= 0 && format < GIF_FORMAT_COUNT;
}

// True when `picture` suits format `format` (0..9): any address for 2- and 3-byte pixels, a
// word-aligned one for 4-byte pixels.
inline bool gif_picture_is_aligned(int32_t format, const uint8_t *picture) {
    return gif_pixel_layouts[format].bytes_per_pixel != 4 ||
           reinterpret_cast<uintptr_t>(picture) % GIF_WORD_PICTURE_ALIGNMENT == 0;
}

// Bytes per pixel of a format known at compile time.
template <int32_t Format>
inline constexpr int32_t gif_format_bytes = gif_pixel_layouts[Format].bytes_per_pixel;

// The bytes of a pixel of red, green, blue (each 0..255) in format `Format`, as a number whose
// lowest byte is the pixel's first byte in memory; the bytes above the pixel's size are 0. A
// 4-byte pixel is the word itself, 0xFFRRGGBB (its first byte in memory on a little-endian
// machine).
template <int32_t Format>
inline constexpr uint32_t gif_pixel_value(uint32_t red, uint32_t green, uint32_t blue) {
    static_assert(gif_format_is_valid(Format), "no such output format");
    constexpr gif_pixel_layout layout = gif_pixel_layouts[Format];
    const uint32_t first = layout.blue_first ? blue : red;
    const uint32_t last = layout.blue_first ? red : blue;
    if constexpr (layout.packing == GIF_PACK_888) {
        return first | green << 8 | last << 16;
    } else if constexpr (layout.packing == GIF_PACK_666) {
        return (first & 0xFCu) | (green & 0xFCu) << 8 | (last & 0xFCu) << 16;
    } else if constexpr (layout.packing == GIF_PACK_8888) {
        return 0xFF000000u | red << 16 | green << 8 | blue;
    } else if constexpr (layout.packing == GIF_PACK_565) {
        return (first >> 3) << 11 | (green >> 2) << 5 | (last >> 3);
    } else {
        return (first >> 3) << 11 | (green >> 3) << 6 | (last >> 3) << 1;
    }
}

// Stores a pixel value (as gif_pixel_value gives it) of `Bytes` (2, 3 or 4) bytes at `dest`,
// one byte at a time, a 4-byte pixel as one word in the machine's byte order (`dest` of any
// alignment: it may be a pixel of the picture or a byte array).
template <int32_t Bytes>
inline void gif_store_pixel_value(uint8_t *dest, uint32_t value) {
    if constexpr (Bytes == 4) {
        memcpy(dest, &value, sizeof value);
        return;
    }
    dest[0] = static_cast<uint8_t>(value);
    dest[1] = static_cast<uint8_t>(value >> 8);
    if constexpr (Bytes == 3) {
        dest[2] = static_cast<uint8_t>(value >> 16);
    }
}

// Stores one pixel of red, green, blue (each 0..255) at `dest` in format `Format`. The format
// is a template argument so that a writer's per-pixel loop carries no format test.
template <int32_t Format>
inline void gif_store_pixel(uint8_t *dest, uint32_t red, uint32_t green, uint32_t blue) {
    gif_store_pixel_value<gif_format_bytes<Format>>(dest,
                                                    gif_pixel_value<Format>(red, green, blue));
}

// A pixel's channels as 8-bit values, alpha 255 but in the 32-bit formats' words.
struct gif_pixel_channels {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

// A channel of `Bits` (5, 6 or 8) bits widened to 8 by repeating its top bits, so that 0 stays
// 0 and the largest value becomes 255.
template <uint32_t Bits>
inline constexpr uint32_t gif_widen_channel(uint32_t v) {
    if constexpr (Bits == 5) {
        return v << 3 | v >> 2;
    } else if constexpr (Bits == 6) {
        return v << 2 | v >> 4;
    } else {
        return v;
    }
}

// The channels of the pixel of format `Format` at `src` (any alignment), the inverse of
// gif_pixel_value up to the bits a format drops: each narrowed channel widened by repeating
// its top bits (a 666 byte v & 0xFC as v | v >> 6).
template <int32_t Format>
inline gif_pixel_channels gif_load_pixel_channels(const uint8_t *src) {
    constexpr gif_pixel_layout layout = gif_pixel_layouts[Format];
    gif_pixel_channels c;
    c.alpha = 255;
    uint32_t first = 0;
    uint32_t last = 0;
    if constexpr (layout.packing == GIF_PACK_8888) {
        uint32_t word;
        memcpy(&word, src, sizeof word);
        c.alpha = word >> 24;
        c.red = (word >> 16) & 0xFFu;
        c.green = (word >> 8) & 0xFFu;
        c.blue = word & 0xFFu;
        return c;
    } else if constexpr (layout.packing == GIF_PACK_888) {
        first = src[0];
        c.green = src[1];
        last = src[2];
    } else if constexpr (layout.packing == GIF_PACK_666) {
        first = src[0] | src[0] >> 6;
        c.green = src[1] | src[1] >> 6;
        last = src[2] | src[2] >> 6;
    } else {
        const uint32_t v = static_cast<uint32_t>(src[0]) | static_cast<uint32_t>(src[1]) << 8;
        first = gif_widen_channel<5>(v >> 11);
        if constexpr (layout.packing == GIF_PACK_565) {
            c.green = gif_widen_channel<6>((v >> 5) & 0x3Fu);
            last = gif_widen_channel<5>(v & 0x1Fu);
        } else {
            c.green = gif_widen_channel<5>((v >> 6) & 0x1Fu);
            last = gif_widen_channel<5>((v >> 1) & 0x1Fu);
        }
    }
    c.red = layout.blue_first ? last : first;
    c.blue = layout.blue_first ? first : last;
    return c;
}

// Runtime forms for code that handles the format once rather than per pixel (the background
// colour, a palette encoded ahead). gif_encode_pixel writes gif_bytes_per_pixel(format) bytes
// to `out` and returns that count; a format outside 0..9 writes nothing and gives 0, as does
// gif_bytes_per_pixel.
int32_t gif_bytes_per_pixel(int32_t format);
int32_t gif_encode_pixel(int32_t format, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t out[GIF_MAX_BYTES_PER_PIXEL]);

} // namespace gif_dec

#endif
