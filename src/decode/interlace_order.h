// An interlaced frame decoded in stream order, put into display order afterwards.
//
// The code stream of an interlaced frame is decoded row after row into the index buffer like any
// other frame, so the fast sequential decoder serves it too; then the rows are moved to their
// display places in the buffer itself, following the permutation's cycles through one spare row
// (in pieces of the spare's size when the row is wider). Only rows the code stream reached are
// moved, so a frame cut short costs what its decoded rows do.
//
// Stream row j of a frame of height h lies at display row interlace_display_row(j, h): the
// rows of pass 0, then those of pass 1, 2 and 3, each pass's rows as the interlace geometry
// gives them (interlace_geometry.h).
#ifndef GIFDEC_SRC_DECODE_INTERLACE_ORDER_H
#define GIFDEC_SRC_DECODE_INTERLACE_ORDER_H

#include <stdint.h>

namespace gif_dec {

// Working room for the reordering, inside blocks the host granted: `marks` holds one bit per
// row (mark_bytes x 8 rows at least the frame's height), `spare` a piece of a row.
struct gif_interlace_scratch {
    uint8_t *marks;
    int32_t mark_bytes;
    uint8_t *spare;
    int32_t spare_bytes; // 1 or more
};

// The placement cursor as GIF_send_data leaves it after `pixels` pixels of a width x height
// frame were placed from the start: the pass (GIF_INTERLACE_PASSES once the frame is full) and
// the position of the next pixel (width x height once full). A frame without pixels keeps
// pass 0 and position 0, as GIF_send_data places nothing there.
struct gif_interlace_cursor {
    int32_t pass;
    int32_t pos;
};
gif_interlace_cursor gif_interlace_cursor_after(int32_t width, int32_t height, int32_t pixels);

// The display row of stream row `stream_row` (0 <= stream_row < height).
int32_t gif_interlace_display_row(int32_t stream_row, int32_t height);

// Moves the first `pixels` pixels of `indices` (width x height, decoded in stream order) to
// their display places. Rows never reached keep unspecified indices (the decoded extent leaves
// them out); the partly decoded last row moves whole. Returns false, having moved nothing, when
// the scratch cannot hold the frame's row marks.
bool gif_interlace_to_display(uint8_t *indices, int32_t width, int32_t height, int32_t pixels,
                              const gif_interlace_scratch *scratch);

} // namespace gif_dec

#endif
