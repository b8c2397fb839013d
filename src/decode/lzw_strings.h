// The string table of the sequential LZW decoder.
//
// A frame is decoded straight into its index buffer in stream order, so the string of every
// table entry already lies in the output: entry = the previous code's string (where it was
// written) extended by the one byte written right after it. Decoding a code is then one forward
// copy of `length` bytes from `start`, and adding an entry is two stores, with no walk through a
// prefix chain and no reversal on a stack.
//
// Layout per target (GIF_STRING_SLOTS_PAIRED, target_forms.h): on the 32-bit target a code's
// start and length sit side by side, so one doubleword load finds both (8 bytes a slot); with
// 64-bit pointers that would take 16 bytes a slot, so elsewhere the lengths are a table of their
// own (10 bytes a slot with 64-bit pointers), which measures as fast there.
//
// A code whose string is not set (the clear and end codes, roots not met yet) has the length
// GIF_STRING_UNSET: with the paired slots' 32-bit lengths the largest one, so that subtracting it
// from the room left always borrows, and one borrow test sends off both an unset string and one
// that does not fit; with the 16-bit lengths, 0.
#ifndef GIFDEC_SRC_DECODE_LZW_STRINGS_H
#define GIFDEC_SRC_DECODE_LZW_STRINGS_H

#include <stdint.h>
#include <string.h>

#include "target_forms.h"

namespace gif_dec {

// One slot per code, plus one that a full table writes its (never read) new entry into, so
// that adding an entry needs no test for a full table.
enum { GIF_STRING_SLOTS = 4097 };

#if GIF_STRING_SLOTS_PAIRED
enum : uint32_t { GIF_STRING_UNSET = 0xFFFFFFFFu };

struct gif_lzw_string {
    const uint8_t *start; // in the index buffer, or in a table of root bytes
    uint32_t length;      // 1 to 4096, or GIF_STRING_UNSET
};

struct gif_lzw_strings {
    gif_lzw_string slot[GIF_STRING_SLOTS];
};

inline const uint8_t *gif_string_start(const gif_lzw_strings *s, uint32_t code) {
    return s->slot[code].start;
}
inline uint32_t gif_string_length(const gif_lzw_strings *s, uint32_t code) {
    return s->slot[code].length;
}
inline void gif_set_string(gif_lzw_strings *s, uint32_t code, const uint8_t *start,
                           uint32_t length) {
    s->slot[code] = {start, length};
}
inline void gif_clear_string_lengths(gif_lzw_strings *s, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) s->slot[i].length = GIF_STRING_UNSET;
}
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
