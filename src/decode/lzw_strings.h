// The string table of the sequential LZW decoder.
//
// A frame is decoded straight into its index buffer in stream order, so the string of every
// table entry already lies in the output: entry = the previous code's string (where it was
// written) extended by the one byte written right after it. Decoding a code is then one forward
// copy of `length` bytes from `start`, and adding an entry one or two stores, with no walk
// through a prefix chain and no reversal on a stack.
//
// Two layouts (GIF_STRING_STARTS_ONLY, target_forms.h, which the slot loop needs): starts only,
// the length following from the next entry's start (4 bytes a slot on the 32-bit target, one
// store an entry, the table's 16 KiB in reach of the cache); or start and length in tables of
// their own (10 bytes a slot with 64-bit pointers, 6 with 32-bit), which the plain and wide
// loops read. Each layout gives the same four operations below (gif_strings_*), so that the
// code outside the loops does not depend on which one a build has.
//
// In the two tables a code whose string is not set (the clear and end codes, roots not met yet)
// has the length GIF_STRING_UNSET, 0, so that one test of length - 1 against the room left
// sends off both an unset string and one that does not fit.
#ifndef GIFDEC_SRC_DECODE_LZW_STRINGS_H
#define GIFDEC_SRC_DECODE_LZW_STRINGS_H

#include <stdint.h>
#include <string.h>

#include "decode/lzw_rules.h"
#include "target_forms.h"

namespace gif_dec {

// One slot per code, plus one that a full table writes its (never read) new entry into, so
// that adding an entry needs no test for a full table.
enum { GIF_STRING_SLOTS = 4097, GIF_ROOT_COUNT = 256 };

// The string of root r is the one byte r & 255. Word loads of a root's string read up to 7
// bytes past it, so the table has that many more.
struct gif_root_bytes {
    uint8_t byte[GIF_ROOT_COUNT + 8];
    constexpr gif_root_bytes() : byte() {
        for (uint32_t i = 0; i < GIF_ROOT_COUNT; ++i) byte[i] = static_cast<uint8_t>(i);
    }
};
// Internal linkage (a constexpr object): each file that uses it reaches its own copy directly,
// where a shared one would be reached through the global offset table.
constexpr gif_root_bytes gif_roots;

// The string of root `code`: its own low byte.
inline const uint8_t *gif_root_string(uint32_t code) {
    return gif_roots.byte + (code & (GIF_ROOT_COUNT - 1));
}

#if GIF_STRING_STARTS_ONLY
// Starts only: entry k's string runs from start[k] up to and including start[k + 1], where the
// string of the entry after it begins (the string decoded after entry k's previous string), so
// its length is start[k + 1] - start[k] + 1 and adding an entry is one store. Roots have no
// slots (a root's string is its code); the slots of the clear and end codes hold values whose
// length reads as 0, so that the common path's room test sends them off. Addresses are held as
// integers: those two values need not point anywhere.

struct gif_lzw_strings {
    uintptr_t start[GIF_STRING_SLOTS + 1]; // the last one ends the spare slot's string
};

// A code stream begins: roots have no slots, and the first code sets those of the clear and
// end codes (gif_strings_first).
inline void gif_strings_begin(gif_lzw_strings *, uint32_t /*clear*/) {}

// The slots a first code sets, written at `first`: the first entry starts there, and the clear
// and end codes' slots get the two values above it, so that their lengths
// (start[code + 1] - start[code] + 1) come out as 0.
inline void gif_strings_first(gif_lzw_strings *s, uint32_t clear, const uint8_t *first) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(first);
    s->start[clear] = at + 2;
    s->start[gif_lzw_end_code(clear)] = at + 1;
    s->start[clear + 2] = at;
}

// The entry `next` that a code other than the first adds: the previous string, of
// `last_length` bytes ending at `end`, and the byte after it. Its start is next's slot already,
// and the one store is `end`, where the entry ends and the entry after it starts.
inline void gif_strings_add(gif_lzw_strings *s, uint32_t next, const uint8_t *end,
                            uint32_t /*last_length*/) {
    s->start[next + 1] = reinterpret_cast<uintptr_t>(end);
}

// The string of `code`, below the table's next slot and neither clear nor end code.
inline void gif_strings_find(gif_lzw_strings *s, uint32_t code, uint32_t clear, const uint8_t **src,
                             uint32_t *length) {
    if (code < clear) {
        *src = gif_root_string(code);
        *length = 1;
    } else {
        *src = reinterpret_cast<const uint8_t *>(s->start[code]);
        *length = static_cast<uint32_t>(s->start[code + 1] - s->start[code]) + 1;
    }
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

// A code stream begins (the table just restarted: the codes below clear + 2 are the roots,
// clear and end). A root's string is set the first time the root is met (gif_strings_find):
// until then its unset length sends it off the common path, like the clear and end codes,
// which never reach a copy. So a code stream pays for the roots it uses, not for all of them.
inline void gif_strings_begin(gif_lzw_strings *s, uint32_t clear) {
    memset(s->length, 0, sizeof s->length[0] * (clear + 2));
    gif_set_string(s, clear, gif_roots.byte, GIF_STRING_UNSET);
    gif_set_string(s, gif_lzw_end_code(clear), gif_roots.byte, GIF_STRING_UNSET);
}

// A first code sets no slot.
inline void gif_strings_first(gif_lzw_strings *, uint32_t /*clear*/, const uint8_t *) {}

// The entry `next` that a code other than the first adds: the previous string, of
// `last_length` bytes ending at `end`, and the byte after it.
inline void gif_strings_add(gif_lzw_strings *s, uint32_t next, const uint8_t *end,
                            uint32_t last_length) {
    gif_set_string(s, next, end - last_length, last_length + 1);
}

// The string of `code`, below the table's next slot and neither clear nor end code; a root met
// for the first time in this code stream gets its string set.
inline void gif_strings_find(gif_lzw_strings *s, uint32_t code, uint32_t clear, const uint8_t **src,
                             uint32_t *length) {
    if (code < clear && gif_string_length(s, code) == GIF_STRING_UNSET) {
        gif_set_string(s, code, gif_root_string(code), 1);
    }
    *src = gif_string_start(s, code);
    *length = gif_string_length(s, code);
}
#endif

} // namespace gif_dec

#endif
