// The string table of the sequential LZW decoder.
//
// A frame is decoded straight into its index buffer in stream order, so the string of every
// table entry already lies in the output: entry = the previous code's string (where it was
// written) extended by the one byte written right after it. Decoding a code is then one forward
// copy of `length` bytes from `start`, and adding an entry one or two stores, with no walk
// through a prefix chain and no reversal on a stack.
//
// Layout per target (GIF_STRING_STARTS_ONLY, target_forms.h): on the 32-bit target only each
// entry's start, the length following from the next entry's (4 bytes a slot, one store an
// entry, the table's 16 KiB in reach of the cache); elsewhere start and length in tables of
// their own (10 bytes a slot with 64-bit pointers), which measures as fast there.
//
// In the two tables a code whose string is not set (the clear and end codes, roots not met yet)
// has the length GIF_STRING_UNSET, 0, so that one test of length - 1 against the room left
// sends off both an unset string and one that does not fit.
#ifndef GIFDEC_SRC_DECODE_LZW_STRINGS_H
#define GIFDEC_SRC_DECODE_LZW_STRINGS_H

#include <stdint.h>
#include <string.h>

#include "target_forms.h"

namespace gif_dec {

// One slot per code, plus one that a full table writes its (never read) new entry into, so
// that adding an entry needs no test for a full table.
enum { GIF_STRING_SLOTS = 4097 };

#if GIF_STRING_STARTS_ONLY
// Starts only: entry k's string runs from start[k] up to and including start[k + 1], where the
// string of the entry after it begins (the string decoded after entry k's previous string), so
// its length is start[k + 1] - start[k] + 1 and adding an entry is one store. Roots have no
// slots (a root's string is its code); the slots of the clear and end codes hold values whose
// length reads as 0, so that the common path's room test sends them off. Addresses are held as
// integers: those two values need not point anywhere.

struct gif_lzw_strings {
    uintptr_t start[GIF_STRING_SLOTS + 1]; // the last one ends the spare slot's string
    // The rest of the room the stream record plans for the table (the layout of start and
    // length side by side, 8 bytes a slot), so that the record keeps its size.
    uint8_t unused[8 * GIF_STRING_SLOTS - sizeof(uintptr_t) * (GIF_STRING_SLOTS + 1)];
};

#else
enum : uint32_t { GIF_STRING_UNSET = 0 };

struct gif_lzw_strings {
    const uint8_t *start[GIF_STRING_SLOTS]; // in the index buffer, or in a table of root bytes
    uint16_t length[GIF_STRING_SLOTS];      // 1 to 4096, or GIF_STRING_UNSET
};

// Codes taken as words, so that a loop holding them in words indexes with no widening.
inline const uint8_t *gif_string_start(const gif_lzw_strings *s, size_t code) {
    return s->start[code];
}
inline uint32_t gif_string_length(const gif_lzw_strings *s, size_t code) { return s->length[code]; }
inline void gif_set_string(gif_lzw_strings *s, size_t code, const uint8_t *start, uint32_t length) {
    s->start[code] = start;
    s->length[code] = static_cast<uint16_t>(length);
}
inline void gif_clear_string_lengths(gif_lzw_strings *s, uint32_t count) {
    memset(s->length, 0, sizeof s->length[0] * count);
}
#endif

} // namespace gif_dec

#endif
