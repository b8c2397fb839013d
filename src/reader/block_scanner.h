// The block scanner's internal entry: what the exported read_gif_block_header does, and what
// the stream itself keeps of the loop extensions it passes.
#ifndef GIFDEC_SRC_READER_BLOCK_SCANNER_H
#define GIFDEC_SRC_READER_BLOCK_SCANNER_H

#include <stdint.h>

#include "gif_dec.h"

namespace gif_dec {

// Set to 1 by the scanner when it stores a loop count (a NETSCAPE2.0 or ANIMEXTS1.0 extension
// whose first data sub-block is the loop sub-block), never cleared by it: a count of 0 stored
// means "forever", which the count alone cannot tell from "no such extension".
struct gif_loop_seen {
    uint8_t seen;
};

// Up to and including the next image descriptor or the trailer, as read_gif_block_header;
// `loop` may be null.
[[nodiscard]] int32_t gif_scan_blocks(GIF_decoder_context *ctx, gif_block_header *block,
                                      gif_loop_seen *loop);

} // namespace gif_dec

#endif
