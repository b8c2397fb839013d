// The 256-entry palette a frame is composed through (see palette.h).
#include "decode/palette.h"

#include <string.h>

#include "setup/stream_state.h"

namespace {

// Entries of a table with the given size field (0..7): 2 to 256.
int32_t table_entries(uint8_t size_field) { return 2 << (size_field & 7); }

} // namespace

const uint8_t *gif_load_frame_palette(GIF_decoder_context *ctx) {
    gif_stream_state *state = ctx->state;
    const uint8_t *table = nullptr;
    int32_t entries = 0;
    if (ctx->lct_flag && state->local_color_table) {
        table = state->local_color_table;
        entries = table_entries(ctx->lct_size);
    } else if (state->screen.gct_flag && state->global_color_table) {
        table = state->global_color_table;
        entries = table_entries(state->screen.gct_size);
    }
    const size_t table_bytes = static_cast<size_t>(entries) * 3;
    if (table_bytes > 0) {
        memcpy(state->palette, table, table_bytes);
    }
    memset(state->palette + table_bytes, 0, sizeof state->palette - table_bytes);
    return state->palette;
}
