// A frame's image data into its index buffer (see image_data.h). The bytes come through the
// sub-block reader, one whole sub-block at a time into block_buffer, and the LZW decoder works
// on that copy.
#include "decode/image_data.h"

#include "decode/lzw_decoder.h"
#include "reader/pull_input.h"
#include "reader/sub_blocks.h"
#include "setup/stream_state.h"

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
    decoder->out.interlace = frame->interlace ? ctx : nullptr;
    decoder->out.interlace_next = state->interlace_base;
    decoder->out.row_room = 0; // the first string goes to GIF_send_data
    decoder->out.placed = 0;
    decoder->strings = gif_state_lzw_strings(state);
}

void record_extent(const GIF_decoder_context *ctx, const gif_lzw_decoder *decoder,
                   gif_decoded_extent *extent) {
    const gif_frame_record *frame = &ctx->state->own.shown;
    extent->width = frame->width;
    extent->height = frame->height;
    extent->interlaced = frame->interlace ? 1 : 0;
    extent->pixels = decoder->out.written;
    extent->pass = ctx->interlace_pass;
    extent->pos = ctx->interlace_pos;
}

// Feeds sub-blocks to the decoder until the code stream ends or fails.
int32_t decode_sub_blocks(GIF_decoder_context *ctx, gif_lzw_decoder *decoder) {
    uint8_t *block = ctx->state->block_buffer;
    int32_t length = 0;
    int32_t status = gif_read_sub_block(ctx, block, &length);
    if (status != GIFD_OK) {
        return status;
    }
    if (length == 0) {
        return GIFD_ERR_NO_IMAGE_DATA;
    }
    while (length != 0) {
        const int32_t result = gif_lzw_decode(decoder, block, length);
        if (result == GIF_LZW_END_CODE) {
            // What follows the end code belongs to no pixel; skip it up to the terminator. An
            // input that ends here has already given the whole frame: the next block read
            // reports the end.
            status = gif_skip_sub_blocks(ctx);
            return status == GIFD_ERR_TRUNCATED ? GIFD_OK : status;
        }
        if (result != GIF_LZW_MORE) {
            return result;
        }
        status = gif_read_sub_block(ctx, block, &length);
        if (status != GIFD_OK) {
            return status;
        }
    }
    return GIFD_OK; // the terminator, without an end code
}

} // namespace

int32_t gif_decode_image_data(GIF_decoder_context *ctx, gif_decoded_extent *extent) {
    gif_lzw_decoder decoder;
    prepare_decoder(ctx, &decoder);
    record_extent(ctx, &decoder, extent);
    uint8_t min_code_size = 0;
    int32_t status = gif_fetch_byte(ctx, &min_code_size);
    if (status == GIFD_OK) {
        status = gif_lzw_begin(&decoder, min_code_size);
    }
    if (status == GIFD_OK) {
        status = decode_sub_blocks(ctx, &decoder);
    }
    record_extent(ctx, &decoder, extent);
    return status;
}
