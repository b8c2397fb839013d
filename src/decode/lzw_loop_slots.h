// The slot form of the sequential LZW decoder's common loop, for the 32-bit little-endian target
// (ARM11), where a 64-bit word costs pairs of instructions and the core has few registers: a
// loop per code width over the starts-only string layout, codes taken in pairs read as one word
// from the input, strings copied with their exact length (those over 16 bytes by a call), the
// table walked by slot address, and each string's cache line read before it is written
// (GIF_ALLOCATE_BY_LOADS). Part of lzw_sequential.cpp's translation unit (see
// lzw_string_codes.h).
#ifndef GIFDEC_SRC_DECODE_LZW_LOOP_SLOTS_H
#define GIFDEC_SRC_DECODE_LZW_LOOP_SLOTS_H

#include "decode/lzw_string_codes.h"

namespace gif_dec {

namespace {

static_assert(GIF_STRING_STARTS_ONLY, "the slot loop walks the starts-only string layout");
static_assert(GIF_TARGET == GIF_TARGET_WORD32_LE, "the slot loop's words need a 32-bit "
                                                  "little-endian machine");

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

// The narrowest width with a loop of its own; the widths below share one (Width 0), where the
// width takes a register. Codes that narrow come only from palettes of up to 128 colours, and
// only for the first entries of each code stream.
constexpr uint32_t kFirstCopiedWidth = 9;

// common_codes with the code width a constant (Width, kFirstCopiedWidth on), so that the width
// and mask take no register: one form per width, left when the table grows past it; Width 0 is
// the one form of the narrower widths, the table's width held in a register. The table holds starts
// only (GIF_STRING_STARTS_ONLY): before each code the output position goes into the slot after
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
    const uint32_t width = Width != 0 ? Width : r.t.width;
    const uint32_t mask = (1u << width) - 1;
    constexpr bool kWholeBytes = Width != 0 && 2 * Width % 8 == 0;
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
        return after + 2 * top_ups < mask + 1 ? after + 2 * top_ups : mask + 1;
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
        while (after > mask || held_from_before > 0 || after >= (pairs_stop = pairs_end())) {
            // gif_lzw_count_entry for the code before (one or a pair), the widening left to
            // the caller.
            if (width < kMaxWidth && after > mask + 1) return leave(kWidened);
            b.end = run->b.end; // the same, read again so that it takes no register either
            if (!fill(b, width)) return leave(0);
            const uint32_t code = b.bits & mask;
            b.bits >>= width;
            b.count -= width;
            held_from_before = held_from_before > width ? held_from_before - width : 0;
            if (!one_code(code)) return leave(1);
            if (width == kMaxWidth && after > kFullTable + 1) {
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
        if constexpr (kWholeBytes) {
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
                if (!one_code(held & mask)) {
                    at = position(width);
                    to_buffer();
                    return leave(1);
                }
                word += 2 * Width / 8;
                if (!one_code((held >> width) & mask)) {
                    at = position(0);
                    to_buffer();
                    return leave(1);
                }
            } while (after < pairs_stop);
            at = position(0);
        } else {
            do {
                const uint32_t held = load_le32(base + (at >> 3)) >> (at & 7);
                at += width;
                if (!one_code(held & mask)) {
                    to_buffer();
                    return leave(1);
                }
                at += width;
                if (!one_code((held >> width) & mask)) {
                    to_buffer();
                    return leave(1);
                }
            } while (after < pairs_stop);
        }
        to_buffer();
    }
}

template <>
struct CommonCodes<GIF_LZW_LOOP_SLOTS> {
    static constexpr bool kLongStringForm = false;
    // The common codes by the per-width loops, each left for the next as the table grows.
    template <bool Long>
    static bool run(gif_lzw_strings *s, Run &r, uint32_t clear, uint32_t &code) {
        static_assert(!Long, "one form of the slot loop");
        for (;;) {
            const uint32_t stop = at_width(r.t.width, [&](auto width) {
                constexpr uint32_t w = decltype(width)::value;
                return common_codes_at<(w < kFirstCopiedWidth ? 0 : w)>(s, r, clear, code);
            });
            if (stop != kWidened) return stop != 0;
            gif_lzw_widen(r.t);
        }
    }
};

} // namespace

} // namespace gif_dec

#endif
