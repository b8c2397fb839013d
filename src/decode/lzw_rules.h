// The rules of a GIF LZW code stream, written once for both ways of decoding it: the stack
// decoder (lzw_decoder.cpp) and the string decoder (lzw_sequential.cpp) take every restart,
// width change, clear, end and first-code test from here.
//
// Codes are packed least significant bit first; the clear code (1 << min_code_size) and the end
// code (clear + 1) sit above the roots; widths grow from min_code_size + 1 to 12 bits; the table
// holds at most 4096 entries, and once it is full codes stay 12 bits wide against the full
// table until the next clear code.
#ifndef GIFDEC_SRC_DECODE_LZW_RULES_H
#define GIFDEC_SRC_DECODE_LZW_RULES_H

#include <stdint.h>

namespace gif_dec {

enum : uint32_t {
    GIF_LZW_MAX_WIDTH = 12,   // bits of the widest code
    GIF_LZW_FULL_TABLE = 4096 // the table's next slot once it is full
};

// The code table's size and the width of the next code.
struct gif_lzw_table {
    uint32_t next;  // the slot the next entry goes to: clear + 2 up to GIF_LZW_FULL_TABLE
    uint32_t width; // bits of the next code: min_code_size + 1 up to GIF_LZW_MAX_WIDTH
    uint32_t mask;  // (1 << width) - 1
};

inline uint32_t gif_lzw_clear_code(uint32_t min_code_size) { return 1u << min_code_size; }

inline uint32_t gif_lzw_end_code(uint32_t clear) { return clear + 1; }

inline bool gif_lzw_is_clear(uint32_t code, uint32_t clear) { return code == clear; }

inline bool gif_lzw_is_end(uint32_t code, uint32_t clear) {
    return code == gif_lzw_end_code(clear);
}

// At the start and at every clear code: only the roots and the two codes above them, codes one
// bit wider than the minimum code size, and the next code is a first code.
inline void gif_lzw_restart(gif_lzw_table &t, uint32_t min_code_size) {
    t.next = gif_lzw_clear_code(min_code_size) + 2;
    t.width = min_code_size + 1;
    t.mask = (1u << t.width) - 1;
}

// A first code (at the start or after a clear code) must be a root, and adds no entry. Here
// `code` is neither the clear nor the end code.
inline bool gif_lzw_first_code_valid(uint32_t code, uint32_t clear) { return code < clear; }

// Any later code must be in the table or the one being made (next: the previous string and its
// own first pixel). Here `code` is neither the clear nor the end code.
inline bool gif_lzw_code_valid(uint32_t code, const gif_lzw_table &t) { return code <= t.next; }

// The next code is one bit wider.
inline void gif_lzw_widen(gif_lzw_table &t) {
    ++t.width;
    t.mask = 2 * t.mask + 1;
}

// Counts the entry a later code adds, and widens the codes when next has just reached
// 1 << width: the code read after the entry that fills the last slot of a width is one bit
// wider. A full table adds nothing more: next stays GIF_LZW_FULL_TABLE (a decoder with a spare
// slot writes the entry there, where it is never read) and codes stay 12 bits wide.
inline void gif_lzw_count_entry(gif_lzw_table &t) {
    if (++t.next > t.mask) {
        if (t.width < GIF_LZW_MAX_WIDTH) {
            gif_lzw_widen(t);
        } else {
            t.next = GIF_LZW_FULL_TABLE;
        }
    }
}

} // namespace gif_dec

#endif
