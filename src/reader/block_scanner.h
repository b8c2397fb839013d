// The block scanner's internal entry: what the exported read_gif_block_header does, and what
// the stream itself keeps of the loop extensions it passes.
#ifndef GIFDEC_SRC_READER_BLOCK_SCANNER_H
#define GIFDEC_SRC_READER_BLOCK_SCANNER_H

#include <stdint.h>

#include "gif_dec.h"
#include "record/stream_state.h" // gif_loop_seen

namespace gif_dec {

// Up to and including the next image descriptor or the trailer, as read_gif_block_header;
// `loop` may be null.
[[nodiscard]] int32_t gif_scan_blocks(GIF_decoder_context *ctx, gif_block_header *block,
                                      gif_loop_seen *loop);

} // namespace gif_dec

#endif
