// Which pixels of a frame the code stream reached (see decoded_extent.h).
#include "decode/decoded_extent.h"

#include "decode/interlace_geometry.h"

namespace gif_dec {

bool gif_extent_is_complete(const gif_decoded_extent *e) {
    if (e->width <= 0 || e->height <= 0) {
        return false;
    }
    if (e->interlaced) {
        return e->pass >= GIF_INTERLACE_PASSES;
    }
    // pixels >= width x height, without a division (ARM11 has none); the product is at most
    // 32767 x 32767.
    return e->pixels >= e->width * e->height;
}

int32_t gif_decoded_row_end(const gif_decoded_extent *e) {
    if (e->width <= 0 || e->height <= 0) {
        return 0;
    }
    if (!e->interlaced) {
        if (e->pixels <= 0) {
            return 0;
        }
        if (e->pixels >= e->width * e->height) {
            return e->height; // complete: no division
        }
        const int32_t rows = e->pixels / e->width + (e->pixels % e->width != 0 ? 1 : 0);
        return rows < e->height ? rows : e->height;
    }
    static_assert(gif_dec::interlace_first_row[0] == 0, "pass 0 starts at the top row");
    if (e->pass > 0) {
        // Pass 0 is done: its rows, one step apart from row 0, were decoded down to the frame's
        // end, so every row may hold decoded pixels.
        return e->height;
    }
    if (e->pass < 0 || e->pos <= 0) {
        return 0;
    }
    // Within pass 0 the placement moves down its rows; pos is the next pixel to place.
    // Rows of the pass above the position's row are decoded, and that row is in part: no row
    // from the end found here on holds a decoded pixel.
    const int32_t row = e->pos / e->width;
    const int32_t end = e->pos % e->width != 0 ? row + 1 : row;
    return end < e->height ? end : e->height;
}

int32_t gif_decoded_in_row(const gif_decoded_extent *e, int32_t row) {
    if (e->width <= 0 || e->height <= 0 || row < 0 || row >= e->height) {
        return 0;
    }
    if (!e->interlaced) {
        // Without a division: row x width lies within the frame, and so does the pixel count.
        const int32_t before = row * e->width;
        if (e->pixels - before >= e->width) {
            return e->width;
        }
        return e->pixels > before ? e->pixels - before : 0;
    }
    if (e->pass >= GIF_INTERLACE_PASSES) {
        return e->width;
    }
    if (e->pass < 0 || e->pos < 0) {
        return 0;
    }
    const int32_t pass = gif_dec::interlace_pass_of_row(row);
    if (pass != e->pass) {
        return pass < e->pass ? e->width : 0;
    }
    // The placement moves down the pass's rows in order; pos is the next pixel to place.
    const int32_t current_row = e->pos / e->width;
    if (row < current_row) {
        return e->width;
    }
    return row == current_row ? e->pos % e->width : 0;
}

} // namespace gif_dec
