// Composition that follows the decoding: rows are composed soon after the code stream fills
// them, while their lines are still in the data cache, instead of in a pass over the whole
// index buffer once the frame is decoded.
//
// The decoder writes every frame in stream order. After each piece of code stream, the rows it
// completed since the last composition are composed (compose.h), once they add up to a batch
// worth a call:
//   - sequential, full size: the complete rows, as a frame of their own placed at their rows
//     of the picture;
//   - sequential, reduced by f: each complete band of f rows (one output row), through
//     gif_compose_reduced_band, which packs the frame's palette once for all its bands;
//   - interlaced, full size: each complete stream row straight into its display row, a run of
//     one pass's rows at once (their picture rows one step apart), so the frame is never
//     reordered and its index buffer stays in stream order.
// An interlaced frame that is reduced needs display rows of several passes for one output row,
// so gif_compose_rest composes it whole once decoded, from the index buffer put into display
// order (the image data decoder's part, image_data.h). So is a reduced frame whose decoding
// uses the blocks that the reduced composition works in (the stack decoder's tables).
//
// What a frame that breaks off shows is the same either way: the rows composed while decoding
// are complete ones, and gif_compose_rest composes what is left as the decoded extent says.
#ifndef GIFDEC_SRC_DECODE_COMPOSE_PROGRESS_H
#define GIFDEC_SRC_DECODE_COMPOSE_PROGRESS_H

#include <stdint.h>

#include "decode/compose.h"
#include "decode/decoded_extent.h"

namespace gif_dec {

struct gif_compose_progress {
    gif_frame_indices frame;   // the whole frame: its index buffer, size and colours
    gif_picture_target target; // the whole visible rectangle
    int32_t factor;            // 1: full size; 2 or more: reduced
    int32_t *accumulators;     // reduced: as gif_compose_reduced takes them
    gif_reduce_scratch scratch;
    gif_reduce_band band; // reduced: the rows of the last call, the palette room's packing
    int32_t rows_done;    // stream rows composed so far (reduced: a multiple of factor)
    int32_t batch_rows;   // rows composed at once while decoding (a multiple of factor)
    int32_t batch_bands;  // reduced: output rows of a batch (batch_rows / factor)
    int32_t rows_end;     // stream rows composed while decoding at most (a multiple of factor)
    int32_t batch_end;    // stream rows composed once the next batch is complete (if any)
    int32_t compose_at;   // pixels decoded that complete the next batch (INT32_MAX: none)
    bool as_decoded;      // rows composed while decoding; false: all at once afterwards
};

// Sets up the progress of a frame of frame->extent.width x height, interlaced as
// frame->extent.interlaced says (its other fields unset), before any pixel is decoded.
void gif_compose_progress_begin(gif_compose_progress *p, const gif_frame_indices *frame,
                                const gif_picture_target *target, int32_t factor,
                                int32_t *accumulators, const gif_reduce_scratch *scratch);

// The decoder works in the blocks of the scratch (the stack decoder's tables): a reduced frame
// is then composed once decoded.
void gif_compose_progress_scratch_busy(gif_compose_progress *p);

// Composes the complete rows of the first `written` pixels not composed yet.
void gif_compose_batch(gif_compose_progress *p, int32_t written);

// After a piece of code stream: `written` pixels of the frame stored so far in stream order.
// Composes the rows completed since the last composition once they make a batch worth a call
// of the composition; otherwise it costs one compare (ARM11 has no divide instruction, so
// the rows are counted only then).
inline void gif_compose_decoded(gif_compose_progress *p, int32_t written) {
    if (written >= p->compose_at) gif_compose_batch(p, written);
}

// Once the code stream has ended or broken off: composes every decoded pixel not composed yet,
// `extent` saying which were decoded (display order for an interlaced frame). When the rows
// were not composed while decoding, the index buffer must be in display order by then.
void gif_compose_rest(gif_compose_progress *p, const gif_decoded_extent *extent);

} // namespace gif_dec

#endif
