// Data sub-block framing: a length byte (1..255) followed by that many bytes, ended by a
// length byte of 0 (the block terminator).
#ifndef GIFDEC_SRC_READER_SUB_BLOCKS_H
#define GIFDEC_SRC_READER_SUB_BLOCKS_H

#include "gif_dec.h"

// Reads the next sub-block: its length byte into *length and, when the length is not 0, its
// bytes into dest (which holds at least 255 bytes). *length 0 is the terminator.
// Returns 0, a callback status, or GIFD_ERR_TRUNCATED.
int32_t gif_read_sub_block(GIF_decoder_context *ctx, uint8_t *dest, int32_t *length);

// Skips sub-blocks up to and including the terminator.
int32_t gif_skip_sub_blocks(GIF_decoder_context *ctx);

#endif
