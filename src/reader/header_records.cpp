// The fixed-size records at the head of a stream: the file header, the logical screen
// descriptor and colour tables.
#include <string.h>

#include "gif_dec.h"
#include "reader/color_table.h"
#include "reader/pull_input.h"
#include "reader/stream_readers.h"

namespace gif_dec {

int32_t gif_read_file_header(GIF_decoder_context *ctx, gif_file_header *header) {
    memset(header, 0, sizeof(*header));
    int32_t status = gif_fetch_bytes(ctx, header->signature, 3);
    if (status != GIFD_OK) return status;
    return gif_fetch_bytes(ctx, header->version, 3);
}

namespace {

// Reads a 16-bit screen dimension; only 1 to 32767 is a size (above reads as negative).
int32_t read_dimension(GIF_decoder_context *ctx, int16_t *dest, int32_t refusal) {
    uint16_t value = 0;
    int32_t status = gif_fetch_u16(ctx, &value);
    if (status != GIFD_OK) return status;
    *dest = static_cast<int16_t>(value);
    return *dest <= 0 ? refusal : GIFD_OK;
}

} // namespace

int32_t gif_read_screen_header(GIF_decoder_context *ctx, gif_screen_header *screen) {
    memset(screen, 0, sizeof(*screen));
    int32_t status = read_dimension(ctx, &screen->width, GIFD_ERR_WIDTH);
    if (status != GIFD_OK) return status;
    status = read_dimension(ctx, &screen->height, GIFD_ERR_HEIGHT);
    if (status != GIFD_OK) return status;
    uint8_t packed = 0;
    status = gif_fetch_byte(ctx, &packed);
    if (status != GIFD_OK) return status;
    // The flags stay in their bit positions (8 and 128), as the host sees them published.
    screen->gct_size = packed & 0x07;
    screen->sort_flag = packed & 0x08;
    screen->color_resolution = (packed >> 4) & 0x07;
    screen->gct_flag = packed & 0x80;
    status = gif_fetch_byte(ctx, &screen->background_index);
    if (status != GIFD_OK) return status;
    return gif_fetch_byte(ctx, &screen->aspect_ratio);
}

// Entries are held [B, G, R]: the stream's first component (red) lands in the third byte.
int32_t gif_read_rgb(GIF_decoder_context *ctx, uint8_t *entry, int32_t components) {
    bool valid = components >= 0 && components <= GIF_COLOR_COMPONENTS;
    int32_t count = valid ? components : GIF_COLOR_COMPONENTS;
    for (int32_t k = 0; k < count; ++k) {
        int32_t status = gif_fetch_byte(ctx, &entry[2 - k]);
        if (status != GIFD_OK) return status;
    }
    return valid ? GIFD_OK : GIFD_ERR_COLOR_COMPONENTS;
}

int32_t gif_read_color_table(GIF_decoder_context *ctx, uint8_t *table, int32_t entries,
                             int32_t components) {
    for (int32_t i = 0; i < entries; ++i) {
        int32_t status =
            gif_read_rgb(ctx, table + static_cast<size_t>(i) * GIF_COLOR_COMPONENTS, components);
        if (status != GIFD_OK) return status;
    }
    return GIFD_OK;
}

} // namespace gif_dec
