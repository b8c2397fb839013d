// The picture's geometry: the reduction factor that sizes it, and where a frame's rectangle
// lands in it and how much of it is visible.
//
// The factor is the smallest integer that fits the logical screen into the host's target on
// both axes (a ceiling, never an enlargement: 1 when scaling is off or the screen fits); the
// picture is then screen_width / f x screen_height / f pixels (truncating).
//
// Background restore and both kinds of composition (full size and reduced) write a frame's
// rectangle into the picture; they all map and clip it here, so a frame that reaches past the
// logical screen is cut at exactly the same edges by each of them. The host layer (host/) maps
// the rectangles it reports through the same functions, so it never derives either rule again.
//
// Mapping at reduction factor f (truncating): first column left / f, first row top / f,
// width / f columns, height / f rows. The picture is picture_width x picture_height pixels with
// rows picture_width pixels long (at f = 1 that is the logical screen). The library passes its
// own copies of these (stream_state.h), never the published context fields.
//
// Clipping only ever shortens the rectangle at its right and bottom edges: a negative
// frame_left or frame_top (an offset of 32768 or more in the stream, beyond any logical screen)
// makes the whole rectangle invisible. So the visible part always starts at the mapped frame's
// own first pixel: a composer keeps its source walk unchanged (source row stride frame_width)
// and only writes `width` columns of each of the first `height` output rows. Reduced
// composition can use `width` as its column count W, which keeps the accumulator planes
// contiguous for the row writer.
#ifndef GIFDEC_SRC_DECODE_PICTURE_RECT_H
#define GIFDEC_SRC_DECODE_PICTURE_RECT_H

#include <stddef.h>
#include <stdint.h>

#include "gif_dec.h"

// The visible part of a frame, in picture pixels. All four fields are 0 when nothing of the
// frame is visible; otherwise width and height are at least 1 and the rectangle lies wholly
// inside the picture.
struct gif_picture_rect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// A frame's rectangle in logical-screen pixels.
struct gif_screen_rect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

namespace gif_dec {

// Ceiling of a / b for a >= 0, b >= 1 (a at most 32767, b at most 65535: no overflow).
inline int32_t gif_ceil_quotient(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The reduction factor for a screen of screen_width x screen_height pixels (each 0 to 32767)
// and a target of target_width x target_height pixels, when `scale` is set; 1 otherwise. Never
// below 1; a target side below 1 fits nothing and gives 1 too (GIF_decoder_init refuses such a
// target before asking).
inline int32_t gif_reduction_factor(bool scale, int32_t screen_width, int32_t screen_height,
                                    int32_t target_width, int32_t target_height) {
    if (!scale || target_width < 1 || target_height < 1) return 1;
    const int32_t w = gif_ceil_quotient(screen_width, target_width);
    const int32_t h = gif_ceil_quotient(screen_height, target_height);
    const int32_t factor = w > h ? w : h;
    return factor > 1 ? factor : 1;
}

// Maps `frame` by `factor` and clips the result to picture_width x picture_height. A factor
// below 1 maps nothing (empty rectangle).
inline gif_picture_rect gif_map_frame_rect(const gif_screen_rect *frame, int32_t factor,
                                           int32_t picture_width, int32_t picture_height) {
    const gif_picture_rect nothing = {0, 0, 0, 0};
    if (factor < 1) {
        return nothing;
    }
    // Negative offsets are stream values of 32768 or more: past the right or bottom edge of any
    // screen, not left of or above it.
    if (frame->left < 0 || frame->top < 0) {
        return nothing;
    }
    const int32_t left = frame->left / factor;
    const int32_t top = frame->top / factor;
    const int32_t width = frame->width / factor;
    const int32_t height = frame->height / factor;
    if (width <= 0 || height <= 0 || left >= picture_width || top >= picture_height) {
        return nothing;
    }
    // All values are at most 32767 (int16 fields), so these differences and sums cannot overflow.
    const gif_picture_rect rect = {left, top,
                                   width < picture_width - left ? width : picture_width - left,
                                   height < picture_height - top ? height : picture_height - top};
    return rect;
}

// Byte offset of picture pixel (x, y) for rows of `row_pixels` pixels. Computed unsigned: for
// the largest pictures (32767 x 32767 pixels of 4 bytes) the offset exceeds INT32_MAX, and
// stays below 2^32 (4294705156 bytes at most), so a 32-bit size_t holds it.
// x, y and row_pixels must be non-negative, as they are for any pixel of a mapped rectangle.
inline size_t gif_picture_offset(int32_t row_pixels, int32_t x, int32_t y,
                                 int32_t bytes_per_pixel) {
    return static_cast<size_t>(bytes_per_pixel) *
           (static_cast<size_t>(y) * static_cast<size_t>(row_pixels) + static_cast<size_t>(x));
}

} // namespace gif_dec

#endif
