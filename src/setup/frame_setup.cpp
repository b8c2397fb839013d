// Frame setup: the per-frame memory request after the scanner has found an image descriptor,
// and the binding of the frame blocks before the decode.
#include <stdint.h>

#include "decode/lzw_decoder.h"
#include "gif_dec.h"
#include "reader/block_scanner.h"
#include "reader/color_table.h"
#include "reader/stream_readers.h"
#include "reader/sub_blocks.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/memory_table.h"

namespace gif_dec {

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

enum : uint8_t {
    kGceTransparent = 0x01,
    kGceUserInput = 0x02,
    kGceDisposalShift = 2,
    kGceDisposalMask = 0x07,
    // The bits that belong to one frame only: transparency, user input and disposal.
    kGcePerFrameBits = kGceTransparent | kGceUserInput | (kGceDisposalMask << kGceDisposalShift),
    kDelayWithoutExtension = 10, // hundredths of a second
    kGceBlockSize = 4,
};

// Colour planes of the reduced composition's sums: red, green, blue.
enum { kAccumulatorPlanes = 3 };

// The graphic control the frame being set up gets, and what the next frame inherits; the one
// place these rules live.
//
// The scanner stores a graphic control extension's fields in the block record and leaves them
// there until the next such extension. A frame takes over whatever stands there: its own
// extension's values, or, for a frame without one, what the previous frame left behind. Once
// taken over, the per-frame bits (transparency, user input, disposal) are cleared and the delay
// becomes 10, so a later frame without an extension of its own is opaque, needs no user input,
// is not disposed and waits 10 hundredths. The transparent index and the reserved bits stay;
// without the transparency bit the index has no effect. A first frame without an extension
// finds what GIF_decoder_init cleared: all zero, delay 0.
void take_graphic_control(gif_block_header *b, gif_frame_record *frame) {
    frame->transparent_flag = b->gce_flags & kGceTransparent;
    frame->user_input_flag = (b->gce_flags & kGceUserInput) ? 1 : 0;
    frame->disposal_method = (b->gce_flags >> kGceDisposalShift) & kGceDisposalMask;
    frame->delay_time = b->delay_time;
    frame->transparent_index = b->transparent_index;
    // The scanner sets the block size to 4 for each extension it reads; cleared here, it tells
    // the next frame whether an extension of its own came before it.
    frame->graphic_control = b->gce_block_size == kGceBlockSize ? 1 : 0;
    b->gce_block_size = 0;
    b->gce_flags = static_cast<uint8_t>(b->gce_flags & ~kGcePerFrameBits);
    b->delay_time = kDelayWithoutExtension;
}

int32_t frame_entry_count(const gif_frame_record *f) {
    return kFixedFrameBlocks + (f->lct_flag ? 1 : 0);
}

// The descriptor just read, as the library will bound the frame by it.
void keep_frame_geometry(const gif_block_header *b, gif_frame_record *frame) {
    frame->left = b->left;
    frame->top = b->top;
    frame->width = b->width;
    frame->height = b->height;
    frame->index_capacity = static_cast<int32_t>(b->width) * b->height;
    frame->interlace = b->interlace;
    frame->lct_flag = b->lct_flag;
    frame->lct_size = b->lct_size & 0x07;
}

void request_frame_blocks(GIF_decoder_context *ctx, gif_stream_state *st) {
    const gif_frame_record *f = &st->own.pending;
    ctx->mem_count = st->own.first_frame_entry;
    gif_request_block(ctx, f->index_capacity);
    gif_request_block(ctx, GIF_SUB_BLOCK_BUFFER_BYTES);
    gif_request_block(ctx, GIF_LZW_MAX_CODES * static_cast<int32_t>(sizeof(uint16_t)));
    gif_request_block(ctx, GIF_LZW_MAX_CODES); // suffix bytes
    gif_request_block(ctx, GIF_LZW_STACK_BYTES);
    // Three planes of 32-bit sums per reduced pixel; requested at factor 1 too.
    gif_request_block(ctx, kAccumulatorPlanes * static_cast<int32_t>(sizeof(int32_t)) *
                               (f->width / st->scale_factor));
    if (f->lct_flag) gif_request_block(ctx, gif_color_table_bytes(f->lct_size));
    st->own.frame_entries = frame_entry_count(f);
}

void publish_frame(GIF_decoder_context *ctx, const gif_stream_state *st) {
    const gif_frame_record *f = &st->own.pending;
    ctx->interlace = f->interlace;
    ctx->interlace_pass = 0;
    ctx->lct_flag = f->lct_flag;
    ctx->lct_size = f->lct_size;
    ctx->user_input_flag = f->user_input_flag;
    ctx->delay_time = f->delay_time;
    ctx->transparent_index = f->transparent_index;
    ctx->loop_count = st->block.loop_count;
    ctx->scaled_screen_width = st->own.picture_width;
    ctx->scaled_screen_height = st->own.picture_height;
    ctx->frame_left_scaled = static_cast<int16_t>(f->left / st->scale_factor);
    ctx->frame_top_scaled = static_cast<int16_t>(f->top / st->scale_factor);
}

void bind_frame_blocks(GIF_decoder_context *ctx, gif_stream_state *st) {
    const int32_t first = st->own.first_frame_entry;
    for (int32_t i = 0; i < st->own.frame_entries; ++i)
        st->own.bound[first + i] = ctx->mem_blocks[first + i].base;
    void *const *m = &st->own.bound[first];
    st->index_buffer = static_cast<uint8_t *>(m[kIndexBuffer]);
    st->block_buffer = static_cast<uint8_t *>(m[kBlockBuffer]);
    st->prefix_table = static_cast<uint16_t *>(m[kPrefixTable]);
    st->suffix_table = static_cast<uint8_t *>(m[kSuffixTable]);
    st->pixel_stack = static_cast<uint8_t *>(m[kPixelStack]);
    st->accumulators = static_cast<int32_t *>(m[kAccumulators]);
    st->local_color_table =
        st->own.pending.lct_flag ? static_cast<uint8_t *>(m[kFixedFrameBlocks]) : nullptr;
}

// Refusals that leave everything untouched and read nothing, so the host may mend and retry.
// The entries are those the frame query requested, as the record counted them: the memory
// table's count and sizes are the host's to read.
int32_t check_frame_blocks(const GIF_decoder_context *ctx, const gif_stream_state *st) {
    int32_t first = st->own.first_frame_entry;
    if (!gif_blocks_in_place(ctx, st, 0, first)) return GIFD_ERR_NULL_BLOCK;
    const int32_t alignment[kFixedFrameBlocks] = {1, 1, alignof(uint16_t), 1, 1, alignof(int32_t)};
    return gif_check_blocks(ctx, first, first + st->own.frame_entries, alignment,
                            kFixedFrameBlocks);
}

int32_t query_frame(GIF_decoder_context *ctx, gif_stream_state *st) {
    // The decoded frame's index buffer is no longer the host's to place pixels into.
    st->interlace_base = nullptr;
    st->own.frame_facts = 0; // the frame set up before is no longer described
    ctx->frame_aux = 0;
    int32_t status = gif_scan_blocks(ctx, &st->block, &st->loop);
    if (status != GIFD_OK) return status;
    // A negative size would turn into a negative request and rows that fit nowhere.
    if (st->block.width < 0 || st->block.height < 0) return GIFD_ERR_FRAME_SIZE;
    keep_frame_geometry(&st->block, &st->own.pending);
    request_frame_blocks(ctx, st);
    return GIFD_OK;
}

int32_t init_frame(GIF_decoder_context *ctx, gif_stream_state *st) {
    st->own.before = st->own.shown; // what this frame's GIF_decode restores first, if anything
    take_graphic_control(&st->block, &st->own.pending);
    publish_frame(ctx, st);
    bind_frame_blocks(ctx, st);
    if (!st->own.pending.lct_flag) return GIFD_OK;
    return gif_read_color_table(ctx, st->local_color_table,
                                gif_color_table_entries(st->own.pending.lct_size),
                                GIF_COLOR_COMPONENTS);
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_query_dec_mem_frame(GIF_decoder_context *ctx) {
    gif_stream_state *st = NULL;
    int32_t status = gif_frame_call_allowed(ctx, GIF_CALL_QUERY_FRAME, &st);
    if (status != GIFD_OK) return status;
    gif_call_started(st);
    status = query_frame(ctx, st);
    return gif_call_done(ctx, st, status, GIFD_OK, GIF_PHASE_FRAME_QUERIED);
}

extern "C" int32_t GIF_decoder_init_frame(GIF_decoder_context *ctx) {
    gif_stream_state *st = NULL;
    int32_t status = gif_frame_call_allowed(ctx, GIF_CALL_INIT_FRAME, &st);
    if (status != GIFD_OK) return status;
    status = check_frame_blocks(ctx, st);
    if (status != GIFD_OK) return status;
    gif_call_started(st);
    status = init_frame(ctx, st);
    status = gif_call_done(ctx, st, status, GIFD_OK, GIF_PHASE_FRAME_READY);
    if (status == GIFD_OK) st->own.frame_facts = 1; // the record is still the call's
    return status;
}
