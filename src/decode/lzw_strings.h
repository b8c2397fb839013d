// The string table of the sequential LZW decoder.
//
// A frame that is not interlaced is decoded straight into its index buffer in stream order, so
// the string of every table entry already lies in the output: entry = the previous code's
// string (where it was written) extended by the one byte written right after it. Decoding a
// code is then one forward copy of `length` bytes from `start`, and adding an entry is two
// stores, with no walk through a prefix chain and no reversal on a stack.
#ifndef GIFDEC_SRC_DECODE_LZW_STRINGS_H
#define GIFDEC_SRC_DECODE_LZW_STRINGS_H

#include <stdint.h>

// One slot per code, plus one that a full table writes its (never read) new entry into, so
// that adding an entry needs no test for a full table.
enum { GIF_STRING_SLOTS = 4097 };

struct gif_lzw_strings {
    const uint8_t *start[GIF_STRING_SLOTS]; // in the index buffer, or in a table of root bytes
    uint16_t length[GIF_STRING_SLOTS];      // 1 to 4096
};

#endif
