// Data sub-blocks: the framing shared by extensions and image data.
#include "reader/sub_blocks.h"

#include "reader/pull_input.h"

namespace gif_dec {

int32_t gif_read_sub_block(GIF_decoder_context *ctx, uint8_t *dest, const uint8_t **bytes,
                           int32_t *length) {
    int32_t counted = 0;
    const uint8_t *whole = gif_take_counted_in_place(ctx, &counted);
    if (whole != NULL) {
        *bytes = counted > 0 ? whole : dest;
        *length = counted;
        return GIFD_OK;
    }
    *bytes = dest;
    *length = 0;
    uint8_t n = 0;
    int32_t status = gif_fetch_byte(ctx, &n);
    if (status != GIFD_OK) return status;
    const uint8_t *in_place = gif_take_in_place(ctx, n);
    if (in_place != NULL) {
        *bytes = in_place;
        *length = n;
        return GIFD_OK;
    }
    return gif_fetch_bytes_counted(ctx, dest, n, length);
}

// Every round takes at least the length byte, so the loop ends with the input at the latest.
int32_t gif_skip_sub_blocks(GIF_decoder_context *ctx) {
    for (;;) {
        uint8_t n = 0;
        int32_t status = gif_fetch_byte(ctx, &n);
        if (status != GIFD_OK) return status;
        if (n == 0) return GIFD_OK;
        status = gif_skip_bytes(ctx, n);
        if (status != GIFD_OK) return status;
    }
}

} // namespace gif_dec
