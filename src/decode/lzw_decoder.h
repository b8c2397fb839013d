// The GIF variable-length LZW code-stream decoder.
//
// It turns the bytes of a frame's data sub-blocks into colour indices. It knows nothing of the
// pull buffer, the sub-block framing or the host's callback: the caller hands it the bytes of
// each sub-block in stream order (gif_lzw_decode once per sub-block), and it keeps the bit
// buffer between calls, so a code may begin in one sub-block and end in the next.
//
// The code stream's rules (codes, widths, clear, end, first code) are those of lzw_rules.h.
//
// Output: the pixels in stream order into the buffer it is handed (one bounds check per string,
// surplus pixels dropped); it knows no frame, picture or interlacing. With a string table
// (lzw_strings.h) each code's string is copied from where it was written before; without one,
// strings are expanded through prefix_table on pixel_stack. Both give the same pixels and
// results for any input.
#ifndef GIFDEC_SRC_DECODE_LZW_DECODER_H
#define GIFDEC_SRC_DECODE_LZW_DECODER_H

#include <stdint.h>

#include "decode/lzw_rules.h"
#include "decode/lzw_strings.h"

namespace gif_dec {

enum {
    GIF_LZW_MIN_CODE_SIZE = 2,  // the smallest minimum code size accepted
    GIF_LZW_MAX_CODE_SIZE = 11, // the largest: its codes start 12 bits wide
    GIF_LZW_MAX_CODES = 4096,   // entries of prefix_table and suffix_table
    GIF_LZW_STACK_BYTES = 4097  // bytes of pixel_stack
};
static_assert(uint32_t{GIF_LZW_FULL_TABLE} == uint32_t{GIF_LZW_MAX_CODES},
              "a full table fills prefix_table");

// Results of gif_lzw_begin and gif_lzw_decode: a type of their own, so that none is taken for a
// public status; gif_lzw_status gives the status each one reports.
enum class gif_lzw_result : uint8_t {
    more,         // every byte consumed: the code stream goes on in the next sub-block
    end_code,     // the end code was read; the bytes after it were not looked at
    bad_code,     // a code above next_code, or a first code that is not a root
    bad_code_size // gif_lzw_begin: a minimum code size outside 2..11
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

    uint32_t min_code_size;
    uint32_t clear_code;
    gif_lzw_table table;
    uint32_t old_code;   // the stack decoder's previous code; GIF_LZW_MAX_CODES when there is none
    uint32_t bit_buffer; // stream bits not taken yet, least significant first
    uint32_t bit_count;  // how many: below 32
    uint8_t first_pixel; // the stack decoder's first pixel of the string decoded last

    // The string table's decoding state.
    int32_t last_length;   // of the previous code's string, which ends at the output position
    uint8_t first_pending; // no previous code yet (at the start or after a clear)
    uint8_t long_strings;  // the wide loop's: the last bytes gave long strings (target_forms.h)
    // The output takes no more pixels (index buffer full, or no pixels at all): the rest of the
    // codes is only checked. Both paths set and use it.
    uint8_t full;
};

// Starts a code stream. The three tables and `out` must be set; nothing is written into them.
// Returns more, or bad_code_size for a minimum code size outside 2..11 (nothing is touched
// then).
[[nodiscard]] gif_lzw_result gif_lzw_begin(gif_lzw_decoder *decoder, int32_t min_code_size);

// Decodes `length` bytes (0 or more) that continue the code stream. Returns more, end_code, or
// bad_code for a code above next_code or a first code (at the start or after a clear code) that
// is not a root; the strings before it have been emitted.
[[nodiscard]] gif_lzw_result gif_lzw_decode(gif_lzw_decoder *decoder, const uint8_t *bytes,
                                            int32_t length);

// The public status a result reports: GIFD_OK for more and end_code, GIFD_ERR_LZW_CODE and
// GIFD_ERR_CODE_SIZE for the two faults.
[[nodiscard]] int32_t gif_lzw_status(gif_lzw_result result);

} // namespace gif_dec

#endif
