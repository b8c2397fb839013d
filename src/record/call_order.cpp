// The checked call sequence (see call_order.h).
#include "record/call_order.h"

namespace gif_dec {

namespace {

uintptr_t mark_of(const gif_stream_state *st) {
    return static_cast<uintptr_t>(GIF_RECORD_MARK) ^ reinterpret_cast<uintptr_t>(st);
}

bool accepts(int32_t phase, gif_frame_call call) {
    switch (call) {
    case GIF_CALL_QUERY_FRAME:
        return phase == GIF_PHASE_READY || phase == GIF_PHASE_FRAME_DECODED;
    case GIF_CALL_INIT_FRAME:
        return phase == GIF_PHASE_FRAME_QUERIED;
    case GIF_CALL_DECODE:
        return phase == GIF_PHASE_FRAME_READY;
    }
    return false;
}

} // namespace

gif_stream_state *gif_bound_record(const GIF_decoder_context *ctx) {
    if (ctx == nullptr || ctx->state == nullptr) return nullptr;
    gif_stream_state *st = ctx->state;
    if (static_cast<void *>(st) != ctx->mem_blocks[0].base) return nullptr;
    return st->mark == mark_of(st) ? st : nullptr;
}

void gif_record_begin(gif_stream_state *st) {
    st->mark = mark_of(st);
    st->phase = GIF_PHASE_BUSY;
    st->over_status = GIFD_OK;
}

int32_t gif_check_stream_record(const GIF_decoder_context *ctx, gif_stream_state **st) {
    gif_stream_state *record = gif_bound_record(ctx);
    if (record == nullptr) return GIFD_ERR_NULL_BLOCK;
    if (record->phase == GIF_PHASE_BUSY) return GIFD_ERR_CALL_ORDER;
    *st = record;
    return GIFD_OK;
}

bool gif_record_kept(const GIF_decoder_context *ctx, const gif_stream_state *st, bool in_block0) {
    // Only addresses are compared until the record is known to be where the host keeps it.
    if (ctx->state != st) return false;
    if (in_block0 && gif_bound_record(ctx) != st) return false;
    return st->phase == GIF_PHASE_BUSY;
}

int32_t gif_frame_call_allowed(const GIF_decoder_context *ctx, gif_frame_call call,
                               gif_stream_state **st) {
    gif_stream_state *record = nullptr;
    const int32_t status = gif_check_stream_record(ctx, &record);
    if (status != GIFD_OK) return status;
    if (record->phase == GIF_PHASE_ENDED || record->phase == GIF_PHASE_FAILED)
        return record->over_status;
    if (!accepts(record->phase, call)) return GIFD_ERR_CALL_ORDER;
    // Every frame call may need bytes: without a callback it is refused before it starts.
    if (ctx->read_data == nullptr) return GIFD_ERR_NULL_BLOCK;
    *st = record;
    return GIFD_OK;
}

bool gif_blocks_in_place(const GIF_decoder_context *ctx, const gif_stream_state *st, int32_t first,
                         int32_t count) {
    for (int32_t i = first; i < first + count; ++i) {
        if (i < 0 || i >= GIF_MEM_TABLE_ENTRIES) return false;
        if (ctx->mem_blocks[i].base != st->own.bound[i]) return false;
    }
    return true;
}

int32_t gif_call_done(GIF_decoder_context *ctx, gif_stream_state *st, int32_t status,
                      int32_t success, gif_phase next) {
    if (!gif_record_kept(ctx, st, true)) return GIFD_ERR_NULL_BLOCK;
    if (status == success) {
        st->phase = next;
    } else {
        st->phase = status == GIFD_END_OF_STREAM ? GIF_PHASE_ENDED : GIF_PHASE_FAILED;
        st->over_status = status;
    }
    return status;
}

} // namespace gif_dec
