// The colour table a frame is composed through.
//
// Index bytes may point past the end of the frame's own table (a short table, a stray index, or
// a frame with no table at all), and the row writers take no table length. So every frame is
// composed through a full 256-entry copy in the stream state: the frame's table (local if it
// has one, else global) followed by black entries.
#ifndef GIFDEC_SRC_DECODE_PALETTE_H
#define GIFDEC_SRC_DECODE_PALETTE_H

#include <stdint.h>

#include "gif_dec.h"

// Fills the state's palette for the frame the context describes and returns it: 256 entries
// of [B, G, R]. Entries beyond the chosen table, or all of them when the frame has neither a
// local nor a global table, are black (0, 0, 0).
const uint8_t *gif_load_frame_palette(GIF_decoder_context *ctx);

#endif
