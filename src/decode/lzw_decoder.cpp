// The LZW code-stream decoder (see lzw_decoder.h).
//
// Why no read or write can leave the tables, whatever the codes: every code that is followed
// through prefix_table is below next_code, and every slot from clear_code + 2 up to next_code - 1
// was filled during this code stream with a prefix below its own slot (the previous code, which
// was itself below next_code). So a prefix chain strictly descends to a root below clear_code,
// and a string is at most 4096 - clear_code pixels long, which pixel_stack holds. Slots left
// over from an earlier frame are never reached, because no code at or above next_code is
// followed.
#include "decode/lzw_decoder.h"

#include "decode/lzw_sequential.h"

namespace {

// The prefix stored for a root: roots have none.
const uint16_t kNoPrefix = GIF_LZW_MAX_CODES;

// With a string table the decoder copies strings from the output.
bool uses_strings(const gif_lzw_decoder *d) { return d->strings != nullptr; }

void restart_table(gif_lzw_decoder *d) {
    d->next_code = d->clear_code + 2;
    d->code_width = d->min_code_size + 1;
    d->code_mask = (1 << d->code_width) - 1;
    d->old_code = GIF_LZW_MAX_CODES;
}

// Hands out one string held on the stack bottom-up in reverse order (last pixel at index 0).
void emit(gif_lzw_output *out, const uint8_t *stack, int32_t depth) {
    const int32_t room = out->capacity - out->written;
    const int32_t count = depth < room ? depth : room; // the surplus is dropped
    uint8_t *dest = out->pixels + out->written;
    for (int32_t i = 0; i < count; ++i) {
        dest[i] = stack[depth - 1 - i];
    }
    out->written += count;
}

// One code that is neither the clear code nor the end code.
int32_t handle_code(gif_lzw_decoder *d, int32_t code) {
    uint8_t *stack = d->pixel_stack;
    if (d->old_code == GIF_LZW_MAX_CODES) {
        // The first code of the stream or after a clear: it must be a root and adds no entry.
        if (code >= d->clear_code) {
            return GIFD_ERR_LZW_CODE;
        }
        d->first_pixel = d->suffix_table[code];
        d->old_code = code;
        stack[0] = d->first_pixel;
        emit(&d->out, stack, 1);
        return GIF_LZW_MORE;
    }
    if (code > d->next_code) {
        return GIFD_ERR_LZW_CODE;
    }
    const int32_t read_code = code;
    int32_t depth = 0;
    if (code == d->next_code) {
        // Not in the table yet: the previous string followed by its own first pixel.
        stack[depth++] = d->first_pixel;
        code = d->old_code;
    }
    while (code > d->clear_code) {
        stack[depth++] = d->suffix_table[code];
        code = d->prefix_table[code];
    }
    d->first_pixel = d->suffix_table[code];
    stack[depth++] = d->first_pixel;

    if (d->next_code < GIF_LZW_MAX_CODES) {
        d->prefix_table[d->next_code] = static_cast<uint16_t>(d->old_code);
        d->suffix_table[d->next_code] = d->first_pixel;
        ++d->next_code;
        // The code after the entry that fills the last slot of a width is one bit wider; a
        // full table keeps 12 bits.
        if ((d->next_code & d->code_mask) == 0 && d->next_code < GIF_LZW_MAX_CODES) {
            ++d->code_width;
            d->code_mask += d->next_code;
        }
    }
    d->old_code = read_code;
    emit(&d->out, stack, depth);
    return GIF_LZW_MORE;
}

} // namespace

int32_t gif_lzw_begin(gif_lzw_decoder *d, int32_t min_code_size) {
    if (min_code_size < GIF_LZW_MIN_CODE_SIZE || min_code_size > GIF_LZW_MAX_CODE_SIZE) {
        return GIFD_ERR_CODE_SIZE;
    }
    d->min_code_size = min_code_size;
    d->clear_code = 1 << min_code_size;
    d->end_code = d->clear_code + 1;
    d->bit_buffer = 0;
    d->bit_count = 0;
    d->first_pixel = 0;
    restart_table(d);
    if (uses_strings(d)) {
        gif_lzw_strings_begin(d);
        return GIFD_OK;
    }
    // Entries are only ever added at clear_code + 2 and above, so the roots stay as set here
    // for the whole code stream and a clear code has no table entries to reset.
    for (int32_t i = 0; i < d->clear_code; ++i) {
        d->prefix_table[i] = kNoPrefix;
        d->suffix_table[i] = static_cast<uint8_t>(i);
    }
    return GIFD_OK;
}

int32_t gif_lzw_decode(gif_lzw_decoder *d, const uint8_t *bytes, int32_t length) {
    if (uses_strings(d)) {
        return gif_lzw_decode_strings(d, bytes, length);
    }
    // At most 11 bits are left over after a code is taken, so 8 more always fit the buffer.
    uint32_t bits = d->bit_buffer;
    int32_t count = d->bit_count;
    int32_t result = GIF_LZW_MORE;
    for (int32_t i = 0; i < length && result == GIF_LZW_MORE; ++i) {
        bits |= static_cast<uint32_t>(bytes[i]) << count;
        count += 8;
        while (count >= d->code_width) {
            const int32_t code = static_cast<int32_t>(bits & static_cast<uint32_t>(d->code_mask));
            bits >>= d->code_width;
            count -= d->code_width;
            if (code == d->end_code) {
                result = GIF_LZW_END_CODE;
            } else if (code == d->clear_code) {
                restart_table(d);
            } else {
                result = handle_code(d, code);
            }
            if (result != GIF_LZW_MORE) {
                break;
            }
        }
    }
    d->bit_buffer = bits;
    d->bit_count = count;
    return result;
}
