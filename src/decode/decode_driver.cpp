// GIF_decode: one frame from its image data into the host's picture.
//
// In order: restore the previous frame's rectangle when it asked for it (disposal method 2),
// latch the new frame's geometry and graphic control attributes, decode the code stream into the
// index buffer, and compose the decoded pixels through the frame's palette, at full size or
// reduced.
#include "decode/compose.h"
#include "decode/image_data.h"
#include "decode/palette.h"
#include "decode/picture_rect.h"
#include "gif_dec.h"
#include "pixels/pixel_layout.h"
#include "setup/stream_state.h"

namespace {

enum {
    GCE_TRANSPARENT = 0x01,
    GCE_DISPOSAL_SHIFT = 2,
    GCE_DISPOSAL_MASK = 0x07,
    DISPOSE_TO_BACKGROUND = 2,
    // The per-frame bits that fall back to "none" for a later frame without its own graphic
    // control extension: transparency and disposal. User input and the reserved bits stay.
    GCE_PER_FRAME_BITS = GCE_TRANSPARENT | (GCE_DISPOSAL_MASK << GCE_DISPOSAL_SHIFT)
};

void latch_frame(GIF_decoder_context *ctx) {
    gif_block_header *block = &ctx->state->block;
    ctx->frame_width = block->width;
    ctx->frame_height = block->height;
    ctx->frame_left = block->left;
    ctx->frame_top = block->top;
    ctx->transparent_flag = block->gce_flags & GCE_TRANSPARENT;
    ctx->disposal_method = (block->gce_flags >> GCE_DISPOSAL_SHIFT) & GCE_DISPOSAL_MASK;
    block->gce_flags = static_cast<uint8_t>(block->gce_flags & ~GCE_PER_FRAME_BITS);
}

void compose(GIF_decoder_context *ctx, uint8_t *picture, const gif_decoded_extent *extent) {
    gif_stream_state *state = ctx->state;
    const int32_t factor = state->scale_factor;
    gif_frame_indices frame;
    frame.indices = state->index_buffer;
    frame.extent = *extent;
    frame.palette = gif_load_frame_palette(ctx);
    frame.pixel_palette = nullptr;
    frame.transparent_key = ctx->transparent_flag ? ctx->transparent_index : -1;
    gif_picture_target target;
    target.picture = picture;
    target.row_pixels = ctx->scaled_width;
    target.format = ctx->output_format;
    target.rect = gif_map_frame_rect(ctx, factor);
    if (factor >= 2) {
        const gif_reduce_scratch scratch = gif_image_data_spare_room(ctx);
        gif_compose_reduced(&frame, &target, factor, state->accumulators, &scratch);
    } else {
        gif_encode_palette(target.format, frame.palette, state->pixel_palette);
        frame.pixel_palette = state->pixel_palette;
        gif_compose_full(&frame, &target);
    }
}

} // namespace

extern "C" int32_t GIF_decode(GIF_decoder_context *ctx, uint8_t *picture) {
    // Refused before anything changes, so the call can be repeated with a valid format.
    if (!gif_format_is_valid(ctx->output_format)) {
        return GIFD_ERR_OUTPUT_FORMAT;
    }
    gif_stream_state *state = ctx->state;
    // Wraps instead of overflowing on an (absurdly) long stream.
    ctx->frame_number = static_cast<int32_t>(static_cast<uint32_t>(ctx->frame_number) + 1u);
    state->interlace_base = state->index_buffer;
    ctx->interlace_pos = 0;

    // The context still describes the previous frame here, so that is what gets restored.
    if (ctx->disposal_method == DISPOSE_TO_BACKGROUND) {
        GIF_dispose_background(ctx, picture);
    }
    latch_frame(ctx);

    gif_decoded_extent extent;
    const int32_t status = gif_decode_image_data(ctx, &extent);
    // A frame that breaks off (end of input, a bad code) still shows what was decoded, as a
    // partly loaded picture does. Any other failure (a bad code size, no image data, the host's
    // own status) draws nothing.
    if (status == GIFD_OK || status == GIFD_ERR_TRUNCATED || status == GIFD_ERR_LZW_CODE) {
        compose(ctx, picture, &extent);
    }
    return status == GIFD_OK ? GIFD_FRAME_DONE : status;
}
