// Full-size composition: a frame's decoded, non-transparent pixels into its rectangle of the
// picture. The 24-bit formats are drawn here directly; the others one row per call through the
// index row writers.
#include "decode/compose.h"

#include "pixels/pixel_layout.h"

namespace {

template <int32_t Format>
void draw_row(const uint8_t *indices, const uint8_t *palette, int32_t transparent_key,
              uint8_t *dest, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += gif_format_bytes<Format>) {
        const int32_t index = indices[i];
        if (index == transparent_key) {
            continue;
        }
        const uint8_t *entry = palette + 3 * index; // [B, G, R]
        gif_store_pixel<Format>(dest, entry[2], entry[1], entry[0]);
    }
}

void draw_row_in_format(int32_t format, const uint8_t *indices, const uint8_t *palette,
                        int32_t transparent_key, uint8_t *dest, int32_t count) {
    switch (format) {
    case GIF_OUT_RGB888:
        draw_row<GIF_OUT_RGB888>(indices, palette, transparent_key, dest, count);
        break;
    case GIF_OUT_BGR888:
        draw_row<GIF_OUT_BGR888>(indices, palette, transparent_key, dest, count);
        break;
    default:
        gif_arrayFPOutputformat_merge[format](indices, palette, transparent_key, dest, count);
        break;
    }
}

} // namespace

void gif_compose_full(const gif_frame_indices *frame, const gif_picture_target *target) {
    const gif_picture_rect rect = target->rect;
    const int32_t bytes_per_pixel = gif_bytes_per_pixel(target->format);
    if (rect.width <= 0 || rect.height <= 0 || bytes_per_pixel == 0) {
        return;
    }
    const gif_decoded_extent *extent = &frame->extent;
    const bool complete = gif_extent_is_complete(extent);
    for (int32_t row = 0; row < rect.height; ++row) {
        int32_t count = rect.width;
        if (!complete) {
            const int32_t decoded = gif_decoded_in_row(extent, row);
            count = decoded < count ? decoded : count;
        }
        if (count == 0) {
            continue;
        }
        const uint8_t *indices = frame->indices + static_cast<size_t>(row) * extent->width;
        uint8_t *dest = target->picture + gif_picture_offset(target->row_pixels, rect.left,
                                                             rect.top + row, bytes_per_pixel);
        draw_row_in_format(target->format, indices, frame->palette, frame->transparent_key,
                           dest, count);
    }
}
