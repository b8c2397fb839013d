// Restore to background: fills the rectangle of the frame the context describes with the
// stream's background colour, or with the default colour where the stream gives none usable.
#include <string.h>

#include "decode/picture_rect.h"
#include "pixels/pixel_layout.h"
#include "setup/stream_state.h"

namespace {

// A run of the fill pixel, copied into the picture a piece at a time. Its length is a multiple
// of both pixel sizes, so every piece starts on a pixel. (Built apart rather than copied from
// the picture's first filled row: the picture may be memory that is slow to read.)
constexpr size_t kPatternBytes = 192;
static_assert(kPatternBytes % 2 == 0 && kPatternBytes % 3 == 0, "pieces start on a pixel");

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
    uint8_t pattern[kPatternBytes];
    for (size_t at = 0; at < kPatternBytes; at += static_cast<size_t>(bytes)) {
        memcpy(pattern + at, pixel, static_cast<size_t>(bytes));
    }
    const gif_picture_rect rect = gif_map_frame_rect(ctx, ctx->state->scale_factor);
    const size_t row_bytes = static_cast<size_t>(rect.width) * static_cast<size_t>(bytes);
    for (int32_t row = 0; row < rect.height; ++row) {
        uint8_t *out =
            picture + gif_picture_offset(ctx->scaled_width, rect.left, rect.top + row, bytes);
        // Whole pieces are copies of a fixed size, which compile to a few wide moves.
        size_t left = row_bytes;
        for (; left >= kPatternBytes; left -= kPatternBytes, out += kPatternBytes) {
            memcpy(out, pattern, kPatternBytes);
        }
        memcpy(out, pattern, left);
    }
}
