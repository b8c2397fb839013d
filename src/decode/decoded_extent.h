// Which pixels of a frame the code stream reached.
//
// A code stream may end (or break off) before the frame is full. The pixels it never reached
// hold whatever the index buffer held before, so composition must not draw them. For a
// sequential frame the decoded pixels are a prefix of the buffer; for an interlaced one they are
// every row of the passes already done plus the rows of the current pass up to the placement
// position.
#ifndef GIFDEC_SRC_DECODE_DECODED_EXTENT_H
#define GIFDEC_SRC_DECODE_DECODED_EXTENT_H

#include <stdint.h>

namespace gif_dec {

struct gif_decoded_extent {
    int32_t width; // the frame's width and height (0 or less: nothing was decoded)
    int32_t height;
    uint8_t interlaced; // 1: `pass` and `pos` describe it, 0: `pixels` does
    int32_t pixels;     // sequential: pixels stored from the start of the buffer
    int32_t pass;       // interlaced: the placement's pass (4 once every pass is done)
    int32_t pos;        // interlaced: position of the next pixel within that pass
};

// True when every pixel of the frame was decoded.
bool gif_extent_is_complete(const gif_decoded_extent *extent);

// A display row from which on no row holds decoded pixels (0 when none does): composition
// never needs to look at the rows from there on. It is one past the last row holding decoded
// pixels for a sequential frame; for an interlaced one the rows before it may still include
// rows not decoded (fewer than the first pass's step between two decoded ones, and after the
// first pass every row of the frame counts).
int32_t gif_decoded_row_end(const gif_decoded_extent *extent);

// Number of leading pixels of display row `row` (0 <= row < height) that hold decoded
// indices: 0 to width. Decoded pixels always form a prefix of each row.
int32_t gif_decoded_in_row(const gif_decoded_extent *extent, int32_t row);

} // namespace gif_dec

#endif
