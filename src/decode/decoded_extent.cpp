// Which pixels of a frame the code stream reached (see decoded_extent.h).
#include "decode/decoded_extent.h"

#include "decode/interlace.h"

namespace {

// The pass that places display row `row`: the first pass whose rows include it.
int32_t pass_of_row(int32_t row) {
    for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES; ++pass) {
        const int32_t first = interlace_first_row[pass];
        const int32_t step = interlace_row_skip[pass] + 1;
        if (row >= first && (row - first) % step == 0) {
            return pass;
        }
    }
    return GIF_INTERLACE_PASSES; // not reached: pass 3 takes every row the others leave
}

} // namespace

bool gif_extent_is_complete(const gif_decoded_extent *e) {
    if (e->width <= 0 || e->height <= 0) {
        return false;
    }
    if (e->interlaced) {
        return e->pass >= GIF_INTERLACE_PASSES;
    }
    return e->pixels / e->width >= e->height;
}

int32_t gif_decoded_row_end(const gif_decoded_extent *e) {
    if (e->width <= 0 || e->height <= 0) {
        return 0;
    }
    if (!e->interlaced) {
        if (e->pixels <= 0) {
            return 0;
        }
        const int32_t rows = e->pixels / e->width + (e->pixels % e->width != 0 ? 1 : 0);
        return rows < e->height ? rows : e->height;
    }
    if (e->pass >= GIF_INTERLACE_PASSES || e->pass > 0) {
        // Pass 0 is done: every 8th row from row 0 was decoded, down to the frame's end.
        return e->height;
    }
    if (e->pass < 0 || e->pos <= 0) {
        return 0;
    }
    // Within pass 0 the placement moves down its rows; pos is the next pixel to place.
    // Rows of the pass above the position's row are decoded, and that row is in part.
    const int32_t row = e->pos / e->width;
    const int32_t end = e->pos % e->width != 0 ? row + 1 : row;
    return end < e->height ? end : e->height;
}

int32_t gif_decoded_in_row(const gif_decoded_extent *e, int32_t row) {
    if (e->width <= 0 || e->height <= 0 || row < 0 || row >= e->height) {
        return 0;
    }
    if (!e->interlaced) {
        // pixels - row * width, formed so that it cannot overflow: both lie within the frame.
        const int32_t rows_done = e->pixels / e->width;
        if (row < rows_done) {
            return e->width;
        }
        return row == rows_done ? e->pixels % e->width : 0;
    }
    if (e->pass >= GIF_INTERLACE_PASSES) {
        return e->width;
    }
    if (e->pass < 0 || e->pos < 0) {
        return 0;
    }
    const int32_t pass = pass_of_row(row);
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
