// Restore to background: a frame's rectangle filled with the stream's background colour.
#ifndef GIFDEC_SRC_DECODE_BACKGROUND_H
#define GIFDEC_SRC_DECODE_BACKGROUND_H

#include <stdint.h>

#include "decode/picture_rect.h"
#include "gif_dec.h"
#include "record/stream_state.h"

namespace gif_dec {

// What a restore takes besides the rectangle: the stream's own values for GIF_decode's
// restore, the context's for the host's.
struct gif_background_choice {
    int32_t transparent_flag; // nonzero: the default colour
    int32_t gct_flag;         // 0: the default colour
    int32_t background_index; // the global table's entry to fill with
    int32_t row_pixels;       // the picture's row length in pixels
};

// Fills `frame` (logical-screen pixels), mapped by the stream's factor and clipped to the
// picture as the library knows it, with the background entry of the global table (or the
// default colour: for a frame with a transparent colour, without a global table in `choice` or
// in the stream, or for an index past the table the library read), in output format `format`;
// in GIF_OUT_ARGB8888 with 0 (transparent) whatever the stream's background. Rows are
// `choice->row_pixels` apart, clipped to 0 .. the picture's own width (0: nothing is written).
// Every bound is the record's own copy.
void gif_restore_background(const gif_stream_state *st, const gif_screen_rect *frame,
                            const gif_background_choice *choice, int32_t format, uint8_t *picture);

// The restore of the frame the context describes (frame_left/top/width/height), with the
// context's transparent_flag, gct_flag, background_index, scaled_width and output_format, each
// bounded as gif_restore_background bounds it: GIF_dispose_background's fill, and GIF_decode's
// for a previous frame whose disposal_method the context holds as 2.
void gif_restore_context_frame(const GIF_decoder_context *ctx, const gif_stream_state *st,
                               uint8_t *picture);

} // namespace gif_dec

#endif
