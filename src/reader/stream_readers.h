// The library's own forms of the exported stream readers, for its calls to read through on a
// record they have already checked (and marked busy). The exported readers are these behind
// the checks of exported_readers.cpp.
#ifndef GIFDEC_SRC_READER_STREAM_READERS_H
#define GIFDEC_SRC_READER_STREAM_READERS_H

#include <stdint.h>

#include "gif_dec.h"

namespace gif_dec {

// Clears *header, then its six bytes.
[[nodiscard]] int32_t gif_read_file_header(GIF_decoder_context *ctx, gif_file_header *header);

// Clears *screen, then the 7-byte descriptor: GIFD_ERR_WIDTH / GIFD_ERR_HEIGHT for a size of
// 0 or above 32767, the rest not read.
[[nodiscard]] int32_t gif_read_screen_header(GIF_decoder_context *ctx, gif_screen_header *screen);

// One entry of `components` (0..3) bytes, stored from the entry's third byte down; any other
// count reads 3 and returns GIFD_ERR_COLOR_COMPONENTS.
[[nodiscard]] int32_t gif_read_rgb(GIF_decoder_context *ctx, uint8_t *entry, int32_t components);

// `entries` entries, 3 bytes apart, through gif_read_rgb; 0 or less reads nothing.
[[nodiscard]] int32_t gif_read_color_table(GIF_decoder_context *ctx, uint8_t *table,
                                           int32_t entries, int32_t components);

// The block scanner is gif_scan_blocks (reader/block_scanner.h).

} // namespace gif_dec

#endif
