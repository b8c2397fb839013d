// The plain form of the sequential LZW decoder's common loop: one loop for all code widths over
// the two-table string layout, a 32-bit bit buffer and exact copies. Right on any machine, it is
// the reference the other forms (lzw_loop_wide.h, lzw_loop_slots.h) give the same results as,
// and the portable and size-first builds' loop (target_forms.h). Part of lzw_sequential.cpp's
// translation unit (see lzw_string_codes.h).
#ifndef GIFDEC_SRC_DECODE_LZW_LOOP_PLAIN_H
#define GIFDEC_SRC_DECODE_LZW_LOOP_PLAIN_H

#include "decode/lzw_string_codes.h"

namespace gif_dec {

namespace {

static_assert(!GIF_STRING_STARTS_ONLY, "the plain loop reads the two-table string layout");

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

template <>
struct CommonCodes<GIF_LZW_LOOP_PLAIN> {
    static constexpr bool kLongStringForm = false;
    template <bool Long>
    static bool run(gif_lzw_strings *s, Run &r, uint32_t clear, uint32_t &code) {
        static_assert(!Long, "one form of the plain loop");
        static_cast<void>(clear);
        return common_codes(s, r, code);
    }
};

} // namespace

} // namespace gif_dec

#endif
