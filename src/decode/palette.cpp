// The 256-entry palette a frame is composed through (see palette.h).
#include "decode/palette.h"

#include <string.h>

#include "pixels/pixel_layout.h"
#include "reader/color_table.h"
#include "record/stream_state.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// One entry: the pixel's bytes from the entry's first on, then zeros up to 4 bytes; a 4-byte
// pixel is its word in the machine's order. Where pixels are packed first byte lowest
// (gif_pixel_groups, a little-endian machine) a 2- or 3-byte pixel's value is that already,
// and the entry is one word store.
template <int32_t Format>
void encode_entries(const uint8_t *palette, uint8_t *out) {
    for (int32_t i = 0; i < GIF_PALETTE_ENTRIES; ++i, palette += 3, out += GIF_PIXEL_ENTRY_BYTES) {
        const uint32_t value = gif_pixel_value<Format>(palette[2], palette[1], palette[0]);
        if constexpr (gif_format_bytes<Format> == 4 || gif_pixel_groups) {
            memcpy(out, &value, sizeof value);
            if constexpr (gif_format_bytes<Format> == 3 && GIF_SHIFTED_PALETTE) {
                const uint32_t shifted = value << 8;
                memcpy(out + GIF_SHIFTED_ENTRIES_OFFSET, &shifted, sizeof shifted);
            }
        } else {
            uint8_t entry[GIF_PIXEL_ENTRY_BYTES] = {0, 0, 0, 0};
            gif_store_pixel_value<gif_format_bytes<Format>>(entry, value);
            memcpy(out, entry, sizeof entry);
        }
    }
}

} // namespace

const uint8_t *gif_load_frame_palette(gif_stream_state *st, bool use_local) {
    const gif_stream_bounds *own = &st->own;
    gif_stream_tables *tables = st->tables;
    const uint8_t *table = nullptr;
    int32_t entries = 0;
    if (use_local && own->shown.lct_flag && st->local_color_table) {
        table = st->local_color_table;
        entries = gif_color_table_entries(own->shown.lct_size);
    } else if (own->gct_flag && st->global_color_table) {
        table = st->global_color_table;
        entries = gif_color_table_entries(own->gct_size);
    }
    uint8_t *palette = tables->palette;
    const size_t table_bytes = static_cast<size_t>(entries) * GIF_COLOR_COMPONENTS;
    // The entries past the table were cleared when the palette took this many entries.
    if (entries == tables->palette_entries &&
        (table_bytes == 0 || memcmp(palette, table, table_bytes) == 0)) {
        return palette;
    }
    if (table_bytes > 0) {
        memcpy(palette, table, table_bytes);
    }
    memset(palette + table_bytes, 0, sizeof tables->palette - table_bytes);
    tables->palette_entries = entries;
    tables->pixel_palette_format = GIF_PALETTE_UNSET;
    return palette;
}

const uint8_t *gif_frame_pixel_palette(gif_stream_state *st, int32_t format) {
    gif_stream_tables *tables = st->tables;
    if (tables->pixel_palette_format != format) {
        gif_encode_palette(format, tables->palette, tables->pixel_palette);
        tables->pixel_palette_format = gif_format_is_valid(format) ? format : GIF_PALETTE_UNSET;
    }
    return tables->pixel_palette;
}

void gif_encode_palette(int32_t format, const uint8_t *palette, uint8_t *out) {
    typedef void (*encode_fn)(const uint8_t *palette, uint8_t *out);
    static const encode_fn kEncoders[GIF_FORMAT_COUNT] = {
        encode_entries<GIF_OUT_RGB888>,   encode_entries<GIF_OUT_RGB565>,
        encode_entries<GIF_OUT_RGB555>,   encode_entries<GIF_OUT_RGB666>,
        encode_entries<GIF_OUT_BGR888>,   encode_entries<GIF_OUT_BGR565>,
        encode_entries<GIF_OUT_BGR555>,   encode_entries<GIF_OUT_BGR666>,
        encode_entries<GIF_OUT_XRGB8888>, encode_entries<GIF_OUT_ARGB8888>,
    };
    if (gif_format_is_valid(format)) {
        kEncoders[format](palette, out);
    }
}

} // namespace gif_dec
