// A frame's image data into its index buffer (see image_data.h). The bytes come through the
// sub-block reader one sub-block at a time, and the LZW decoder works on each where it lies
// whole in the host's input buffer, otherwise on its copy in block_buffer (the last one as far
// as it arrived).
//
// The decoder writes every frame in stream order, and the rows it completes are composed
// between two sub-blocks (compose_progress.h). An interlaced frame that is composed only once
// decoded (reduced) has its rows put into display order in place first (interlace_order.h), with
// the suffix table as the row marks and the prefix table as the spare row: the decoding is done
// with both by then. The placement cursor in the context is set from the pixel count, where
// GIF_send_data would have left it.
#include "decode/image_data.h"

#include "decode/interlace_order.h"
#include "decode/lzw_decoder.h"
#include "reader/pull_input.h"
#include "reader/sub_blocks.h"
#include "record/call_order.h"
#include "record/stream_state.h"

namespace gif_dec {

namespace {

void prepare_decoder(GIF_decoder_context *ctx, gif_lzw_decoder *decoder) {
    gif_stream_state *state = ctx->state;
    decoder->prefix_table = state->prefix_table;
    decoder->suffix_table = state->suffix_table;
    decoder->pixel_stack = state->pixel_stack;
    const gif_frame_record *frame = &state->own.shown; // the library's own copies
    const int32_t width = frame->width;
    const int32_t height = frame->height;
    decoder->out.pixels = state->index_buffer;
    decoder->out.capacity = (width > 0 && height > 0) ? frame->index_capacity : 0;
    decoder->out.written = 0;
    decoder->strings = gif_state_lzw_strings(state);
}

// The largest frame height: 16-bit sizes above it read as negative.
const int32_t kMaxRows = 32767;
static_assert(8 * GIF_LZW_MAX_CODES >= kMaxRows, "the suffix table marks every row");

// An interlaced frame's decoded rows into display order, and the cursor to where they end.
// The frame's size is the library's own record of it, which the index buffer was sized by.
// Rows already composed into their display rows are left in stream order.
gif_interlace_cursor place_interlaced(GIF_decoder_context *ctx, const gif_lzw_decoder *decoder,
                                      bool reorder) {
    gif_stream_state *state = ctx->state;
    const int32_t width = state->own.shown.width;
    const int32_t height = state->own.shown.height;
    if (reorder) {
        const gif_interlace_scratch scratch = {
            state->suffix_table, GIF_LZW_MAX_CODES,
            reinterpret_cast<uint8_t *>(state->prefix_table),
            static_cast<int32_t>(sizeof(uint16_t) * GIF_LZW_MAX_CODES)};
        gif_interlace_to_display(state->index_buffer, width, height, decoder->out.written,
                                 &scratch);
    }
    const gif_interlace_cursor cursor =
        gif_interlace_cursor_after(width, height, decoder->out.written);
    ctx->interlace_pass = cursor.pass;
    ctx->interlace_pos = cursor.pos;
    return cursor;
}

// The extent from the library's own records (the context's cursor is the host's to read).
void record_extent(const GIF_decoder_context *ctx, const gif_lzw_decoder *decoder,
                   gif_interlace_cursor cursor, gif_decoded_extent *extent) {
    const gif_frame_record *frame = &ctx->state->own.shown;
    extent->width = frame->width;
    extent->height = frame->height;
    extent->interlaced = frame->interlace ? 1 : 0;
    extent->pixels = decoder->out.written;
    extent->pass = cursor.pass;
    extent->pos = cursor.pos;
}

// What ends the code stream once the decoder has seen the end code: what follows it belongs to
// no pixel and is skipped up to the terminator. An input that ends there (`status`, or the
// skip's) has already given the whole frame: the next block read reports the end.
int32_t after_end_code(GIF_decoder_context *ctx, int32_t status) {
    if (status == GIFD_OK) {
        status = gif_skip_sub_blocks(ctx);
    }
    return status == GIFD_ERR_TRUNCATED ? GIFD_OK : status;
}

// Feeds sub-blocks to the decoder until the code stream ends or fails. A sub-block the input
// ends (or fails) inside is decoded as far as its bytes arrived, and then the reader's status
// is returned, so a cut file shows every pixel its bytes hold. A failure of the host's callback
// wins over a bad code in the bytes that came before it (*bad_code tells of the code, whose
// pixels before it are still shown). A callback that took the record away stops everything
// at once: nothing more is decoded.
// Sub-blocks wholly in the pull buffer are decoded where they lie, without a copy.
// After each sub-block the rows completed so far are composed once they make a batch.
int32_t decode_sub_blocks(GIF_decoder_context *ctx, gif_stream_state *st, gif_lzw_decoder *decoder,
                          gif_compose_progress *progress, bool *bad_code) {
    uint8_t *const buffer = st->block_buffer;
    const uint8_t *block = buffer;
    int32_t length = 0;
    int32_t status = gif_read_sub_block(ctx, buffer, &block, &length);
    if (status == GIFD_OK && length == 0) {
        return GIFD_ERR_NO_IMAGE_DATA;
    }
    while (length != 0) {
        if (status != GIFD_OK && !gif_record_kept(ctx, st, true)) {
            return status;
        }
        const gif_lzw_result result = gif_lzw_decode(decoder, block, length);
        gif_compose_decoded(progress, decoder->out.written);
        if (result == gif_lzw_result::end_code) {
            return after_end_code(ctx, status);
        }
        if (result != gif_lzw_result::more) {
            *bad_code = true;
            return status == GIFD_OK || status == GIFD_ERR_TRUNCATED ? gif_lzw_status(result)
                                                                     : status;
        }
        if (status != GIFD_OK) {
            return status;
        }
        status = gif_read_sub_block(ctx, buffer, &block, &length);
    }
    return status; // the terminator, without an end code, or the input's end before a length
}

} // namespace

int32_t gif_decode_image_data(GIF_decoder_context *ctx, gif_compose_progress *progress,
                              gif_decoded_extent *extent, bool *bad_code) {
    gif_stream_state *const st = ctx->state;
    *bad_code = false;
    gif_lzw_decoder decoder;
    prepare_decoder(ctx, &decoder);
    record_extent(ctx, &decoder, {0, 0}, extent);
    uint8_t min_code_size = 0;
    int32_t status = gif_fetch_byte(ctx, &min_code_size);
    if (status == GIFD_OK) {
        // A frame with fewer pixels than roots costs less on the stack, which sets up nothing,
        // than copying strings, which first marks every root.
        if (min_code_size <= GIF_LZW_MAX_CODE_SIZE && decoder.out.capacity < (1 << min_code_size)) {
            decoder.strings = nullptr;
            gif_compose_progress_scratch_busy(progress);
        }
        status = gif_lzw_status(gif_lzw_begin(&decoder, min_code_size));
    }
    if (status == GIFD_OK) {
        status = decode_sub_blocks(ctx, st, &decoder, progress, bad_code);
    }
    if (status != GIFD_OK && !gif_record_kept(ctx, st, true)) {
        return status; // the record is no longer this call's: nothing more is touched
    }
    gif_interlace_cursor cursor = {0, 0};
    if (st->own.shown.interlace) {
        cursor = place_interlaced(ctx, &decoder, !progress->as_decoded);
    }
    record_extent(ctx, &decoder, cursor, extent);
    return status;
}

static_assert(int{GIF_LZW_STACK_BYTES} >= int{GIF_REDUCE_PALETTE_BYTES},
              "the string stack holds a packed palette");
static_assert(int{sizeof(uint16_t) * GIF_LZW_MAX_CODES} >= int{GIF_REDUCE_SUMS_BYTES},
              "the prefix table holds the sums");

gif_reduce_scratch gif_image_data_spare_room(const gif_stream_state *state) {
    return {state->pixel_stack, reinterpret_cast<uint8_t *>(state->prefix_table)};
}

} // namespace gif_dec
