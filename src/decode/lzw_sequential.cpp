// The LZW decoder's sequential path (see lzw_sequential.h and lzw_strings.h): the decoding
// loop over the parts every form shares (lzw_string_codes.h) and the common loop of the
// build's form, whose file target_forms.h picks (GIF_LZW_LOOP_FILE): lzw_loop_plain.h (the
// portable reference), lzw_loop_wide.h (64-bit little-endian) or lzw_loop_slots.h (32-bit
// little-endian). Each form is kept by its measured numbers.
#include "decode/lzw_sequential.h"

#include "decode/lzw_string_codes.h"
#include "target_forms.h"

#include GIF_LZW_LOOP_FILE

namespace gif_dec {

namespace {

using Loop = CommonCodes<GIF_LZW_LOOP>;

// The decoding loop. It works on a copy of the run that nothing else can reach, so the byte
// stores of the copies cannot be taken to change it and it stays in registers. Long: which
// form of the common loop (a form with kLongStringForm only; elsewhere false).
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
        if (!Loop::run<Long>(s, r, d->clear_code, code)) break;
        result = special_code(d, s, r, code);
    }
    *run = r;
    return result;
}

// The long-string form on its own, so that it does not share registers with the other.
[[maybe_unused]] GIF_NOINLINE Step decode_long_strings(const gif_lzw_decoder *d, gif_lzw_strings *s,
                                                       Run *run) {
    return decode_codes<Loop::kLongStringForm>(d, s, run);
}

// A sub-block that gave 4 pixels or more per byte came from long strings: the next one is
// likely to as well.
inline bool long_strings(int32_t pixels, int32_t bytes) { return pixels >= 4 * bytes; }

} // namespace

void gif_lzw_strings_begin(gif_lzw_decoder *d) {
    d->last_length = 0;
    d->first_pending = 1;
    d->long_strings = 0;
    if (d->full) {
        return; // nothing will be copied: the codes are only checked
    }
    gif_strings_begin(d->strings, d->clear_code);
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
        if constexpr (Loop::kLongStringForm) {
            step = d->long_strings ? decode_long_strings(d, d->strings, &run)
                                   : decode_codes<false>(d, d->strings, &run);
            const int32_t pixels = static_cast<int32_t>(run.o.dst - base) - d->out.written;
            d->long_strings = long_strings(pixels, length) ? 1 : 0;
        } else {
            step = decode_codes<false>(d, d->strings, &run);
        }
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
