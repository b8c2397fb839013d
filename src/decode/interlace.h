// Interlaced row placement: the four passes of an interlaced frame (every 8th row from row 0,
// every 8th from row 4, every 4th from row 2, every 2nd from row 1) put back into display
// order. GIF_send_data (public header) does the placing; these are its two tables.
#ifndef GIFDEC_SRC_DECODE_INTERLACE_H
#define GIFDEC_SRC_DECODE_INTERLACE_H

#include <stdint.h>

#include "gif_dec.h"

enum {
    GIF_INTERLACE_PASSES = 4,    // passes of the format; pass 4 means every pass is done
    GIF_INTERLACE_TABLE_SIZE = 8 // entries of each table (4 to 7 are zero)
};

// Indexed by pass: rows skipped after each row of the pass (the row step less one).
extern const uint8_t interlace_row_skip[GIF_INTERLACE_TABLE_SIZE];
// Indexed by pass: the first row of the pass.
extern const uint8_t interlace_first_row[GIF_INTERLACE_TABLE_SIZE];

#endif
