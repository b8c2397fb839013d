// Stream setup: the stream-level memory request and the binding of the stream blocks.
#include <string.h>

#include "decode/picture_rect.h"
#include "gif_dec.h"
#include "reader/color_table.h"
#include "reader/stream_readers.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/decode_options.h"
#include "setup/memory_table.h"

namespace gif_dec {

namespace {

bool is_gif_signature(const gif_file_header *h) {
    return memcmp(h->signature, "GIF", 3) == 0 &&
           (memcmp(h->version, "87a", 3) == 0 || memcmp(h->version, "89a", 3) == 0);
}

// Reads and checks the head of the stream into `st`: the file header, then the screen.
int32_t read_head(GIF_decoder_context *ctx, gif_stream_state *st) {
    int32_t status = gif_read_file_header(ctx, &st->file_header);
    if (status != GIFD_OK) return status;
    if (!is_gif_signature(&st->file_header)) return GIFD_ERR_SIGNATURE;
    return gif_read_screen_header(ctx, &st->screen);
}

// Reads the head into `st` and, only once it is accepted, writes the requests.
int32_t query_stream(GIF_decoder_context *ctx, gif_stream_state *st) {
    int32_t status = read_head(ctx, st);
    if (status != GIFD_OK) return status;
    ctx->mem_count = 0;
    // The screen is published already, so that a host can choose its fit before
    // GIF_decoder_init (which publishes it again, with the rest of the descriptor).
    ctx->screen_width = st->screen.width;
    ctx->screen_height = st->screen.height;
    gif_request_block(ctx, static_cast<int32_t>(GIF_STREAM_BLOCK_BYTES));
    if (st->screen.gct_flag) gif_request_block(ctx, gif_color_table_bytes(st->screen.gct_size));
    return GIFD_OK;
}

void publish_screen(GIF_decoder_context *ctx, const gif_screen_header *s) {
    ctx->screen_width = s->width;
    ctx->screen_height = s->height;
    ctx->color_resolution = s->color_resolution;
    ctx->background_index = s->background_index;
    ctx->aspect_ratio = s->aspect_ratio;
    ctx->gct_size = s->gct_size;
    ctx->gct_sort = s->sort_flag;
    ctx->color_resolution_copy = s->color_resolution;
    ctx->gct_flag = s->gct_flag;
    ctx->frame_number = -1;
}

// The library's own copies of the screen: the bounds of every later read and write.
void keep_screen(gif_stream_bounds *own, const gif_screen_header *s, int32_t factor) {
    own->screen_width = s->width;
    own->screen_height = s->height;
    own->picture_width = static_cast<int16_t>(s->width / factor);
    own->picture_height = static_cast<int16_t>(s->height / factor);
    own->gct_flag = s->gct_flag;
    own->gct_size = s->gct_size & 0x07;
    own->first_frame_entry = s->gct_flag ? 2 : 1;
}

// The entries a successful stream query leaves in use: block 0 and, with a global table,
// block 1.
constexpr int32_t kStreamEntriesMin = 1;
constexpr int32_t kStreamEntriesMax = 2;

// Refusals that leave everything untouched and read nothing, so the host may mend and retry.
// They read the memory table only to refuse: the count the query wrote says which entries must
// hold a block, and entry 0's size that the query requested the record (a context never
// queried, or whose queries all failed, has a count or a size no query writes: block 0 could
// be too small for the record). Block 0 is then taken to be the GIF_STREAM_BLOCK_BYTES the
// query requested. Block 1's size is checked once the head is read (global_table_fits).
int32_t check_init_context(const GIF_decoder_context *ctx) {
    if (ctx->state != NULL) return GIFD_ERR_CALL_ORDER; // a stream is bound: query first
    const int32_t entries = ctx->mem_count;
    if (entries < kStreamEntriesMin || entries > kStreamEntriesMax) return GIFD_ERR_CALL_ORDER;
    if (ctx->mem_blocks[0].size < static_cast<int32_t>(GIF_STREAM_BLOCK_BYTES))
        return GIFD_ERR_CALL_ORDER;
    if (ctx->read_data == NULL) return GIFD_ERR_NULL_BLOCK;
    const int32_t alignment[] = {static_cast<int32_t>(GIF_STREAM_BLOCK_ALIGN)};
    const int32_t status = gif_check_blocks(ctx, 0, entries, alignment, 1);
    if (status != GIFD_OK) return status;
    if (ctx->scale_enable && (ctx->out_width == 0 || ctx->out_height == 0))
        return GIFD_ERR_TARGET_SIZE;
    return GIFD_OK;
}

// Whether block 1 can take the global table of the head read again. The stream delivered again
// should be the one queried; one restarted on another stream whose table is larger than the
// block granted for it would be written past the grant, and the size entry 1 declares is the
// one thing that can tell: it is read only to refuse.
bool global_table_fits(const GIF_decoder_context *ctx, const gif_screen_header *screen) {
    return ctx->mem_blocks[1].base != NULL &&
           ctx->mem_blocks[1].size >= gif_color_table_bytes(screen->gct_size);
}

// Block 0 becomes the stream record: cleared, marked, its tables linked in behind it.
gif_stream_state *bind_stream_record(GIF_decoder_context *ctx) {
    uint8_t *block = static_cast<uint8_t *>(ctx->mem_blocks[0].base);
    gif_stream_state *st = reinterpret_cast<gif_stream_state *>(block);
    memset(st, 0, sizeof(*st));
    st->tables = reinterpret_cast<gif_stream_tables *>(block + GIF_STREAM_TABLES_OFFSET);
    st->tables->palette_entries = GIF_PALETTE_UNSET;
    st->tables->pixel_palette_format = GIF_PALETTE_UNSET;
    st->own.bound[0] = block;
    gif_default_decode_settings(&st->options);
    gif_record_begin(st);
    ctx->state = st;
    return st;
}

// Everything GIF_decoder_init does once block 0 is bound and the head read again (it must be
// the queried stream, restarted): the screen published, the global table, the factor.
int32_t init_stream(GIF_decoder_context *ctx, gif_stream_state *st) {
    publish_screen(ctx, &st->screen);
    if (st->screen.gct_flag) {
        st->global_color_table = static_cast<uint8_t *>(ctx->mem_blocks[1].base);
        st->own.bound[1] = st->global_color_table;
        const int32_t status = gif_read_color_table(ctx, st->global_color_table,
                                                    gif_color_table_entries(st->screen.gct_size),
                                                    GIF_COLOR_COMPONENTS);
        if (status != GIFD_OK) return status;
    }
    st->scale_factor =
        gif_dec::gif_reduction_factor(ctx->scale_enable != 0, st->screen.width, st->screen.height,
                                      ctx->out_width, ctx->out_height);
    keep_screen(&st->own, &st->screen, st->scale_factor);
    ctx->scaled_width = st->own.picture_width;
    ctx->scaled_height = st->own.picture_height;
    ctx->disposal_method = 0;
    return GIFD_OK;
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_query_dec_mem(GIF_decoder_context *ctx) {
    if (ctx == NULL || ctx->read_data == NULL) return GIFD_ERR_NULL_BLOCK;
    // The host has given no memory yet: the readers keep their position in a core record of
    // this call's own (no speed tables), which is gone when the call returns. Whatever stream
    // was bound before is let go without being touched: its blocks may be freed already.
    gif_stream_state own;
    memset(&own, 0, sizeof(own));
    ctx->state = &own;
    int32_t status = query_stream(ctx, &own);
    ctx->state = NULL;
    return status;
}

extern "C" int32_t GIF_decoder_init(GIF_decoder_context *ctx) {
    if (ctx == NULL) return GIFD_ERR_NULL_BLOCK;
    int32_t status = check_init_context(ctx);
    if (status != GIFD_OK) return status;
    gif_stream_state *st = bind_stream_record(ctx);
    status = read_head(ctx, st);
    if (status == GIFD_OK && st->screen.gct_flag && !global_table_fits(ctx, &st->screen) &&
        gif_record_kept(ctx, st, true)) {
        // A table the host gave no block (or too small a block) for: a refusal still, as only
        // the head could tell. The record is let go again, so the call may be repeated on a
        // restarted input.
        ctx->state = NULL;
        return GIFD_ERR_NULL_BLOCK;
    }
    if (status == GIFD_OK) status = init_stream(ctx, st);
    return gif_call_done(ctx, st, status, GIFD_OK, GIF_PHASE_READY);
}
