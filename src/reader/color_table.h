// Colour tables as the stream holds them: 2^(size field + 1) entries of three components. In
// memory each entry is held blue, green, red (the reverse of the stream's order).
#ifndef GIFDEC_SRC_READER_COLOR_TABLE_H
#define GIFDEC_SRC_READER_COLOR_TABLE_H

#include <stdint.h>

namespace gif_dec {

enum { GIF_COLOR_COMPONENTS = 3 };

// Entries of a table with the given size field (only its low three bits count): 2 to 256.
inline int32_t gif_color_table_entries(uint8_t size_field) { return 2 << (size_field & 0x07); }

// Bytes of such a table: 6 to 768.
inline int32_t gif_color_table_bytes(uint8_t size_field) {
    return GIF_COLOR_COMPONENTS * gif_color_table_entries(size_field);
}

} // namespace gif_dec

#endif
