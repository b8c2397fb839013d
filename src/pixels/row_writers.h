// The accumulator row writers of every output format, the library's own table: the exported
// one (gif_arrayFPOutputformat) keeps its eight entries, and the 32-bit formats have no
// exported writer.
#ifndef GIFDEC_SRC_PIXELS_ROW_WRITERS_H
#define GIFDEC_SRC_PIXELS_ROW_WRITERS_H

#include "gif_dec.h"
#include "pixels/pixel_layout.h"

namespace gif_dec {

// Indexed by output format code (0..9). Entries 0..7 are the exported writers. Entries 8 and 9
// write every pixel opaque (alpha 0xFF), so GIF_OUT_ARGB8888 uses its entry only for rows whose
// squares are wholly decoded and opaque.
extern const GIF_convert_fn gif_convert_rows[GIF_FORMAT_COUNT];

} // namespace gif_dec

#endif
