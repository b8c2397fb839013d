// The LZW code-stream decoder (see lzw_decoder.h).
//
// Why no read or write can leave the tables, whatever the codes: every code that is followed
// through prefix_table is below next_code, and every slot from clear_code + 2 up to next_code - 1
// was filled during this code stream with a prefix below its own slot (the previous code, which
// was itself below next_code). So a prefix chain strictly descends to a root below clear_code,
// and a string is at most 4096 - clear_code pixels long, which pixel_stack holds. Slots left
// over from an earlier frame are never reached, because no code at or above next_code is
// followed. Roots are never looked up either: the string of root r is the one pixel r & 255,
// so the chain stops at a root and takes its pixel from the code itself, and setting up a code
// stream writes nothing into the tables.
//
// Once the output can take no more pixels (a full index buffer, or one without room from the
// start) strings are no longer expanded nor entries written:
// codes are still read and checked and the table's size and width kept, so the end code and
// every invalid code are found where they would be, at a cost per code that no longer depends
// on its string.
#include "decode/lzw_decoder.h"

#include "decode/lzw_sequential.h"
#include "gif_dec.h" // status codes

namespace gif_dec {

namespace {

// With a string table the decoder copies strings from the output.
bool uses_strings(const gif_lzw_decoder *d) { return d->strings != nullptr; }

// No previous code: the next one is a first code.
const uint32_t kNoCode = GIF_LZW_MAX_CODES;

void restart(gif_lzw_decoder *d) {
    gif_lzw_restart(d->table, d->min_code_size);
    d->old_code = kNoCode;
}

// True once the output takes no more pixels.
bool output_is_full(const gif_lzw_output *out) { return out->written >= out->capacity; }

// Hands out one string held on the stack bottom-up in reverse order (last pixel at index 0).
// Returns true once the output takes no more pixels.
GIF_ALWAYS_INLINE bool emit(gif_lzw_output *out, const uint8_t *stack, int32_t depth) {
    const int32_t room = out->capacity - out->written;
    const int32_t count = depth < room ? depth : room; // the surplus is dropped
    uint8_t *dest = out->pixels + out->written;
    for (int32_t i = 0; i < count; ++i) {
        dest[i] = stack[depth - 1 - i];
    }
    out->written += count;
    return out->written >= out->capacity;
}

// One code that is neither the clear code nor the end code.
gif_lzw_result handle_code(gif_lzw_decoder *d, uint32_t code) {
    uint8_t *stack = d->pixel_stack;
    if (d->old_code == kNoCode) {
        if (!gif_lzw_first_code_valid(code, d->clear_code)) {
            return gif_lzw_result::bad_code;
        }
        d->first_pixel = static_cast<uint8_t>(code);
        d->old_code = code;
        if (!d->full) {
            stack[0] = d->first_pixel;
            if (emit(&d->out, stack, 1)) {
                d->full = 1;
            }
        }
        return gif_lzw_result::more;
    }
    if (!gif_lzw_code_valid(code, d->table)) {
        return gif_lzw_result::bad_code;
    }
    if (d->full) {
        // Nothing more is placed, and no later code reads this entry's string.
        gif_lzw_count_entry(d->table);
        d->old_code = code;
        return gif_lzw_result::more;
    }
    const uint32_t read_code = code;
    int32_t depth = 0;
    if (code == d->table.next) {
        // Not in the table yet: the previous string followed by its own first pixel.
        stack[depth++] = d->first_pixel;
        code = d->old_code;
    }
    while (code > d->clear_code) {
        stack[depth++] = d->suffix_table[code];
        code = d->prefix_table[code];
    }
    d->first_pixel = static_cast<uint8_t>(code); // a root's string is its own low byte
    stack[depth++] = d->first_pixel;

    // The entry goes to the slot next had before it is counted; a full table keeps none.
    const uint32_t slot = d->table.next;
    const uint32_t prefix = d->old_code;
    gif_lzw_count_entry(d->table);
    d->old_code = read_code;
    if (slot < GIF_LZW_MAX_CODES) {
        d->prefix_table[slot] = static_cast<uint16_t>(prefix);
        d->suffix_table[slot] = d->first_pixel;
    }
    if (emit(&d->out, stack, depth)) {
        d->full = 1;
    }
    return gif_lzw_result::more;
}

// The status each result reports.
const int32_t kStatusOf[] = {
    GIFD_OK,            // more
    GIFD_OK,            // end_code
    GIFD_ERR_LZW_CODE,  // bad_code
    GIFD_ERR_CODE_SIZE, // bad_code_size
};
static_assert(sizeof kStatusOf / sizeof kStatusOf[0] ==
                  static_cast<size_t>(gif_lzw_result::bad_code_size) + 1,
              "a status for every result");

} // namespace

gif_lzw_result gif_lzw_begin(gif_lzw_decoder *d, int32_t min_code_size) {
    if (min_code_size < GIF_LZW_MIN_CODE_SIZE || min_code_size > GIF_LZW_MAX_CODE_SIZE) {
        return gif_lzw_result::bad_code_size;
    }
    d->min_code_size = static_cast<uint32_t>(min_code_size);
    d->clear_code = gif_lzw_clear_code(d->min_code_size);
    d->bit_buffer = 0;
    d->bit_count = 0;
    d->first_pixel = 0;
    restart(d);
    d->full = output_is_full(&d->out) ? 1 : 0;
    if (uses_strings(d)) {
        gif_lzw_strings_begin(d);
    }
    return gif_lzw_result::more;
}

gif_lzw_result gif_lzw_decode(gif_lzw_decoder *d, const uint8_t *bytes, int32_t length) {
    if (uses_strings(d)) {
        return gif_lzw_decode_strings(d, bytes, length);
    }
    // At most 11 bits are left over after a code is taken, so 8 more always fit the buffer.
    uint32_t bits = d->bit_buffer;
    uint32_t count = d->bit_count;
    gif_lzw_result result = gif_lzw_result::more;
    for (int32_t i = 0; i < length && result == gif_lzw_result::more; ++i) {
        bits |= static_cast<uint32_t>(bytes[i]) << count;
        count += 8;
        while (count >= d->table.width) {
            const uint32_t code = bits & d->table.mask;
            bits >>= d->table.width;
            count -= d->table.width;
            if (gif_lzw_is_end(code, d->clear_code)) {
                result = gif_lzw_result::end_code;
            } else if (gif_lzw_is_clear(code, d->clear_code)) {
                restart(d);
            } else {
                result = handle_code(d, code);
            }
            if (result != gif_lzw_result::more) {
                break;
            }
        }
    }
    d->bit_buffer = bits;
    d->bit_count = count;
    return result;
}

int32_t gif_lzw_status(gif_lzw_result result) { return kStatusOf[static_cast<size_t>(result)]; }

} // namespace gif_dec
