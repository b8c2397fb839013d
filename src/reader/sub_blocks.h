// Data sub-block framing: a length byte (1..255) followed by that many bytes, ended by a
// length byte of 0 (the block terminator).
#ifndef GIFDEC_SRC_READER_SUB_BLOCKS_H
#define GIFDEC_SRC_READER_SUB_BLOCKS_H

#include "gif_dec.h"

namespace gif_dec {

// Bytes of the buffer one sub-block is read into: the longest sub-block (255) and a spare byte.
enum { GIF_SUB_BLOCK_BUFFER_BYTES = 256 };

// Reads the next sub-block: its length byte, then its bytes. A sub-block lying wholly in the
// pull buffer is not copied: *bytes points at it there (read it before the next fetch, which
// may reuse that buffer); otherwise its bytes are copied into dest (which holds at least 255
// bytes) and *bytes is dest. *length is the number of bytes at *bytes: the sub-block's length
// (0 is the terminator) or, when the input ends or fails inside the sub-block, the bytes that
// arrived before it did (0 when not even the length byte came).
// Returns 0, a callback status, or GIFD_ERR_TRUNCATED.
[[nodiscard]] int32_t gif_read_sub_block(GIF_decoder_context *ctx, uint8_t *dest,
                                         const uint8_t **bytes, int32_t *length);

// Skips sub-blocks up to and including the terminator.
[[nodiscard]] int32_t gif_skip_sub_blocks(GIF_decoder_context *ctx);

} // namespace gif_dec

#endif
