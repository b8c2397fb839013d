// The pull buffer: every byte of the stream leaves the host's buffers through these functions.
#include "reader/pull_input.h"

#include <string.h>

#include "record/call_order.h"
#include "record/stream_state.h"

namespace gif_dec {

namespace {

// Refills the pull buffer when it is used up. Returns the number of bytes that can be taken
// now (at least 1) through *available, or a nonzero status: the callback's own, or
// GIFD_ERR_TRUNCATED when the host has no byte to give. A count of 0 or less, a position
// outside the buffer and a null buffer all mean "no byte": nothing is ever read past what the
// callback reported, and a caller that keeps asking gets the same answer without looping.
int32_t gif_refill(GIF_decoder_context *ctx, int32_t *available) {
    gif_stream_state *st = ctx->state;
    if (st->input_pos == st->input_size) {
        int32_t status = gif_request_input(ctx);
        if (status != GIFD_OK) return status;
    }
    if (st->input_size <= 0 || st->input_pos < 0 || st->input_pos >= st->input_size ||
        st->input_data == NULL)
        return GIFD_ERR_TRUNCATED;
    *available = st->input_size - st->input_pos;
    return GIFD_OK;
}

} // namespace

int32_t gif_fetch_byte(GIF_decoder_context *ctx, uint8_t *dest) {
    gif_stream_state *st = ctx->state;
    int32_t available = 0;
    int32_t status = gif_refill(ctx, &available);
    if (status != GIFD_OK) return status;
    *dest = st->input_data[st->input_pos];
    st->input_pos++;
    return GIFD_OK;
}

const uint8_t *gif_take_in_place(GIF_decoder_context *ctx, int32_t count) {
    gif_stream_state *st = ctx->state;
    if (count <= 0 || st->input_data == NULL || st->input_pos < 0 ||
        st->input_pos >= st->input_size || st->input_size - st->input_pos < count) {
        return NULL;
    }
    const uint8_t *bytes = st->input_data + st->input_pos;
    st->input_pos += count;
    return bytes;
}

const uint8_t *gif_take_counted_in_place(GIF_decoder_context *ctx, int32_t *count) {
    const gif_stream_state *st = ctx->state;
    const int32_t pos = st->input_pos;
    if (st->input_data == NULL || pos < 0 || pos >= st->input_size) {
        return NULL;
    }
    const int32_t n = st->input_data[pos];
    if (st->input_size - pos - 1 < n) {
        return NULL;
    }
    ctx->state->input_pos = pos + 1 + n;
    *count = n;
    return st->input_data + pos + 1;
}

int32_t gif_fetch_bytes_counted(GIF_decoder_context *ctx, uint8_t *dest, int32_t count,
                                int32_t *copied) {
    gif_stream_state *st = ctx->state;
    *copied = 0;
    while (count > 0) {
        int32_t available = 0;
        int32_t status = gif_refill(ctx, &available);
        if (status != GIFD_OK) return status;
        int32_t run = available < count ? available : count;
        memcpy(dest, st->input_data + st->input_pos, static_cast<size_t>(run));
        st->input_pos += run;
        dest += run;
        count -= run;
        *copied += run;
    }
    return GIFD_OK;
}

int32_t gif_fetch_bytes(GIF_decoder_context *ctx, uint8_t *dest, int32_t count) {
    int32_t copied = 0;
    return gif_fetch_bytes_counted(ctx, dest, count, &copied);
}

int32_t gif_skip_bytes(GIF_decoder_context *ctx, int32_t count) {
    gif_stream_state *st = ctx->state;
    while (count > 0) {
        int32_t available = 0;
        int32_t status = gif_refill(ctx, &available);
        if (status != GIFD_OK) return status;
        int32_t run = available < count ? available : count;
        st->input_pos += run;
        count -= run;
    }
    return GIFD_OK;
}

int32_t gif_request_input(GIF_decoder_context *ctx) {
    GIF_read_data_fn read = ctx->read_data;
    if (read == NULL) return GIFD_ERR_NULL_BLOCK;
    gif_stream_state *st = ctx->state;
    const bool in_block0 = ctx->mem_blocks[0].base == st;
    const int32_t phase = st->phase;
    st->phase = GIF_PHASE_BUSY;
    // The callback answers into locals: a failing call hands over nothing, and a record the
    // callback took away is never written.
    const uint8_t *data = st->input_data;
    int32_t size = st->input_size;
    const int32_t status = read(&data, &size, ctx);
    if (!gif_record_kept(ctx, st, in_block0)) return GIFD_ERR_NULL_BLOCK;
    st->phase = phase;
    if (status != GIFD_OK) return status;
    st->input_data = data;
    st->input_size = size;
    // An empty answer keeps the position: before the first byte it is 0 and equals the count,
    // so the next fetch asks again; after a used-up buffer it no longer equals the count, and
    // the fetches report the end of input without calling the host again.
    if (size != 0) st->input_pos = 0;
    return GIFD_OK;
}

int32_t gif_fetch_u16(GIF_decoder_context *ctx, uint16_t *dest) {
    uint8_t low = 0;
    uint8_t high = 0;
    int32_t status = gif_fetch_byte(ctx, &low);
    if (status != GIFD_OK) return status;
    status = gif_fetch_byte(ctx, &high);
    if (status != GIFD_OK) return status;
    *dest = static_cast<uint16_t>(low | (high << 8));
    return GIFD_OK;
}

} // namespace gif_dec
