// The facts of the frame set up, for a host that draws or saves around it: taken from the
// library's own records of the frame (the descriptor and graphic control as bound) and of the
// frame shown before it, mapped onto the picture by the one rule of picture_rect.h.
#include <string.h>

#include "decode/picture_rect.h"
#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/caller_record.h"

namespace gif_dec {

namespace {

gif_picture_rect picture_rect_of(const gif_stream_state *st, const gif_frame_record *f) {
    const gif_screen_rect rect = {f->left, f->top, f->width, f->height};
    return gif_map_frame_rect(&rect, st->scale_factor, st->own.picture_width,
                              st->own.picture_height);
}

void describe_frame(const gif_stream_state *st, GIF_frame_info *facts) {
    const gif_frame_record *f = &st->own.pending;
    facts->left = f->left;
    facts->top = f->top;
    facts->width = f->width;
    facts->height = f->height;
    facts->disposal_method = f->disposal_method;
    facts->transparent_flag = f->transparent_flag;
    facts->transparent_index = f->transparent_index;
    facts->delay_time = f->delay_time;
    facts->has_graphic_control = f->graphic_control;
    facts->interlace = f->interlace;
    facts->has_local_table = f->lct_flag;
    facts->scale_factor = st->scale_factor;
    const gif_picture_rect drawn = picture_rect_of(st, f);
    facts->picture_left = drawn.left;
    facts->picture_top = drawn.top;
    facts->picture_width = drawn.width;
    facts->picture_height = drawn.height;
    // GIF_decode restores the frame shown before this one was set up when it had disposal 2.
    if (st->own.before.disposal_method == GIF_DISPOSE_TO_BACKGROUND) {
        const gif_picture_rect restored = picture_rect_of(st, &st->own.before);
        facts->restore_pending = 1;
        facts->restore_left = restored.left;
        facts->restore_top = restored.top;
        facts->restore_width = restored.width;
        facts->restore_height = restored.height;
    }
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_get_frame_info(const GIF_decoder_context *ctx, GIF_frame_info *info) {
    if (ctx == nullptr || info == nullptr) return GIFD_ERR_NULL_BLOCK;
    if (info->size < GIF_FRAME_INFO_MIN_SIZE) return GIFD_ERR_RECORD_SIZE;
    if (ctx->state == nullptr) return GIFD_ERR_CALL_ORDER; // no stream, so no frame set up
    gif_stream_state *st = nullptr;
    const int32_t status = gif_check_stream_record(ctx, &st);
    if (status != GIFD_OK) return status; // moved, or from inside the callback
    if (st->own.frame_facts == 0) return GIFD_ERR_CALL_ORDER;
    GIF_frame_info facts;
    memset(&facts, 0, sizeof(facts));
    describe_frame(st, &facts);
    gif_fill_caller_record(info, info->size, &facts, sizeof(facts));
    return GIFD_OK;
}
