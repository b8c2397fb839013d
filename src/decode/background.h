// Restore to background: a frame's rectangle filled with the stream's background colour.
#ifndef GIFDEC_SRC_DECODE_BACKGROUND_H
#define GIFDEC_SRC_DECODE_BACKGROUND_H

#include <stdint.h>

#include "decode/picture_rect.h"
#include "setup/stream_state.h"

// Fills `frame` (logical-screen pixels), mapped by the stream's factor and clipped to the
// picture as the library knows it, with the background entry of the global table (or the
// default colour: for a frame with a transparent colour, without a global table, or for an
// index past the table), in output format `format`; in GIF_OUT_ARGB8888 with 0 (transparent)
// whatever the stream's background. Bounded by the record's own copies alone.
void gif_restore_background(const gif_stream_state *st, const gif_screen_rect *frame,
                            int32_t transparent_flag, int32_t format, uint8_t *picture);

#endif
