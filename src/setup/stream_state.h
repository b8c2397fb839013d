// The library's private stream record. It lives in memory block 0, which the host allocates
// with the size and alignment of this struct; the host never looks inside.
#ifndef GIFDEC_SRC_SETUP_STREAM_STATE_H
#define GIFDEC_SRC_SETUP_STREAM_STATE_H

#include "decode/lzw_strings.h"
#include "gif_dec.h"

// Entries of the composition palette: a frame's colours are copied into a full 256-entry
// table (unused entries black) so that no index byte can reach past the frame's own table.
enum { GIF_PALETTE_ENTRIES = 256 };

struct gif_stream_state {
    gif_file_header file_header;
    gif_screen_header screen;
    gif_block_header block;
    uint8_t *index_buffer;
    uint8_t *block_buffer;
    uint16_t *prefix_table;
    uint8_t *suffix_table;
    uint8_t *pixel_stack;
    uint8_t *interlace_base;
    uint8_t *global_color_table;
    uint8_t *local_color_table;
    const uint8_t *input_data;
    int32_t scale_factor;
    int32_t input_size;
    int32_t input_pos;
    int32_t *accumulators;

    // Working tables of the library's own (block 0's size is the library's choice).
    uint8_t palette[GIF_PALETTE_ENTRIES * 3]; // [B, G, R] entries, like the stream tables
    // The frame's palette already in the output format: each entry the pixel's bytes as they go
    // into the picture (2 or 3), padded to 4 so that an entry is one fixed-size load.
    uint8_t pixel_palette[GIF_PALETTE_ENTRIES * 4];
    gif_lzw_strings lzw_strings; // where each code's string lies while a frame is decoded
};

// Block 0 stays small enough for a small device: the speed tables may take it up to 64 KiB.
static_assert(sizeof(gif_stream_state) <= 64 * 1024, "the stream state outgrew 64 KiB");

#endif
