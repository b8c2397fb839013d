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
#include "record/stream_state.h"

namespace gif_dec {

// Fills block 0's palette for the frame the record has latched and returns it: 256 entries of
// [B, G, R]. The table is the frame's local one when `use_local` is set and the frame has one
// bound, else the global one; its size is the record's own copy. Entries beyond the chosen
// table, or all of them when there is none, are black (0, 0, 0). A palette that already holds
// those entries is left as it is, and so is its encoded form.
const uint8_t *gif_load_frame_palette(gif_stream_state *st, bool use_local);

// Block 0's palette encoded in output format `format` (0..9, as gif_encode_palette encodes it)
// into block 0's pixel palette, which is returned; encoded again only when the palette or the
// format changed since it last was.
const uint8_t *gif_frame_pixel_palette(gif_stream_state *st, int32_t format);

// The layout of an encoded palette (GIF_PIXEL_ENTRY_BYTES, GIF_SHIFTED_ENTRIES_OFFSET,
// GIF_PIXEL_PALETTE_BYTES) is block 0's (record/stream_state.h).

// Encodes the 256 [B, G, R] entries of `palette` in output format `format` (0..9) into `out`
// (GIF_PIXEL_PALETTE_BYTES bytes): entry i holds, from byte 4 x i on, the pixel's bytes as
// they are stored in the picture, then zeros; the shifted entries follow for a 3-byte format
// where there are any. A format outside 0..9 leaves `out` as it was.
void gif_encode_palette(int32_t format, const uint8_t *palette, uint8_t *out);

} // namespace gif_dec

#endif
