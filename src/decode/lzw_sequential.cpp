// The LZW decoder's sequential path (see lzw_sequential.h and lzw_strings.h).
//
// Why no copy leaves its buffers, whatever the codes: the entry added while decoding a code
// starts where the previous string was written and ends at the first byte of this code's
// string, so every entry's string lies wholly before the output position, and the string of a
// root lies in kRoots. Only codes below next_code are looked up, and every slot from
// clear_code + 2 up to next_code - 1 was written during this code stream. A string is copied
// only as far as the index buffer has room; once it is full the rest of the stream is only
// checked. The one string that ends inside the output position's string, that of the code
// equal to next_code, is the previous string followed by its first byte: off the slot loop it is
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
// The common loop differs per target (GIF_LZW_LOOP, target_forms.h), each form kept by its
// measured numbers. The wide form (64-bit little-endian) takes its codes from a 64-bit bit
// buffer topped up 8 bytes at a time and copies a short string as one 8-byte move whose surplus
// is put back (common_codes_fast). The slot form (32-bit), where a 64-bit word costs pairs of
// instructions and the core has few registers, takes codes in pairs read as one word from the
// input, copies strings with their exact length (those over 16 bytes by a call), walks the
// table by slot address, and reads each string's cache line before writing it
// (GIF_ALLOCATE_BY_LOADS). Both have one form of the loop per code width, so that its state
// stays in registers. The plain
// form, right on any machine, is common_codes alone. Outside the wide loop and the slot loop's
// pairs, codes come from a 32-bit bit buffer topped up a word at a time: after a top-up it holds
// at least 24 bits, enough for two codes of up to 12 bits.
#include "decode/lzw_sequential.h"

#include <string.h>

#include "target_forms.h"

namespace gif_dec {

namespace {

enum : uint32_t {
    kMaxWidth = GIF_LZW_MAX_WIDTH,
    kFullTable = GIF_LZW_FULL_TABLE, // next_code of a full table
    kRootCount = 256
};

// The string of root r is the one byte r & 255. Word loads of a root's string read up to 7
// bytes past it, so the table has that many more.
struct RootBytes {
    uint8_t byte[kRootCount + 8];
    constexpr RootBytes() : byte() {
        for (uint32_t i = 0; i < kRootCount; ++i) byte[i] = static_cast<uint8_t>(i);
    }
};
constexpr RootBytes kRoots;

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
// With GIF_STRING_STARTS_ONLY the previous string's start is next_code's slot already, and the
// one store is the output position, where the entry ends and the entry after it starts.
inline void add_entry(gif_lzw_strings *s, Run &r) {
#if GIF_STRING_STARTS_ONLY
    s->start[r.t.next + 1] = reinterpret_cast<uintptr_t>(r.o.dst);
#else
    gif_set_string(s, r.t.next, r.o.dst - r.o.last_length, r.o.last_length + 1);
#endif
    gif_lzw_count_entry(r.t);
}

#if GIF_STRING_STARTS_ONLY
// The slots a first code sets, written at `first`: the first entry starts there, and the clear
// and end codes' slots get the two values above it, so that their lengths
// (start[code + 1] - start[code] + 1) come out as 0.
inline void set_first_entry(gif_lzw_strings *s, uint32_t clear, const uint8_t *first) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(first);
    s->start[clear] = at + 2;
    s->start[gif_lzw_end_code(clear)] = at + 1;
    s->start[clear + 2] = at;
}
#endif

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
#if GIF_STRING_STARTS_ONLY
    gif_lzw_strings *const s = d->strings;
#endif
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
#if GIF_STRING_STARTS_ONLY
        set_first_entry(s, clear, r.o.dst);
#endif
        *r.o.dst = static_cast<uint8_t>(code);
        ++r.o.dst;
        r.o.last_length = 1;
        return Step::more;
    }
    return Step::more;
}

#if !GIF_STRING_STARTS_ONLY
// The string of root `code`: its own low byte.
inline void set_root(gif_lzw_strings *s, uint32_t code) {
    gif_set_string(s, code, kRoots.byte + (code & (kRootCount - 1)), 1);
}
#endif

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
#if GIF_STRING_STARTS_ONLY
        if (code < clear) {
            src = kRoots.byte + (code & (kRootCount - 1));
            length = 1;
        } else {
            src = reinterpret_cast<const uint8_t *>(s->start[code]);
            length = static_cast<uint32_t>(s->start[code + 1] - s->start[code]) + 1;
        }
#else
        if (code < clear && gif_string_length(s, code) == GIF_STRING_UNSET) {
            set_root(s, code); // its first use in this code stream
        }
        src = gif_string_start(s, code);
        length = gif_string_length(s, code);
#endif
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

#if !GIF_STRING_STARTS_ONLY
// The common codes: in the table, neither clear nor end, with room for their string. Returns
// false when the bytes ran out; true with `code` set to the code it stopped at.
GIF_ALWAYS_INLINE bool common_codes(gif_lzw_strings *s, Run &r, uint32_t &code) {
    for (;;) {
        if (!fill(r.b, r.t.width)) return false;
        code = take(r.b, r.t);
        if (code >= r.t.next) return true;
        const uint32_t length = gif_string_length(s, code);
        if (length - 1 >= static_cast<uint32_t>(r.o.end - r.o.dst)) return true;
        copy_short_or_call(r.o.dst, gif_string_start(s, code), length);
        add_entry(s, r);
        r.o.last_length = length;
        r.o.dst += length;
    }
}
#endif

#if GIF_LZW_LOOP != GIF_LZW_LOOP_PLAIN
// The per-width loops' result besides 0 (the bytes ran out) and 1 (a code left the common
// path): the width grew, and the loop of the next width goes on.
const uint32_t kWidened = 2;
#endif

#if GIF_LZW_LOOP == GIF_LZW_LOOP_WIDE
// Room the fast form of the loop keeps before the end of the index buffer: a string of up to 8
// bytes is copied as one 8-byte move, and the 8 bytes beyond that are read.
const ptrdiff_t kFastRoom = 16;

// common_codes for an output position at least kFastRoom bytes from the end, with the code
// width a constant (one form per width, left when the table grows past it), so that the width
// and mask take no register. A string of up to 8 bytes is copied as one 8-byte move, with no
// test of its length: the move's surplus lands on the bytes after the string, which the next
// strings overwrite. Those bytes must keep what they held should the code stream end there, so
// `saved` always holds what the 8 bytes from the output position held before (the first bytes
// of any surplus, the rest read ahead), and they are put back when the loop stops: outside the
// loop nothing past the output position has changed. (Byte i of the buffer is bits 8i of a
// loaded word, so this form is little-endian only.)
//
// Long: strings of up to 16 bytes are moved without a test as well, by a second 8-byte move
// ending at the string's end (for up to 8 bytes it repeats the first). That second move makes
// the store's place depend on the length, which slows short strings down, so only streams of
// long strings take this form.

// The fast loop's bits: a 64-bit buffer topped up 8 bytes at a time, so that a top-up gives at
// least 56 bits, four codes of 12 bits (a 32-bit one gives two). Like fill, a top-up takes only
// the bytes that fit whole, and the rest of the word lands above `count` as the very bits that
// will be counted later.
struct Bits64 {
    const uint8_t *p;
    const uint8_t *end;
    uint64_t bits;
    uint32_t count; // 0 to 64
};

inline Bits64 wide_bits(const Bits &b) { return {b.p, b.end, b.bits, b.count}; }

// Back to 32 bits: whole bytes of what is held beyond 32 bits are given back to the input, to
// be read again; the bits kept above `count` are those very bytes' bits, as fill expects.
inline Bits narrow_bits(const Bits64 &w) {
    const uint32_t over = w.count > 32 ? (w.count - 32 + 7) >> 3 : 0;
    return {w.p - over, w.end, static_cast<uint32_t>(w.bits), w.count - 8 * over};
}

inline bool fill64(Bits64 &b, uint32_t width) {
    if (GIF_LIKELY(b.count >= width)) {
        return true;
    }
    if (b.end - b.p >= 8) {
        b.bits |= load64(b.p) << b.count;
        b.p += (63 - b.count) >> 3;
        b.count |= 56;
        return true;
    }
    while (b.count <= 56 && b.p < b.end) {
        b.bits |= static_cast<uint64_t>(*b.p++) << b.count;
        b.count += 8;
    }
    return b.count >= width;
}

template <bool Long, uint32_t Width>
GIF_NOINLINE uint32_t common_codes_fast(gif_lzw_strings *s, Run &r, uint32_t &code_out) {
    constexpr uint32_t kMask = (1u << Width) - 1;
    Bits64 b = wide_bits(r.b);
    uint8_t *dst = r.o.dst;
    // Room past the output position that keeps it at most kFastRoom bytes from the end.
    size_t room = static_cast<size_t>(r.o.end - dst - kFastRoom);
    // Word-sized, so that they index and offset with no widening.
    size_t last = r.o.last_length;
    size_t next = r.t.next;
    uint64_t saved = load64(dst);
    uint32_t stop;
    for (;;) {
        if (!fill64(b, Width)) {
            stop = 0;
            break;
        }
        const size_t code = static_cast<size_t>(b.bits & kMask);
        b.bits >>= Width;
        b.count -= Width;
        if (code >= next) {
            // The code equal to next_code (runs of one index bring many): the previous string,
            // which ends at the output position, followed by its first byte. The previous
            // string is copied by 8-byte moves from its start onwards: what they read past it
            // only lands past it, where the first byte then goes and the rest is surplus. The
            // bytes under the surplus are put back first, and those past the string saved.
            if (code != next || last >= room) {
                code_out = static_cast<uint32_t>(code);
                stop = 1;
                break;
            }
            const uint8_t *const src = dst - last;
            store64(dst, saved);
            saved = load64(dst + last + 1);
            for (size_t at = 0; at < last; at += 8) store64(dst + at, load64(src + at));
            dst[last] = src[0];
            room -= last + 1;
            gif_set_string(s, next, src, static_cast<uint32_t>(last + 1));
            last += 1;
            dst += last;
        } else {
            const size_t length = gif_string_length(s, code);
            if (length - 1 >= room) {
                code_out = static_cast<uint32_t>(code);
                stop = 1;
                break;
            }
            room -= length;
            const uint8_t *src = gif_string_start(s, code);
            if (!Long && length <= 8) {
                const uint64_t ahead = load64(dst + 8); // not written yet
                store64(dst, load64(src));
                // What lay at dst + length .. dst + length + 7: the rest of the old saved
                // bytes, then the first bytes read ahead. (A shift of 64 is split in two; the
                // shift of `ahead`, 64 - 8 * length modulo 64, is ~n's low bits, and the
                // machine's shifts take no more. The barrier keeps the compiler from making ~n
                // a negation, one instruction more.)
                uint32_t n = 8 * static_cast<uint32_t>(length) - 1;
                GIF_OPAQUE(n);
                saved = (saved >> n >> 1) | ahead << (~n & 63);
            } else if (Long && length <= 16) {
                // What lay at dst + length .. dst + length + 7: for up to 8 bytes as above;
                // for more (which covers all of the move before's surplus) the 8 bytes after
                // the string.
                const size_t tail = length > 8 ? length - 8 : 0;
                const size_t kept = length - tail;
                const uint64_t head = load64(src);
                store64(dst + tail, load64(src + tail));
                store64(dst, head);
                const uint64_t ahead = load64(dst + 8 + tail); // past both moves
                uint32_t n = 8 * static_cast<uint32_t>(kept) - 1;
                GIF_OPAQUE(n);
                saved = (saved >> n >> 1) | ahead << (~n & 63);
            } else {
                copy_string(dst, src, length); // covers the surplus of the move before
                saved = load64(dst + length);
            }
            gif_set_string(s, next, dst - last, static_cast<uint32_t>(last + 1));
            last = length;
            dst += length;
        }
        // gif_lzw_count_entry with the width a constant: the widening is left to the caller
        // (gif_lzw_widen), which goes on in the next width's loop.
        if (Width < kMaxWidth) {
            if (++next > kMask) {
                stop = kWidened;
                break;
            }
        } else {
            next += next < kFullTable ? 1 : 0; // once full, the entries go to the spare slot
        }
    }
    store64(dst, saved);
    r.b = narrow_bits(b);
    r.t.next = static_cast<uint32_t>(next);
    r.o.dst = dst;
    r.o.last_length = static_cast<uint32_t>(last);
    return stop;
}

#elif GIF_LZW_LOOP == GIF_LZW_LOOP_SLOTS
// How far past the output position the slot loop reads before copying a string (fetch_line):
// as far as the copies it makes without a call reach.
const uint32_t kFetchAhead = 8;

// The room the slot loop takes strings into: with GIF_ALLOCATE_BY_LOADS kFetchAhead bytes less
// than the buffer has, so that the byte that far past the output position can be read
// (fetch_line) before a string is copied there: a string of up to kFetchAhead + 1 bytes then
// lies in lines already read, that byte's and the output position's (read for the string
// before, or it is the same). The last strings of the buffer go by special_code.
inline uint32_t slot_loop_room(const Output &o) {
    const uint32_t room = static_cast<uint32_t>(o.end - o.dst);
#if GIF_ALLOCATE_BY_LOADS
    return room > kFetchAhead ? room - kFetchAhead : 0;
#else
    return room;
#endif
}

// The string of a table entry, which has 2 bytes at least (a root's string is its code, never
// looked up): the first two bytes, then the last, for up to 3 bytes; two words for up to 8;
// four for up to 16, the line of the last byte read first (the loop read those of the first
// kFetchAhead + 1); the call beyond. The string of the code equal to next_code ends one byte
// past the output position: a move that reads that byte before it is written writes it wrongly,
// and the move after it, which reads it written, writes it again.
GIF_ALWAYS_INLINE void copy_entry(uint8_t *dst, const uint8_t *src, uint32_t length) {
    if (GIF_LIKELY(length <= 3)) {
        copy2(dst, src);
        dst[length - 1] = src[length - 1];
    } else if (length <= 8) {
        copy4(dst, src);
        copy4(dst + length - 4, src + length - 4);
    } else if (length <= 16) {
        fetch_line(dst + length - 1);
        copy4(dst, src);
        copy4(dst + 4, src + 4);
        copy4(dst + length - 8, src + length - 8);
        copy4(dst + length - 4, src + length - 4);
    } else {
        copy_long(dst, src, length);
    }
}

// common_codes with the code width a constant, so that the width and mask take no register:
// one form per width, left when the table grows past it. The table holds starts only
// (GIF_STRING_STARTS_ONLY): before each code the output position goes into the slot after
// next_code's, which ends the entry the code adds; so the code equal to next_code (frequent
// where a colour repeats) is found like any other, its string then read from the bytes the copy
// itself writes, which the copies' forward order allows. A root's string is its code.
//
// Codes are taken in pairs, by the position of their bits in the input: a word loaded at the
// byte where a pair's bits start and shifted down by their place in it holds 25 bits or more,
// two codes, so that neither the bits nor their count is kept up; and the test for the width's
// last entry and that for the input's last word are one test, made once for the two. Where a
// pair is whole bytes (two 12-bit codes: 3), the word's place steps on by them and the shift
// stays. Codes go one at a time, through the bit buffer, where a pair cannot be taken so: near
// the width's last entry and the input's end, once the table is full, and while bits held came
// from an earlier block (they are not in this input to be read again).
template <uint32_t Width>
GIF_NOINLINE uint32_t common_codes_at(gif_lzw_strings *s, Run &r, uint32_t clear,
                                      uint32_t &code_out) {
    constexpr uint32_t kMask = (1u << Width) - 1;
    constexpr uint32_t kPairBits = 2 * Width;
    constexpr bool kWholeBytes = kPairBits % 8 == 0;
    // The run and the code out are reached through the stack, so that their addresses take
    // no register in the loop: only the codes taken one at a time and the exit use them.
    Run *const volatile run = &r;
    uint32_t *const volatile code_at = &code_out;
    // `after` is next_code + 1 (word-sized, so that it indexes with no widening): codes from
    // it on are not in the table, and its slot is the one written before each code.
    size_t after = r.t.next + 1;
    Bits b = r.b;
    uint8_t *dst = r.o.dst;
    // Signed (the buffer's room is below 2^31), so that a root's test is the step down itself.
    int32_t room = static_cast<int32_t>(slot_loop_room(r.o));

    // One code: adds its entry and copies its string; false when it leaves the loop.
    const auto one_code = [&](uint32_t code) GIF_ALWAYS_INLINE_LAMBDA {
        s->start[after] = reinterpret_cast<uintptr_t>(dst);
        if (code < clear) {
            if (--room < 0) {
                *code_at = code;
                return false;
            }
            fetch_line(dst + kFetchAhead);
            *dst++ = static_cast<uint8_t>(code);
        } else {
            const uintptr_t *const found = s->start + code;
            // length - 1, all ones for the clear and end codes: one test sends them off with
            // a string longer than the room.
            const uint32_t extra = static_cast<uint32_t>(found[1] - found[0]);
            if ((code >= after) | (extra >= static_cast<uint32_t>(room))) { // one branch
                *code_at = code;
                return false;
            }
            const uint32_t length = extra + 1;
            room -= static_cast<int32_t>(length);
            fetch_line(dst + kFetchAhead);
            copy_entry(dst, reinterpret_cast<const uint8_t *>(found[0]), length);
            dst += length;
        }
        ++after;
        return true;
    };
    // The pair loop goes on while `after` is below this: one test for both of its limits. A
    // pair adds two entries, of which the width's last (or the table's) may only be the
    // second, and loads a word: the first pair's at or before the input position, each next
    // one's at most 3 bytes on (24 bits).
    const auto pairs_end = [&]() -> size_t {
        const ptrdiff_t left = b.end - b.p;
        if (left < 4) return 0;
        const size_t top_ups = (static_cast<size_t>(left) - 4) / 3 + 1;
        return after + 2 * top_ups < kMask + 1 ? after + 2 * top_ups : kMask + 1;
    };

    // Leaves the loop: the state back into the run.
    const auto leave = [&](uint32_t stop) GIF_ALWAYS_INLINE_LAMBDA {
        Run &out = *run;
        out.b.p = b.p;
        out.b.bits = b.bits;
        out.b.count = b.count;
        out.t.next = static_cast<uint32_t>(after - 1);
        out.o.dst = dst;
        // The previous string starts in next_code's slot. (Once the table is full that slot
        // keeps the start of the string that filled it, and this length means nothing; nothing
        // reads it then: no code equals next_code, and adding an entry needs no length.)
        out.o.last_length =
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst) - s->start[after - 1]);
        return stop;
    };

    // Bits held that may have come before this input (those of an earlier block): the pair
    // loop reads the held bits again from the input, so it waits for them to go.
    uint32_t held_from_before = b.count;

    for (;;) {
        size_t pairs_stop;
        while (after > kMask || held_from_before > 0 || after >= (pairs_stop = pairs_end())) {
            // gif_lzw_count_entry for the code before (one or a pair), the widening left to
            // the caller.
            if (Width < kMaxWidth && after > kMask + 1) return leave(kWidened);
            b.end = run->b.end; // the same, read again so that it takes no register either
            if (!fill(b, Width)) return leave(0);
            const uint32_t code = b.bits & kMask;
            b.bits >>= Width;
            b.count -= Width;
            held_from_before = held_from_before > Width ? held_from_before - Width : 0;
            if (!one_code(code)) return leave(1);
            if (Width == kMaxWidth && after > kFullTable + 1) {
                after = kFullTable + 1; // once full, the next entries go to the spare slot again
            }
        }
        // The pairs go by the position of their bits in the input: each pair's word is loaded
        // where its bits start and shifted down to them, so that neither the bits nor their
        // count is kept up. The position starts at the bytes the held bits came from, all of
        // this input's.
        const uint32_t back = (b.count + 7) >> 3;
        const uint8_t *const base = b.p - back;
        uint32_t at = 8 * back - b.count; // bits from base
        // Back to the buffer: the bits left of the byte at the position.
        const auto to_buffer = [&]() GIF_ALWAYS_INLINE_LAMBDA {
            const uint8_t *const byte = base + (at >> 3);
            const uint32_t used = at & 7;
            b.p = used != 0 ? byte + 1 : byte;
            b.bits = used != 0 ? static_cast<uint32_t>(*byte) >> used : 0;
            b.count = used != 0 ? 8 - used : 0;
        };
        if (kWholeBytes) {
            // A pair is whole bytes: its word's place steps on by them, and the shift stays.
            const uint8_t *word = base + (at >> 3);
            uint32_t shift = at & 7;
            const auto position = [&](uint32_t taken) {
                return static_cast<uint32_t>(word - base) * 8 + shift + taken;
            };
            do {
                GIF_OPAQUE(clear); // held in a register through the pair, not reloaded per code
                GIF_OPAQUE(shift); // in a register, not reloaded per pair
                const uint32_t held = load_le32(word) >> shift;
                if (!one_code(held & kMask)) {
                    at = position(Width);
                    to_buffer();
                    return leave(1);
                }
                word += kPairBits / 8;
                if (!one_code((held >> Width) & kMask)) {
                    at = position(0);
                    to_buffer();
                    return leave(1);
                }
            } while (after < pairs_stop);
            at = position(0);
        } else {
            do {
                const uint32_t held = load_le32(base + (at >> 3)) >> (at & 7);
                at += Width;
                if (!one_code(held & kMask)) {
                    to_buffer();
                    return leave(1);
                }
                at += Width;
                if (!one_code((held >> Width) & kMask)) {
                    to_buffer();
                    return leave(1);
                }
            } while (after < pairs_stop);
        }
        to_buffer();
    }
}

#endif
#if GIF_LZW_LOOP != GIF_LZW_LOOP_PLAIN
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

// The common codes by the per-width loops, each left for the next as the table grows.
// Returns false when the bytes ran out; true with `code` set to the code it stopped at. Long:
// which form of common_codes_fast.
template <bool Long>
inline bool run_common_codes(gif_lzw_strings *s, Run &r, uint32_t clear, uint32_t &code) {
    static_cast<void>(clear); // the slot loop's only
    for (;;) {
#if GIF_LZW_LOOP == GIF_LZW_LOOP_WIDE
        if (r.o.end - r.o.dst < kFastRoom) return common_codes(s, r, code);
        const uint32_t stop = at_width(r.t.width, [&](auto width) {
            return common_codes_fast<Long, decltype(width)::value>(s, r, code);
        });
#else
        static_assert(!Long, "one form of the slot loop");
        const uint32_t stop = at_width(r.t.width, [&](auto width) {
            return common_codes_at<decltype(width)::value>(s, r, clear, code);
        });
#endif
        if (stop != kWidened) return stop != 0;
        gif_lzw_widen(r.t);
    }
}
#else
template <bool Long>
inline bool run_common_codes(gif_lzw_strings *s, Run &r, uint32_t clear, uint32_t &code) {
    static_assert(!Long, "one form of the plain loop");
    static_cast<void>(clear);
    return common_codes(s, r, code);
}
#endif

// The decoding loop. It works on a copy of the run that nothing else can reach, so the byte
// stores of the copies cannot be taken to change it and it stays in registers. Long: which
// form of common_codes_fast (the wide loop's only; elsewhere false).
template <bool Long>
inline Step decode_codes(const gif_lzw_decoder *d, gif_lzw_strings *s, Run *run) {
    Run r = *run;
    Step result = Step::more;
    while (result == Step::more) {
        if (r.first_pending) {
            result = first_code(d, r);
            if (result != Step::more || r.first_pending) break;
        }
        uint32_t code;
        if (!run_common_codes<Long>(s, r, d->clear_code, code)) break;
        result = special_code(d, s, r, code);
    }
    *run = r;
    return result;
}

#if GIF_LZW_LOOP == GIF_LZW_LOOP_WIDE
// The long-string form on its own, so that it does not share registers with the other.
GIF_NOINLINE Step decode_long_strings(const gif_lzw_decoder *d, gif_lzw_strings *s, Run *run) {
    return decode_codes<true>(d, s, run);
}

// A sub-block that gave 4 pixels or more per byte came from long strings: the next one is
// likely to as well.
inline bool long_strings(int32_t pixels, int32_t bytes) { return pixels >= 4 * bytes; }
#endif

} // namespace

void gif_lzw_strings_begin(gif_lzw_decoder *d) {
    d->last_length = 0;
    d->first_pending = 1;
    d->long_strings = 0;
    if (d->full) {
        return; // nothing will be copied: the codes are only checked
    }
#if GIF_STRING_STARTS_ONLY
    // Roots have no slots, and the first code sets those of the clear and end codes
    // (set_first_entry).
#else
    gif_lzw_strings *s = d->strings;
    const uint32_t clear = d->clear_code;
    // A root's string is set the first time the root is met (special_code): until then its
    // unset length sends it off the common path, like the clear and end codes, which never reach a
    // copy. So a code stream pays for the roots it uses, not for all of them. (The table has
    // just been restarted: the codes below its next slot are the roots, clear and end.)
    gif_clear_string_lengths(s, d->table.next);
    gif_set_string(s, clear, kRoots.byte, GIF_STRING_UNSET);
    gif_set_string(s, gif_lzw_end_code(clear), kRoots.byte, GIF_STRING_UNSET);
#endif
}

gif_lzw_result gif_lzw_decode_strings(gif_lzw_decoder *d, const uint8_t *bytes, int32_t length) {
    uint8_t *const base = d->out.pixels;
    Run run;
    run.b = {bytes, bytes + (length > 0 ? length : 0), d->bit_buffer, d->bit_count};
    run.t = d->table;
    run.o = {base + d->out.written, base + d->out.capacity, static_cast<uint32_t>(d->last_length)};
    run.first_pending = d->first_pending != 0;
    Step step = Step::buffer_full;
    if (!d->full) {
#if GIF_LZW_LOOP == GIF_LZW_LOOP_WIDE
        step = d->long_strings ? decode_long_strings(d, d->strings, &run)
                               : decode_codes<false>(d, d->strings, &run);
        const int32_t pixels = static_cast<int32_t>(run.o.dst - base) - d->out.written;
        d->long_strings = long_strings(pixels, length) ? 1 : 0;
#else
        step = decode_codes<false>(d, d->strings, &run);
#endif
        d->out.written = static_cast<int32_t>(run.o.dst - base);
        d->last_length = static_cast<int32_t>(run.o.last_length);
    }
    gif_lzw_result result = static_cast<gif_lzw_result>(step);
    if (step == Step::buffer_full) {
        d->full = 1;
        result = check_codes(d, run);
    }
    d->table = run.t;
    d->first_pending = run.first_pending ? 1 : 0;
    d->bit_buffer = run.b.bits;
    d->bit_count = run.b.count;
    return result;
}

} // namespace gif_dec
