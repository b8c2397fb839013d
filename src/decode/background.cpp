// Restore to background: fills the rectangle of the frame the context describes with the
// stream's background colour, or with the default colour where the stream gives none usable.
#include "decode/picture_rect.h"
#include "pixels/pixel_layout.h"
#include "setup/stream_state.h"

namespace {

// Red 236, green 233, blue 216.
const uint8_t kDefaultBackground[3] = {216, 233, 236}; // [B, G, R] like a table entry

// The [B, G, R] entry to fill with. A frame with a transparent colour is restored to the
// default colour: its transparent pixels showed whatever lay below, not the background entry.
// An index past the global table's 2^(gct_size + 1) entries would read past the table.
const uint8_t *background_entry(const GIF_decoder_context *ctx) {
    const uint8_t *table = ctx->state->global_color_table;
    if (ctx->transparent_flag != 0 || ctx->gct_flag == 0 || table == nullptr) {
        return kDefaultBackground;
    }
    const int32_t size_code = ctx->gct_size < 7 ? ctx->gct_size : 7;
    const int32_t entries = 2 << size_code;
    if (ctx->background_index >= entries) {
        return kDefaultBackground;
    }
    return table + 3 * ctx->background_index;
}

} // namespace

extern "C" void GIF_dispose_background(const GIF_decoder_context *ctx, uint8_t *picture) {
    if (ctx == nullptr || ctx->state == nullptr || picture == nullptr) {
        return;
    }
    const uint8_t *entry = background_entry(ctx);
    uint8_t pixel[GIF_MAX_BYTES_PER_PIXEL];
    const int32_t bytes = gif_encode_pixel(ctx->output_format, entry[2], entry[1], entry[0], pixel);
    if (bytes == 0) {
        return; // no such output format
    }
    const gif_picture_rect rect = gif_map_frame_rect(ctx, ctx->state->scale_factor);
    for (int32_t row = 0; row < rect.height; ++row) {
        uint8_t *out =
            picture + gif_picture_offset(ctx->scaled_width, rect.left, rect.top + row, bytes);
        for (int32_t column = 0; column < rect.width; ++column) {
            for (int32_t k = 0; k < bytes; ++k) {
                *out++ = pixel[k];
            }
        }
    }
}
