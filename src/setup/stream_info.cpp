// The stream facts a host asks for between calls: taken from the library's own records in
// block 0, or, between the query and GIF_decoder_init (no block 0 yet), from what the query
// published.
#include <string.h>

#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/caller_record.h"

namespace gif_dec {

namespace {

// The query has run and succeeded on this context since it was zeroed: it wrote the stream
// request as entry 0 and published a screen of at least one pixel each way.
bool queried_unbound(const GIF_decoder_context *ctx) {
    return ctx->state == nullptr && ctx->mem_count >= 1 &&
           ctx->mem_blocks[0].size == static_cast<int32_t>(GIF_STREAM_BLOCK_BYTES) &&
           ctx->screen_width > 0 && ctx->screen_height > 0;
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_get_stream_info(const GIF_decoder_context *ctx, GIF_stream_info *info) {
    if (ctx == nullptr || info == nullptr) return GIFD_ERR_NULL_BLOCK;
    if (info->size < GIF_STREAM_INFO_MIN_SIZE) return GIFD_ERR_RECORD_SIZE;
    GIF_stream_info facts;
    memset(&facts, 0, sizeof(facts)); // its size field is never copied out
    if (ctx->state == nullptr) {
        if (!queried_unbound(ctx)) return GIFD_ERR_CALL_ORDER;
        facts.screen_width = ctx->screen_width;
        facts.screen_height = ctx->screen_height;
    } else {
        gif_stream_state *st = nullptr;
        const int32_t status = gif_check_stream_record(ctx, &st);
        if (status != GIFD_OK) return status; // moved, the query's own record, or busy
        facts.screen_width = st->own.screen_width;
        facts.screen_height = st->own.screen_height;
        facts.has_loop_extension = st->loop.seen;
        facts.loop_count = st->loop.seen ? st->block.loop_count : 0;
        facts.frame_pixels_decoded = st->shown_decoded;
    }
    gif_fill_caller_record(info, info->size, &facts, sizeof(facts));
    return GIFD_OK;
}
