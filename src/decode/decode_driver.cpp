// GIF_decode: one frame from its image data into the host's picture.
//
// In order: restore the previous frame's rectangle when it asked for it (disposal method 2),
// latch the frame that frame setup prepared, decode the code stream into the index buffer and
// compose the decoded rows through the frame's palette, at full size or reduced, as they are
// decoded (compose_progress.h). Every bound
// (picture size, frame rectangle, table sizes, transparency) is the stream record's own copy;
// the context fields are only published.
#include "decode/background.h"
#include "decode/compose_progress.h"
#include "decode/image_data.h"
#include "decode/palette.h"
#include "decode/picture_rect.h"
#include "decode/picture_stride.h"
#include "gif_dec.h"
#include "pixels/pixel_layout.h"
#include "record/call_order.h"
#include "record/stream_state.h"

namespace gif_dec {

namespace {

gif_screen_rect rect_of(const gif_frame_record *f) {
    const gif_screen_rect rect = {f->left, f->top, f->width, f->height};
    return rect;
}

// The frame set up becomes the frame shown; the host sees its rectangle and attributes.
void latch_frame(GIF_decoder_context *ctx, gif_stream_state *st) {
    st->own.shown = st->own.pending;
    const gif_frame_record *f = &st->own.shown;
    ctx->frame_width = f->width;
    ctx->frame_height = f->height;
    ctx->frame_left = f->left;
    ctx->frame_top = f->top;
    ctx->transparent_flag = f->transparent_flag;
    ctx->disposal_method = f->disposal_method;
}

// The context's lct_flag and transparent_index are the host's to change before GIF_decode:
// the local table is used when the flag is set and the frame has one (the global one
// otherwise), and an index outside 0..255 makes no pixel transparent. Taken before the frame
// is decoded, as its rows are composed while it is.
void begin_compose(const GIF_decoder_context *ctx, gif_stream_state *st, int32_t format,
                   uint8_t *picture, size_t row_bytes, gif_compose_progress *progress) {
    const gif_frame_record *shown = &st->own.shown;
    const int32_t factor = st->scale_factor;
    gif_frame_indices frame;
    frame.indices = st->index_buffer;
    frame.extent.width = shown->width;
    frame.extent.height = shown->height;
    frame.extent.interlaced = shown->interlace ? 1 : 0;
    frame.extent.pixels = 0;
    frame.extent.pass = 0;
    frame.extent.pos = 0;
    frame.palette = gif_load_frame_palette(st, ctx->lct_flag != 0);
    frame.pixel_palette = factor >= 2 ? nullptr : gif_frame_pixel_palette(st, format);
    const int32_t key = ctx->transparent_index;
    frame.transparent_key = shown->transparent_flag && gif_key_is_index(key) ? key : -1;
    gif_picture_target target;
    target.picture = picture;
    target.row_bytes = row_bytes;
    target.format = format;
    // The reduced frame is blended over the picture; GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK
    // keeps the older rule, under which transparent pixels count as black and a transparent
    // square comes out black (GIF_OUT_ARGB8888 blends either way).
    target.blend = (st->options.flags & GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK) == 0 ||
                   format == GIF_OUT_ARGB8888;
    const gif_screen_rect rect = rect_of(shown);
    target.rect =
        gif_dec::gif_map_frame_rect(&rect, factor, st->own.picture_width, st->own.picture_height);
    const gif_reduce_scratch scratch = gif_image_data_spare_room(st);
    gif_compose_progress_begin(progress, &frame, &target, factor, st->accumulators, &scratch);
}

// Refusals that leave everything as it was, so the call can be repeated once mended.
int32_t check_decode(const GIF_decoder_context *ctx, const gif_stream_state *st,
                     const uint8_t *picture) {
    // A picture of no pixels (a screen narrower or lower than the factor) is never written, so
    // it may be null, as a 0-byte allocation may be.
    const bool has_pixels = st->own.picture_width > 0 && st->own.picture_height > 0;
    if (picture == nullptr && has_pixels) return GIFD_ERR_NULL_BLOCK;
    if (!gif_format_is_valid(ctx->output_format)) return GIFD_ERR_OUTPUT_FORMAT;
    if (has_pixels && !gif_picture_is_aligned(ctx->output_format, picture)) {
        return GIFD_ERR_ALIGNMENT;
    }
    size_t row_bytes = 0;
    if (gif_picture_row_bytes(st->options.picture_stride, ctx->output_format, st->own.picture_width,
                              st->own.picture_height, &row_bytes) != GIFD_OK) {
        return GIFD_ERR_OPTION; // output_format changed since the stride was accepted
    }
    const int32_t first = st->own.first_frame_entry;
    if (!gif_blocks_in_place(ctx, st, 0, first + st->own.frame_entries)) {
        return GIFD_ERR_NULL_BLOCK; // a block moved (or was freed) since it was bound
    }
    return GIFD_OK;
}

int32_t decode_frame(GIF_decoder_context *ctx, gif_stream_state *st, uint8_t *picture) {
    const int32_t format = ctx->output_format;
    // Wraps instead of overflowing on an (absurdly) long stream. The index buffer is the host's
    // to place pixels into (GIF_send_data) from here until the next frame query.
    ctx->frame_number = static_cast<int32_t>(static_cast<uint32_t>(ctx->frame_number) + 1u);
    st->interlace_base = st->index_buffer;
    ctx->interlace_pass = 0;
    ctx->interlace_pos = 0;

    // The context still describes the previous frame here, as GIF_decode left it (or as the
    // host rewrote it): that is what gets restored, bounded by the picture the library knows.
    if (ctx->disposal_method == GIF_DISPOSE_TO_BACKGROUND) {
        gif_restore_context_frame(ctx, st, picture);
    }
    latch_frame(ctx, st);
    st->shown_decoded = 0;

    size_t row_bytes = 0; // accepted by check_decode for this format
    gif_picture_row_bytes(st->options.picture_stride, format, st->own.picture_width,
                          st->own.picture_height, &row_bytes);
    gif_compose_progress progress;
    begin_compose(ctx, st, format, picture, row_bytes, &progress);
    gif_decoded_extent extent;
    bool bad_code = false;
    const int32_t status = gif_decode_image_data(ctx, &progress, &extent, &bad_code);
    if (status != GIFD_OK && !gif_record_kept(ctx, st, true)) {
        return status; // the callback took the record away: nothing more is touched
    }
    // A frame that breaks off (end of input, a bad code, a failure of the host's callback)
    // still shows what was decoded, as a partly loaded picture does; the rows completed before
    // the break are composed already. A bad code size or no image data decode nothing.
    gif_compose_rest(&progress, &extent);
    st->shown_decoded = extent.pixels;
    return status == GIFD_OK ? GIFD_FRAME_DONE : status;
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_decode(GIF_decoder_context *ctx, uint8_t *picture) {
    gif_stream_state *st = nullptr;
    int32_t status = gif_frame_call_allowed(ctx, GIF_CALL_DECODE, &st);
    if (status != GIFD_OK) return status;
    status = check_decode(ctx, st, picture);
    if (status != GIFD_OK) return status;
    gif_call_started(st);
    status = decode_frame(ctx, st, picture);
    return gif_call_done(ctx, st, status, GIFD_FRAME_DONE, GIF_PHASE_FRAME_DECODED);
}
