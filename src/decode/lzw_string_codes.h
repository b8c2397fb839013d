// The parts of the sequential LZW decoder (lzw_sequential.cpp) that every form of its common
// loop shares: the run's state, the bit reader, the string copies, and the codes that leave the
// common path (first codes, clear and end codes, the code equal to next_code, invalid codes and
// strings that do not fit), all written once over the string table's operations
// (lzw_strings.h).
//
// Why no copy leaves its buffers, whatever the codes: the entry added while decoding a code
// starts where the previous string was written and ends at the first byte of this code's
// string, so every entry's string lies wholly before the output position, and the string of a
// root lies in gif_roots. Only codes below next_code are looked up, and every slot from
// clear_code + 2 up to next_code - 1 was written during this code stream. A string is copied
// only as far as the index buffer has room; once it is full the rest of the stream is only
// checked. The one string that ends inside the output position's string, that of the code
// equal to next_code, is the previous string followed by its first byte: off the loops it is
// copied as just that, so source and destination never overlap; the slot loop copies it as a
// whole, each of its copies reading only bytes before the one it writes, or written by it
// already (forward moves of at most the distance between the two).
//
// With the two-table layout the clear and end codes, and roots not met yet, have the length
// GIF_STRING_UNSET (0); with starts only (GIF_STRING_STARTS_ONLY) the clear and end codes'
// lengths read as 0 and roots are told by their code. So one unsigned comparison of the length
// (or length - 1) with the room left sends them, and a string that does not fit, off the common
// path.
//
// Outside the wide loop and the slot loop's pairs, codes come from a 32-bit bit buffer topped
// up a word at a time: after a top-up it holds at least 24 bits, enough for two codes of up to
// 12 bits.
//
// This header and the loop forms' (lzw_loop_*.h) are parts of lzw_sequential.cpp's one
// translation unit: their functions have internal linkage, so that the compiler lays out the
// loops as one file would.
#ifndef GIFDEC_SRC_DECODE_LZW_STRING_CODES_H
#define GIFDEC_SRC_DECODE_LZW_STRING_CODES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "decode/lzw_decoder.h"
#include "decode/lzw_rules.h"
#include "decode/lzw_strings.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

enum : uint32_t {
    kMaxWidth = GIF_LZW_MAX_WIDTH,
    kFullTable = GIF_LZW_FULL_TABLE, // next_code of a full table
};

struct Bits {
    const uint8_t *p;
    const uint8_t *end;
    uint32_t bits;  // stream bits, least significant first
    uint32_t count; // bits held, 0 to 32
};

// The code table's state (lzw_rules.h), held in locals while codes are decoded.
using Table = gif_lzw_table;

// The output side, likewise.
struct Output {
    uint8_t *dst;
    uint8_t *end;
    uint32_t last_length; // of the previous code's string, which ends at dst
};

struct Run {
    Bits b;
    Table t;
    Output o;
    bool first_pending;
};

// Four stream bytes, the first lowest.
inline uint32_t load_le32(const uint8_t *p) {
#if GIF_TARGET == GIF_TARGET_PORTABLE
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
#else
    uint32_t word; // a little-endian machine's word holds them in that order
    memcpy(&word, p, sizeof word);
    return word;
#endif
}

// Tops the buffer up once it holds fewer than `width` bits; false when these bytes do not have
// that many. A word top-up takes only the bytes that fit whole (count ends at 24 to 31); the
// rest of the word lands above `count` as the very bits that will be counted later, so adding
// them again changes nothing. Here count is below width, at most 12.
inline bool fill(Bits &b, uint32_t width) {
    if (b.count >= width) {
        return true;
    }
    if (GIF_LIKELY(b.end - b.p >= 4)) {
        b.bits |= load_le32(b.p) << b.count;
        b.p += (31 - b.count) >> 3;
        b.count |= 24;
        return true;
    }
    while (b.count <= 24 && b.p < b.end) {
        b.bits |= static_cast<uint32_t>(*b.p++) << b.count;
        b.count += 8;
    }
    return b.count >= width;
}

inline uint32_t take(Bits &b, const Table &t) {
    const uint32_t code = b.bits & t.mask;
    b.bits >>= t.width;
    b.count -= t.width;
    return code;
}

// The new entry of a code other than the first: the previous string, which ends at the output
// position, and the first byte of this code's string, which follows it.
inline void add_entry(gif_lzw_strings *s, Run &r) {
    gif_strings_add(s, r.t.next, r.o.dst, r.o.last_length);
    gif_lzw_count_entry(r.t);
}

inline void copy2(uint8_t *dst, const uint8_t *src) {
    uint16_t v;
    memcpy(&v, src, sizeof v);
    memcpy(dst, &v, sizeof v);
}

inline void copy4(uint8_t *dst, const uint8_t *src) {
    uint32_t v;
    memcpy(&v, src, sizeof v);
    memcpy(dst, &v, sizeof v);
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void store64(uint8_t *p, uint64_t v) { memcpy(p, &v, sizeof v); }

inline void copy8(uint8_t *dst, const uint8_t *src) { store64(dst, load64(src)); }

inline void copy16(uint8_t *dst, const uint8_t *src) {
    uint8_t v[16];
    memcpy(v, src, sizeof v);
    memcpy(dst, v, sizeof v);
}

// Copies `length` (1 or more) bytes between ranges that do not overlap, writing nothing past
// the end. Up to 16 bytes take two fixed-size moves, placed at both ends of the string; longer
// strings moves of 16 bytes, the last again placed at the end.
inline void copy_string(uint8_t *dst, const uint8_t *src, uint32_t length) {
    if (length <= 3) {
        // The first byte, then for two or three the last two (one store each, not a store a
        // byte).
        dst[0] = src[0];
        if (length > 1) copy2(dst + length - 2, src + length - 2);
    } else if (length <= 8) {
        copy4(dst, src);
        copy4(dst + length - 4, src + length - 4);
    } else if (length <= 16) {
        copy8(dst, src);
        copy8(dst + length - 8, src + length - 8);
    } else {
        // 16 bytes at a time, the last move ending at the string's end.
        for (uint32_t at = 0; at + 16 < length; at += 16) {
            copy16(dst + at, src + at);
        }
        copy16(dst + length - 16, src + length - 16);
    }
}

// The clear code: the table starts again, and the next code is a first code.
inline void clear_table(const gif_lzw_decoder *d, Run &r) {
    gif_lzw_restart(r.t, d->min_code_size);
    r.first_pending = true;
}

// Once the index buffer is full: reads the rest of the codes and checks them as decoding
// would, so that the end code and invalid codes are found where the stack path finds them.
gif_lzw_result check_codes(const gif_lzw_decoder *d, Run &r) {
    const uint32_t clear = d->clear_code;
    while (fill(r.b, r.t.width)) {
        const uint32_t code = take(r.b, r.t);
        if (gif_lzw_is_clear(code, clear)) {
            clear_table(d, r);
        } else if (gif_lzw_is_end(code, clear)) {
            return gif_lzw_result::end_code;
        } else if (r.first_pending) {
            if (!gif_lzw_first_code_valid(code, clear)) return gif_lzw_result::bad_code;
            r.first_pending = false;
        } else if (!gif_lzw_code_valid(code, r.t)) {
            return gif_lzw_result::bad_code;
        } else {
            gif_lzw_count_entry(r.t);
        }
    }
    return gif_lzw_result::more;
}

// The decoding loop's results: gif_lzw_decode's, and buffer_full when the index buffer has
// just become full (the rest of the codes is then only checked).
enum class Step : uint8_t { more, end_code, bad_code, buffer_full };
static_assert(static_cast<int>(Step::more) == static_cast<int>(gif_lzw_result::more) &&
                  static_cast<int>(Step::end_code) == static_cast<int>(gif_lzw_result::end_code) &&
                  static_cast<int>(Step::bad_code) == static_cast<int>(gif_lzw_result::bad_code),
              "a step other than buffer_full is the result of the same name");

// The first code of the stream or after a clear code. Returns more once it has been decoded
// (or when the bytes ran out first). (Inlined into each form of the decoding loop, so that the
// run stays in its registers.)
GIF_ALWAYS_INLINE Step first_code(const gif_lzw_decoder *d, Run &r) {
    gif_lzw_strings *const s = d->strings;
    const uint32_t clear = d->clear_code;
    while (fill(r.b, r.t.width)) {
        const uint32_t code = take(r.b, r.t);
        if (gif_lzw_is_clear(code, clear)) {
            clear_table(d, r);
            continue;
        }
        if (gif_lzw_is_end(code, clear)) return Step::end_code;
        if (!gif_lzw_first_code_valid(code, clear)) return Step::bad_code;
        r.first_pending = false;
        if (r.o.dst == r.o.end) return Step::buffer_full;
        gif_strings_first(s, clear, r.o.dst);
        *r.o.dst = static_cast<uint8_t>(code);
        ++r.o.dst;
        r.o.last_length = 1;
        return Step::more;
    }
    return Step::more;
}

// With GIF_ALLOCATE_BY_LOADS, a read of the byte at p (volatile, so that it stays although its
// value is not used): it brings p's cache line in before stores go there. Only the 32-bit
// target's copies call it.
[[maybe_unused]] GIF_ALWAYS_INLINE void fetch_line(const uint8_t *p) {
#if GIF_ALLOCATE_BY_LOADS
    static_cast<void>(*static_cast<const volatile uint8_t *>(p));
#else
    static_cast<void>(p);
#endif
}

// Long strings are copied by a call (more than 16 bytes from the slot loop, more than 8 from
// elsewhere), so that the loops' registers need not make room for the wide copy. With
// GIF_MOVE_BY_WORDS it moves words: eight at a time (a cache line's worth) while 32 bytes or
// more lie before the last 16, then four at a time, the last four ending at the string's end.
GIF_NOINLINE void copy_long(uint8_t *dst, const uint8_t *src, uint32_t length) {
#if GIF_MOVE_BY_WORDS
    if (length <= 16) {
        fetch_line(dst + length - 1); // the caller read the first 9 bytes' lines
        copy4(dst, src);
        copy4(dst + 4, src + 4);
        copy4(dst + length - 8, src + length - 8);
        copy4(dst + length - 4, src + length - 4);
        return;
    }
    uint8_t *const last = dst + length - 16;
    const uint8_t *const src_last = src + length - 16;
    for (; last - dst >= 32; dst += 32, src += 32) {
        fetch_line(dst + 31); // a line's worth: its last line; the first was read before
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 32; k += 4) copy4(dst + k, src + k);
    }
    for (; dst < last; dst += 16, src += 16) {
        fetch_line(dst + 15); // the 16 bytes' last line; the first was read for those before
#pragma GCC unroll 4
        for (uint32_t k = 0; k < 16; k += 4) copy4(dst + k, src + k);
    }
    fetch_line(last + 15);
#pragma GCC unroll 4
    for (uint32_t k = 0; k < 16; k += 4) copy4(last + k, src_last + k);
#else
    copy_string(dst, src, length);
#endif
}

GIF_ALWAYS_INLINE void copy_short_or_call(uint8_t *dst, const uint8_t *src, uint32_t length) {
    if (length <= 8) {
        copy_string(dst, src, length);
    } else {
        copy_long(dst, src, length);
    }
}

// A copy off the common path: with GIF_MOVE_BY_WORDS long strings by the call (copy_long's
// words rather than copy_string's 16-byte moves, which go by the stack there).
inline void copy_off_path(uint8_t *dst, const uint8_t *src, uint32_t length) {
#if GIF_MOVE_BY_WORDS
    copy_short_or_call(dst, src, length);
#else
    copy_string(dst, src, length);
#endif
}

// A code that left the common path: the clear or end code, the code equal to next_code,
// an invalid code, or a string that does not fit. Returns more to go on.
GIF_ALWAYS_INLINE Step special_code(const gif_lzw_decoder *d, gif_lzw_strings *s, Run &r,
                                    uint32_t code) {
    const uint32_t clear = d->clear_code;
    const uint8_t *src;
    uint32_t length;
    if (gif_lzw_is_clear(code, clear)) {
        clear_table(d, r);
        return Step::more;
    }
    if (gif_lzw_is_end(code, clear)) return Step::end_code;
    bool repeat_first = false;
    if (code < r.t.next) {
        // A string too long for the common path's room, or a root met for the first time.
        gif_strings_find(s, code, clear, &src, &length);
    } else if (code == r.t.next) {
        // Not in the table yet: the previous string followed by its own first byte.
        src = r.o.dst - r.o.last_length;
        length = r.o.last_length + 1;
        repeat_first = true;
    } else {
        return Step::bad_code; // not gif_lzw_code_valid
    }
    add_entry(s, r);
    const uint32_t room = static_cast<uint32_t>(r.o.end - r.o.dst);
    if (length > room) {
        // The surplus is dropped; for a repeated string the cut falls before its last byte.
        if (room > 0) memcpy(r.o.dst, src, room);
        r.o.dst = r.o.end;
        return Step::buffer_full;
    }
    if (repeat_first) {
        copy_off_path(r.o.dst, src, length - 1);
        r.o.dst[length - 1] = src[0];
    } else {
        copy_off_path(r.o.dst, src, length);
    }
    r.o.last_length = length;
    r.o.dst += length;
    return Step::more;
}

// The per-width loops' result besides 0 (the bytes ran out) and 1 (a code left the common
// path): the width grew, and the loop of the next width goes on.
[[maybe_unused]] const uint32_t kWidened = 2;

template <uint32_t Width>
struct CodeWidth {
    static constexpr uint32_t value = Width;
};

// Calls form(CodeWidth<width>) for the table's width (3 to 12 bits): the one place the width
// becomes a constant.
template <typename Form>
GIF_ALWAYS_INLINE uint32_t at_width(uint32_t width, Form form) {
    switch (width) {
    case 3:
        return form(CodeWidth<3>{});
    case 4:
        return form(CodeWidth<4>{});
    case 5:
        return form(CodeWidth<5>{});
    case 6:
        return form(CodeWidth<6>{});
    case 7:
        return form(CodeWidth<7>{});
    case 8:
        return form(CodeWidth<8>{});
    case 9:
        return form(CodeWidth<9>{});
    case 10:
        return form(CodeWidth<10>{});
    case 11:
        return form(CodeWidth<11>{});
    default:
        return form(CodeWidth<12>{});
    }
}

// The form of the common loop a build has (GIF_LZW_LOOP): each lzw_loop_*.h gives its
// CommonCodes<GIF_LZW_LOOP_...>, with
//   kLongStringForm   true when the form has a second loop for streams of long strings
//   run<Long>(s, r, clear, code)   the common codes: false when the bytes ran out; true with
//                     `code` set to the code it stopped at (the caller hands it to special_code)
template <int Loop>
struct CommonCodes;

} // namespace

} // namespace gif_dec

#endif
