// Full-size composition: a frame's decoded, non-transparent pixels into its rectangle of the
// picture, through the frame's palette encoded ahead in the output format (palette.h), so that
// a pixel is one table load and one store whatever the format, and the writers differ only in
// the pixel size.
//
// Opaque runs are written a group of pixels at a time, packed into whole 8-byte stores
// (pixel_group.h); what is left of a run is stored a word per pixel, the bytes
// beyond a pixel falling on the next pixel of the run, which is stored right after, and the
// last pixel takes exactly its own bytes. So nothing outside the frame's opaque pixels is
// written, and the picture is never read.
#include "decode/compose.h"

#include <string.h>

#include "decode/palette.h"
#include "pixels/pixel_group.h"
#include "pixels/pixel_layout.h"

namespace {

inline const uint8_t *entry(const uint8_t *palette, uint8_t index) {
    return palette + GIF_PIXEL_ENTRY_BYTES * static_cast<size_t>(index);
}

// One pixel and whatever follows it up to 4 bytes: only where the next pixel is drawn next.
inline void put_wide(uint8_t *dest, const uint8_t *palette, uint8_t index) {
    memcpy(dest, entry(palette, index), GIF_PIXEL_ENTRY_BYTES);
}

template <size_t Bytes>
inline void put_exact(uint8_t *dest, const uint8_t *palette, uint8_t index) {
    memcpy(dest, entry(palette, index), Bytes);
}

// A palette entry as a number whose lowest byte is the pixel's first byte; the padding bytes
// are 0, so entries can be or-ed together side by side.
inline uint64_t entry_bits(const uint8_t *palette, uint8_t index) {
    uint32_t v;
    memcpy(&v, entry(palette, index), sizeof v);
    return v;
}

// Draws whole groups of pixels (pixel_group.h) from the start of a run; returns how many
// pixels that was, at most `count`.
template <size_t Bytes>
size_t draw_groups(const uint8_t *in, size_t count, const uint8_t *palette, uint8_t *dest) {
    constexpr size_t n = gif_group_pixels<Bytes>;
    if (!gif_pixel_groups) {
        return 0;
    }
    size_t i = 0;
    for (; i + n <= count; i += n, in += n, dest += n * Bytes) {
        uint64_t v[n];
#pragma GCC unroll 8
        for (size_t k = 0; k < n; ++k) v[k] = entry_bits(palette, in[k]);
        gif_store_group<Bytes>(dest, v);
    }
    return i;
}

// Draws `count` (1 or more) opaque pixels.
template <size_t Bytes>
void draw_run(const uint8_t *indices, size_t count, const uint8_t *palette, uint8_t *dest) {
    const size_t grouped = draw_groups<Bytes>(indices, count, palette, dest);
    if (grouped == count) {
        return;
    }
    const size_t last = count - 1;
    dest += Bytes * grouped;
    for (size_t i = grouped; i < last; ++i, dest += Bytes) {
        put_wide(dest, palette, indices[i]);
    }
    put_exact<Bytes>(dest, palette, indices[last]);
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// True when one of the 8 bytes of v is 0 (exact: a borrow only starts at a zero byte).
inline bool has_zero_byte(uint64_t v) {
    return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

// Draws the pixels of a row that are not `key`, leaving the others as they are. The row is
// looked at 8 indices at a time: groups without the key join into one run drawn at once,
// groups of keys alone are passed over, and a mixed group is drawn pixel by pixel, without a
// branch per pixel.
template <size_t Bytes>
void draw_keyed_row(const uint8_t *indices, size_t count, const uint8_t *palette, uint8_t key,
                    uint8_t *dest) {
    const uint64_t keys = 0x0101010101010101u * key;
    size_t run = 0; // start of the opaque groups not drawn yet
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint64_t differ = load64(indices + i) ^ keys; // zero bytes where the key is
        if (!has_zero_byte(differ)) {
            continue;
        }
        if (run < i) {
            draw_run<Bytes>(indices + run, i - run, palette, dest + Bytes * run);
        }
        run = i + 8;
        if (differ != 0) {
            // Mixed: every pixel is stored, a transparent one into `sink` instead of the
            // picture, so that which is which costs no guess.
            uint8_t sink[GIF_PIXEL_ENTRY_BYTES];
            for (size_t k = i; k < i + 8; ++k) {
                const uint8_t index = indices[k];
                uint8_t *const place = index != key ? dest + Bytes * k : sink;
                put_exact<Bytes>(place, palette, index);
            }
        }
    }
    if (run < i) {
        draw_run<Bytes>(indices + run, i - run, palette, dest + Bytes * run);
    }
    for (; i < count; ++i) {
        if (indices[i] != key) put_exact<Bytes>(dest + Bytes * i, palette, indices[i]);
    }
}

template <size_t Bytes>
void draw_row(const uint8_t *indices, size_t count, const uint8_t *palette,
              int32_t transparent_key, uint8_t *dest) {
    // The key is compared with index bytes, so one outside 0..255 matches none.
    if (transparent_key < 0 || transparent_key > 255) {
        draw_run<Bytes>(indices, count, palette, dest);
    } else {
        draw_keyed_row<Bytes>(indices, count, palette, static_cast<uint8_t>(transparent_key),
                              dest);
    }
}

template <size_t Bytes>
void compose_rows(const gif_frame_indices *frame, const gif_picture_target *target) {
    const gif_picture_rect rect = target->rect;
    const gif_decoded_extent *extent = &frame->extent;
    const bool complete = gif_extent_is_complete(extent);
    // Rows the code stream never reached are not looked at.
    const int32_t row_end = gif_decoded_row_end(extent);
    const int32_t rows = row_end < rect.height ? row_end : rect.height;
    for (int32_t row = 0; row < rows; ++row) {
        int32_t count = rect.width;
        if (!complete) {
            const int32_t decoded = gif_decoded_in_row(extent, row);
            count = decoded < count ? decoded : count;
        }
        if (count <= 0) {
            continue;
        }
        const uint8_t *indices = frame->indices + static_cast<size_t>(row) * extent->width;
        uint8_t *dest = target->picture + gif_picture_offset(target->row_pixels, rect.left,
                                                             rect.top + row, Bytes);
        draw_row<Bytes>(indices, static_cast<size_t>(count), frame->pixel_palette,
                        frame->transparent_key, dest);
    }
}

} // namespace

void gif_compose_full(const gif_frame_indices *frame, const gif_picture_target *target) {
    const gif_picture_rect rect = target->rect;
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    switch (gif_bytes_per_pixel(target->format)) {
    case 2:
        compose_rows<2>(frame, target);
        break;
    case 3:
        compose_rows<3>(frame, target);
        break;
    default:
        break; // no such format
    }
}
