// Index row writers: a run of colour indices through a colour table into pixels, leaving the
// pixels whose index is the transparent key exactly as the picture held them.
#include "pixels/pixel_layout.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// The counter is 32-bit so that any count writes exactly `count` pixels. The key is compared
// with the index byte as a value 0..255, so -1 (or anything outside 0..255) matches none.
// Format GIF_ANY_FORMAT: `format`, read at run time.
template <int32_t Format>
const uint8_t *merge_row(const uint8_t *indices, const uint8_t *color_table,
                         int32_t transparent_key, void *dest, int32_t count, int32_t format) {
    if (count <= 0) {
        return indices;
    }
    const gif_pixel_layout layout = gif_layout_for<Format>(format);
    uint8_t *out = static_cast<uint8_t *>(dest);
    for (int32_t i = 0; i < count; ++i, out += layout.bytes_per_pixel) {
        const int32_t index = indices[i];
        if (index == transparent_key) {
            continue;
        }
        const uint8_t *entry = color_table + 3 * index; // [B, G, R]
        gif_store_pixel_bytes(out, gif_layout_pixel_value(layout, entry[2], entry[1], entry[0]),
                              layout.bytes_per_pixel);
    }
    return indices + count;
}

// True when each format has a writer of its own. The library composes without these writers
// (compose_full.cpp draws through a palette encoded ahead), so make bench-arm has no file
// where copies would pay for their 300 bytes of ARM11 code: one function serves all formats.
constexpr bool kMergeCopies = false;

// merge_row for format `Format`: a copy of its own, or the one for all formats.
template <int32_t Format>
const uint8_t *merge_format(const uint8_t *indices, const uint8_t *color_table,
                            int32_t transparent_key, void *dest, int32_t count) {
    constexpr int32_t copy = kMergeCopies && GIF_COPIES_PER_FORMAT ? Format : GIF_ANY_FORMAT;
    return merge_row<copy>(indices, color_table, transparent_key, dest, count, Format);
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" {

const uint8_t *GIF_Merge_RGB888(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_RGB888>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_RGB565(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_RGB565>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_RGB555(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_RGB555>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_RGB666(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_RGB666>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_BGR888(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_BGR888>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_BGR565(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_BGR565>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_BGR555(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_BGR555>(indices, color_table, transparent_key, dest, count);
}

const uint8_t *GIF_Merge_BGR666(const uint8_t *indices, const uint8_t *color_table,
                                int32_t transparent_key, void *dest, int32_t count) {
    return merge_format<GIF_OUT_BGR666>(indices, color_table, transparent_key, dest, count);
}

// Indexed by output format code.
const GIF_merge_fn gif_arrayFPOutputformat_merge[8] = {
    GIF_Merge_RGB888, GIF_Merge_RGB565, GIF_Merge_RGB555, GIF_Merge_RGB666,
    GIF_Merge_BGR888, GIF_Merge_BGR565, GIF_Merge_BGR555, GIF_Merge_BGR666,
};

} // extern "C"
