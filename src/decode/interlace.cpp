// Interlaced row placement: GIF_send_data. Its two tables come from the caller; the
// library's own are the interlace geometry's (interlace_geometry.h).
//
// The placement state lives in the context (interlace_pass, interlace_pos) so that it carries
// over from one string to the next, and the geometry too (frame_width, frame_height): all four
// are the host's values, honoured as given. They are bounded by the frame the library set up:
// a width or height larger than the bound frame's is clipped to it, so every position lies
// inside width x height <= the index buffer's size and nothing is ever written outside it;
// pixels that arrive once pass 3 is over, and every pixel of a frame of width or height 0, are
// dropped.
//
// The library's own decoding does not come through here: it decodes an interlaced frame in
// stream order and reorders the rows afterwards (interlace_order.h), leaving the same pass and
// position behind. GIF_send_data serves hosts that place strings themselves.
#include "decode/interlace_geometry.h"
#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"

using namespace gif_dec;

extern "C" uint8_t *GIF_send_data(GIF_decoder_context *ctx, uint8_t *out, int32_t count,
                                  const uint8_t *pixels, const uint8_t *row_skip,
                                  const uint8_t *first_row) {
    // The index buffer of the frame last decoded, while its entry still holds the address it
    // was bound with (a host that frees the frame blocks nulls the entry first); refused, as
    // every call, from inside the host's callback.
    gif_stream_state *st = nullptr;
    if (gif_check_stream_record(ctx, &st) != GIFD_OK || pixels == nullptr || row_skip == nullptr ||
        first_row == nullptr) {
        return out;
    }
    const int32_t index_entry = st->own.first_frame_entry;
    if (st->interlace_base == nullptr || !gif_blocks_in_place(ctx, st, index_entry, 1)) {
        return out;
    }
    const int32_t bound_width = st->own.shown.width;
    const int32_t bound_height = st->own.shown.height;
    const int32_t width = ctx->frame_width < bound_width ? ctx->frame_width : bound_width;
    const int32_t height = ctx->frame_height < bound_height ? ctx->frame_height : bound_height;
    int32_t pass = ctx->interlace_pass;
    int32_t pos = ctx->interlace_pos;
    if (count <= 0 || width <= 0 || height <= 0 || pass < 0 || pass >= GIF_INTERLACE_PASSES) {
        return out;
    }
    // At most 32767 x 32767: the products fit 32 bits, as does any position plus a row step
    // (at most 255 rows from the caller's table).
    const int32_t total = width * height;
    if (pos < 0 || pos >= total) {
        return out;
    }
    uint8_t *const base = st->interlace_base;
    int32_t column = pos % width;
    const uint8_t *next = pixels + count;
    while (count > 0) {
        // Copy up to the end of the current row in one run.
        const int32_t run = count < width - column ? count : width - column;
        uint8_t *dest = base + pos;
        for (int32_t i = 0; i < run; ++i) {
            dest[i] = *--next;
        }
        count -= run;
        pos += run;
        column += run;
        if (column < width) {
            break;
        }
        // The row is complete: on to the row a full step below, or to the first row of the next
        // pass that has rows in this frame.
        column = 0;
        pos += width * row_skip[pass];
        while (pos >= total) {
            ++pass;
            if (pass >= GIF_INTERLACE_PASSES) {
                // The frame is complete; whatever is left of the string is surplus.
                ctx->interlace_pass = pass;
                ctx->interlace_pos = total;
                return base + total;
            }
            pos = first_row[pass] * width;
        }
    }
    ctx->interlace_pass = pass;
    ctx->interlace_pos = pos;
    return base + pos;
}
