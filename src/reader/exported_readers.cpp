// The exported stream readers: the library's own readers behind one check each. A reader runs
// only on the record block 0 holds, never from inside the host's callback, and only with a
// destination to write; every refusal is decided before a byte is taken.
#include "gif_dec.h"
#include "reader/block_scanner.h"
#include "reader/pull_input.h"
#include "reader/stream_readers.h"
#include "record/call_order.h"

namespace gif_dec {

namespace {

// GIFD_OK when a reader may run on `ctx` into `dest`.
int32_t reader_allowed(const GIF_decoder_context *ctx, const void *dest) {
    gif_stream_state *st = nullptr;
    const int32_t status = gif_check_stream_record(ctx, &st);
    if (status != GIFD_OK) return status;
    return dest == nullptr ? GIFD_ERR_NULL_BLOCK : GIFD_OK;
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_req_data(GIF_decoder_context *ctx) {
    const int32_t status = reader_allowed(ctx, ctx);
    if (status != GIFD_OK) return status;
    return gif_request_input(ctx);
}

extern "C" int32_t GIF_read_byte_header(GIF_decoder_context *ctx, uint8_t *dest) {
    const int32_t status = reader_allowed(ctx, dest);
    if (status != GIFD_OK) return status;
    return gif_fetch_byte(ctx, dest);
}

extern "C" int32_t ReadINT8little(GIF_decoder_context *ctx, uint8_t *dest) {
    return GIF_read_byte_header(ctx, dest);
}

extern "C" int32_t ReadINT16little(GIF_decoder_context *ctx, uint16_t *dest) {
    const int32_t status = reader_allowed(ctx, dest);
    if (status != GIFD_OK) return status;
    return gif_fetch_u16(ctx, dest);
}

extern "C" int32_t read_gif_file_header(GIF_decoder_context *ctx, gif_file_header *header) {
    const int32_t status = reader_allowed(ctx, header);
    if (status != GIFD_OK) return status;
    return gif_read_file_header(ctx, header);
}

extern "C" int32_t read_gif_screen_header(GIF_decoder_context *ctx, gif_screen_header *screen) {
    const int32_t status = reader_allowed(ctx, screen);
    if (status != GIFD_OK) return status;
    return gif_read_screen_header(ctx, screen);
}

extern "C" int32_t read_rgb(GIF_decoder_context *ctx, uint8_t *entry, int32_t components) {
    const int32_t status = reader_allowed(ctx, entry);
    if (status != GIFD_OK) return status;
    return gif_read_rgb(ctx, entry, components);
}

// A table of no entries needs no destination: nothing is read.
extern "C" int32_t read_color_table(GIF_decoder_context *ctx, uint8_t *table, int32_t entries,
                                    int32_t components) {
    const void *dest = table;
    if (entries <= 0) dest = ctx;
    const int32_t status = reader_allowed(ctx, dest);
    if (status != GIFD_OK) return status;
    return gif_read_color_table(ctx, table, entries, components);
}

extern "C" int32_t read_gif_block_header(GIF_decoder_context *ctx, gif_block_header *block) {
    const int32_t status = reader_allowed(ctx, block);
    if (status != GIFD_OK) return status;
    return gif_scan_blocks(ctx, block, nullptr);
}
