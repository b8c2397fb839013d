// Where a frame's rectangle lands in the picture, and how much of it is visible.
//
// Background restore and both kinds of composition (full size and reduced) write a frame's
// rectangle into the picture; they all map and clip it here, so a frame that reaches past the
// logical screen is cut at exactly the same edges by each of them.
//
// Mapping at reduction factor f (truncating): first column left / f, first row top / f,
// width / f columns, height / f rows. The picture is picture_width x picture_height pixels with
// rows picture_width pixels long (at f = 1 that is the logical screen). Callers pass the
// library's own copies of these (stream_state.h), never the published context fields.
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

// Maps `frame` by `factor` and clips the result to picture_width x picture_height. A factor
// below 1 maps nothing (empty rectangle).
gif_picture_rect gif_map_frame_rect(const gif_screen_rect *frame, int32_t factor,
                                    int32_t picture_width, int32_t picture_height);

// Byte offset of picture pixel (x, y) for rows of `row_pixels` pixels. Computed unsigned: for
// the largest pictures (32767 x 32767 pixels of 4 bytes) the offset exceeds INT32_MAX, and
// stays below 2^32 (4294705156 bytes at most), so a 32-bit size_t holds it.
// x, y and row_pixels must be non-negative, as they are for any pixel of a mapped rectangle.
inline size_t gif_picture_offset(int32_t row_pixels, int32_t x, int32_t y,
                                 int32_t bytes_per_pixel) {
    return static_cast<size_t>(bytes_per_pixel) *
           (static_cast<size_t>(y) * static_cast<size_t>(row_pixels) + static_cast<size_t>(x));
}

#endif
