// The wide form of the sequential LZW decoder's common loop, for 64-bit little-endian machines
// (x86-64): a loop per code width, codes from a 64-bit bit buffer topped up 8 bytes at a time,
// and a short string copied as one 8-byte move whose surplus is put back. Near the end of the
// index buffer it hands over to the plain loop (lzw_loop_plain.h). Part of lzw_sequential.cpp's
// translation unit (see lzw_string_codes.h).
#ifndef GIFDEC_SRC_DECODE_LZW_LOOP_WIDE_H
#define GIFDEC_SRC_DECODE_LZW_LOOP_WIDE_H

#include "decode/lzw_loop_plain.h"
#include "decode/lzw_string_codes.h"

namespace gif_dec {

namespace {

static_assert(GIF_TARGET == GIF_TARGET_WIDE64_LE, "the wide loop's moves need a 64-bit "
                                                  "little-endian machine");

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
                copy_string(dst, src,
                            static_cast<uint32_t>(length)); // covers the surplus of the move before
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

template <>
struct CommonCodes<GIF_LZW_LOOP_WIDE> {
    static constexpr bool kLongStringForm = true;
    // The common codes by the per-width loops, each left for the next as the table grows.
    // Long: which form of common_codes_fast.
    template <bool Long>
    static bool run(gif_lzw_strings *s, Run &r, uint32_t clear, uint32_t &code) {
        static_cast<void>(clear); // the slot loop's only
        for (;;) {
            if (r.o.end - r.o.dst < kFastRoom) return common_codes(s, r, code);
            const uint32_t stop = at_width(r.t.width, [&](auto width) {
                return common_codes_fast<Long, decltype(width)::value>(s, r, code);
            });
            if (stop != kWidened) return stop != 0;
            gif_lzw_widen(r.t);
        }
    }
};

} // namespace

} // namespace gif_dec

#endif
