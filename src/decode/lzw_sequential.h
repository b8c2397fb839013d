// The LZW decoder's string path: a frame (interlaced or not: its output is in stream order
// either way) decodes by copying each code's string from where it already lies in the output
// (see lzw_strings.h). gif_lzw_begin and gif_lzw_decode (lzw_decoder.h) call these when the
// decoder has a string table, which image_data.cpp gives every frame with at least as many
// pixels as roots.
#ifndef GIFDEC_SRC_DECODE_LZW_SEQUENTIAL_H
#define GIFDEC_SRC_DECODE_LZW_SEQUENTIAL_H

#include <stdint.h>

#include "decode/lzw_decoder.h"

namespace gif_dec {

// Sets the string state, the roots marked as not met yet; min_code_size, clear_code, the table
// (just restarted) and `full` are set (an output full from the start needs no roots: its codes
// are only checked).
void gif_lzw_strings_begin(gif_lzw_decoder *decoder);

// gif_lzw_decode for a decoder with a string table and sequential output.
[[nodiscard]] gif_lzw_result gif_lzw_decode_strings(gif_lzw_decoder *decoder, const uint8_t *bytes,
                                                    int32_t length);

} // namespace gif_dec

#endif
