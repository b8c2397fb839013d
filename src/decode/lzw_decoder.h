// The GIF variable-length LZW code-stream decoder.
//
// It turns the bytes of a frame's data sub-blocks into colour indices. It knows nothing of the
// pull buffer, the sub-block framing or the host's callback: the caller hands it the bytes of
// each sub-block in stream order (gif_lzw_decode once per sub-block), and it keeps the bit
// buffer between calls, so a code may begin in one sub-block and end in the next.
//
// Codes are packed least significant bit first; the clear code (1 << min_code_size) and the end
// code (clear + 1) sit above the roots; widths grow from min_code_size + 1 to 12 bits; the table
// holds at most 4096 entries, and once it is full codes stay 12 bits wide against the full
// table until the next clear code.
//
// Output: the pixels in stream order into the buffer it is handed (one bounds check per string,
// surplus pixels dropped); it knows no frame, picture or interlacing. With a string table
// (lzw_strings.h) each code's string is copied from where it was written before; without one,
// strings are expanded through prefix_table on pixel_stack. Both give the same pixels and
// results for any input.
#ifndef GIFDEC_SRC_DECODE_LZW_DECODER_H
#define GIFDEC_SRC_DECODE_LZW_DECODER_H

#include <stdint.h>

#include "decode/lzw_strings.h"
#include "gif_dec.h" // status codes

enum {
    GIF_LZW_MIN_CODE_SIZE = 2,  // the smallest minimum code size accepted
    GIF_LZW_MAX_CODE_SIZE = 11, // the largest: its codes start 12 bits wide
    GIF_LZW_MAX_CODES = 4096,   // entries of prefix_table and suffix_table
    GIF_LZW_STACK_BYTES = 4097  // bytes of pixel_stack
};

// Results of gif_lzw_decode besides GIFD_ERR_LZW_CODE.
enum {
    GIF_LZW_MORE = 0,    // every byte consumed: the code stream goes on in the next sub-block
    GIF_LZW_END_CODE = 1 // the end code was read; the bytes after it were not looked at
};

// Where decoded pixels go.
struct gif_lzw_output {
    uint8_t *pixels;  // the index buffer
    int32_t capacity; // pixels it holds: frame width x frame height (0 for an empty frame)
    int32_t written;  // pixels stored so far, never above capacity
};

// The decoder's working state for one frame's code stream.
struct gif_lzw_decoder {
    uint16_t *prefix_table; // 4096 entries: the code each entry's string extends
    uint8_t *suffix_table;  // 4096 entries: the last pixel of each entry's string
    uint8_t *pixel_stack;   // 4097 bytes: one string, last pixel at the bottom
    gif_lzw_output out;
    // Optional: set before gif_lzw_begin to decode by copying from the output (prefix_table,
    // suffix_table and pixel_stack are then not used).
    gif_lzw_strings *strings;

    int32_t min_code_size;
    int32_t clear_code;
    int32_t end_code;
    int32_t next_code; // the slot the next entry goes to; GIF_LZW_MAX_CODES when full
    int32_t code_width;
    int32_t code_mask;
    int32_t old_code; // the previous code; GIF_LZW_MAX_CODES when there is none
    uint32_t bit_buffer;
    int32_t bit_count;
    uint8_t first_pixel; // first pixel of the string decoded last

    // The string table's decoding state.
    int32_t last_length;   // of the previous code's string, which ends at the output position
    uint8_t first_pending; // no previous code yet (at the start or after a clear)
    uint8_t long_strings;  // the last bytes gave long strings (which way of copying suits)
    // The output takes no more pixels (index buffer full, last pass done, or no pixels at all):
    // the rest of the codes is only checked. Both paths set and use it.
    uint8_t full;
};

// Starts a code stream. The three tables and `out` must be set; nothing is written into them.
// Returns GIFD_OK, or GIFD_ERR_CODE_SIZE for a minimum code size outside 2..11 (nothing is
// touched then).
int32_t gif_lzw_begin(gif_lzw_decoder *decoder, int32_t min_code_size);

// Decodes `length` bytes (0 or more) that continue the code stream. Returns GIF_LZW_MORE,
// GIF_LZW_END_CODE, or GIFD_ERR_LZW_CODE for a code above next_code or a first code (at the
// start or after a clear code) that is not a root; the strings before it have been emitted.
int32_t gif_lzw_decode(gif_lzw_decoder *decoder, const uint8_t *bytes, int32_t length);

#endif
