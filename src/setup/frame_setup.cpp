// Frame setup: the per-frame memory request after the scanner has found an image descriptor,
// and the binding of the frame blocks before the decode.
#include <stdint.h>

#include "gif_dec.h"
#include "setup/memory_table.h"
#include "setup/stream_state.h"

namespace {

// The frame blocks in table order; the local colour table, when there is one, comes last.
enum {
    kIndexBuffer,
    kBlockBuffer,
    kPrefixTable,
    kSuffixTable,
    kPixelStack,
    kAccumulators,
    kFixedFrameBlocks,
};

int32_t first_frame_entry(const gif_stream_state *st) { return st->screen.gct_flag ? 2 : 1; }

int32_t frame_entry_count(const gif_block_header *b) {
    return kFixedFrameBlocks + (b->lct_flag ? 1 : 0);
}

void request_frame_blocks(GIF_decoder_context *ctx, const gif_stream_state *st) {
    const gif_block_header *b = &st->block;
    ctx->mem_count = first_frame_entry(st);
    gif_request_block(ctx, (int32_t)b->width * b->height);
    gif_request_block(ctx, 256);      // one data sub-block
    gif_request_block(ctx, 4096 * 2); // LZW prefix codes, 16 bits each
    gif_request_block(ctx, 4096);     // LZW suffix bytes
    gif_request_block(ctx, 4097);     // LZW string stack
    // Three planes of 32-bit sums per reduced pixel; requested at factor 1 too.
    gif_request_block(ctx, 12 * (b->width / st->scale_factor));
    if (b->lct_flag) gif_request_block(ctx, 3 * (2 << b->lct_size));
}

void publish_frame(GIF_decoder_context *ctx, gif_stream_state *st) {
    gif_block_header *b = &st->block;
    ctx->interlace = b->interlace;
    ctx->interlace_pass = 0;
    ctx->lct_flag = b->lct_flag;
    ctx->lct_size = b->lct_size;
    ctx->user_input_flag = (b->gce_flags >> 1) & 1;
    ctx->delay_time = b->delay_time;
    ctx->transparent_index = b->transparent_index;
    ctx->loop_count = b->loop_count;
    // What a later frame without a graphic control extension of its own gets.
    b->delay_time = 10;
    b->gce_flags &= (uint8_t)~0x02;
    ctx->scaled_screen_width = (int16_t)(ctx->screen_width / st->scale_factor);
    ctx->scaled_screen_height = (int16_t)(ctx->screen_height / st->scale_factor);
    ctx->frame_left_scaled = (int16_t)(b->left / st->scale_factor);
    ctx->frame_top_scaled = (int16_t)(b->top / st->scale_factor);
}

void bind_frame_blocks(GIF_decoder_context *ctx, gif_stream_state *st) {
    GIF_mem_block *m = &ctx->mem_blocks[first_frame_entry(st)];
    st->index_buffer = (uint8_t *)m[kIndexBuffer].base;
    st->block_buffer = (uint8_t *)m[kBlockBuffer].base;
    st->prefix_table = (uint16_t *)m[kPrefixTable].base;
    st->suffix_table = (uint8_t *)m[kSuffixTable].base;
    st->pixel_stack = (uint8_t *)m[kPixelStack].base;
    st->accumulators = (int32_t *)m[kAccumulators].base;
}

// Refusals that leave everything untouched and read nothing, so the host may mend and retry.
int32_t check_frame_blocks(const GIF_decoder_context *ctx, const gif_stream_state *st) {
    int32_t first = first_frame_entry(st);
    if (ctx->mem_count < first + frame_entry_count(&st->block)) return GIFD_ERR_NULL_BLOCK;
    const int32_t alignment[kFixedFrameBlocks] = {
        1, 1, (int32_t)alignof(uint16_t), 1, 1, (int32_t)alignof(int32_t)};
    return gif_check_blocks(ctx, first, alignment, kFixedFrameBlocks);
}

} // namespace

extern "C" int32_t GIF_query_dec_mem_frame(GIF_decoder_context *ctx) {
    gif_stream_state *st = ctx->state;
    if (st == NULL) return GIFD_ERR_NULL_BLOCK; // no stream bound: GIF_decoder_init first
    ctx->frame_aux = 0;
    int32_t status = read_gif_block_header(ctx, &st->block);
    if (status != GIFD_OK) return status;
    // A negative size would turn into a negative request and rows that fit nowhere.
    if (st->block.width < 0 || st->block.height < 0) return GIFD_ERR_FRAME_SIZE;
    request_frame_blocks(ctx, st);
    return GIFD_OK;
}

extern "C" int32_t GIF_decoder_init_frame(GIF_decoder_context *ctx) {
    gif_stream_state *st = ctx->state;
    if (st == NULL) return GIFD_ERR_NULL_BLOCK;
    int32_t status = check_frame_blocks(ctx, st);
    if (status != GIFD_OK) return status;
    publish_frame(ctx, st);
    bind_frame_blocks(ctx, st);
    if (!st->block.lct_flag) return GIFD_OK;
    GIF_mem_block *lct = &ctx->mem_blocks[first_frame_entry(st) + kFixedFrameBlocks];
    st->local_color_table = (uint8_t *)lct->base;
    return read_color_table(ctx, st->local_color_table, 2 << st->block.lct_size, 3);
}
