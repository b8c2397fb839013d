// Restore to background: fills a frame's rectangle with the stream's background colour, or with
// the default colour where the stream gives none usable (see background.h).
#include "decode/background.h"

#include <string.h>

#include "decode/picture_stride.h"
#include "pixels/pixel_layout.h"
#include "reader/color_table.h"
#include "record/call_order.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// A run of the fill pixel, copied into the picture a piece at a time. Its length is a multiple
// of every pixel size, so every piece starts on a pixel. (Built apart rather than copied from
// the picture's first filled row: the picture may be memory that is slow to read.)
//
// On a 32-bit target the C library's copy measures at about half an instruction a byte here,
// so a row is filled by doubleword stores from registers instead: bytes up to an 8-byte
// boundary, then the 24 bytes that repeat from there (a whole number of pixels of every size)
// stored four turns at a time, then a copy of the rest. The pattern then needs the bytes up to
// the boundary and four turns after them.
#if GIF_MOVE_BY_WORDS
constexpr size_t kPatternBytes = 108; // at least 7 + 96, a whole number of pixels of each size
#else
constexpr size_t kPatternBytes = 192;
#endif
static_assert(kPatternBytes % 2 == 0 && kPatternBytes % 3 == 0 && kPatternBytes % 4 == 0,
              "pieces start on a pixel");

// Fills `count` bytes from `out`, which starts on a pixel, with the pattern.
inline void fill_row(uint8_t *out, size_t count, const uint8_t (&pattern)[kPatternBytes]) {
#if GIF_MOVE_BY_WORDS
    size_t head = (0u - reinterpret_cast<uintptr_t>(out)) & 7;
    head = head < count ? head : count;
    for (size_t i = 0; i < head; ++i) out[i] = pattern[i];
    const uint8_t *const from = pattern + head; // the pattern as it goes on at the boundary
    uint8_t *at = static_cast<uint8_t *>(__builtin_assume_aligned(out + head, 8));
    size_t left = count - head;
    uint64_t turn[3]; // held in registers
    memcpy(turn, from, sizeof turn);
    for (; left >= 96; left -= 96, at += 96) {
#pragma GCC unroll 12
        for (size_t k = 0; k < 12; ++k) memcpy(at + 8 * k, &turn[k % 3], sizeof turn[0]);
    }
    memcpy(at, from, left);
#else
    // Whole pieces are copies of a fixed size, which compile to a few wide moves.
    size_t left = count;
    for (; left >= kPatternBytes; left -= kPatternBytes, out += kPatternBytes) {
        memcpy(out, pattern, kPatternBytes);
    }
    memcpy(out, pattern, left);
#endif
}

// The [B, G, R] entry to fill with. A frame with a transparent colour is restored to the
// default colour (the host's, GIF_decode_options.default_color, red 236 green 233 blue 216 until
// set): its transparent pixels showed whatever lay below, not the background entry.
// The table is the one the library read (none when the stream has none, whatever `gct_flag`
// says), and an index past its 2^(gct_size + 1) entries would read past it.
const uint8_t *background_entry(const gif_stream_state *st, const gif_background_choice *choice) {
    const gif_stream_bounds *own = &st->own;
    const uint8_t *table = st->global_color_table;
    const uint8_t *default_entry = st->options.default_bgr;
    if (choice->transparent_flag != 0 || choice->gct_flag == 0 || own->gct_flag == 0 ||
        table == nullptr) {
        return default_entry;
    }
    const int32_t entries = gif_color_table_entries(own->gct_size);
    if (choice->background_index >= entries) {
        return default_entry;
    }
    return table + 3 * choice->background_index;
}

} // namespace

void gif_restore_background(const gif_stream_state *st, const gif_screen_rect *frame,
                            const gif_background_choice *choice, int32_t format, uint8_t *picture) {
    const uint8_t *entry = background_entry(st, choice);
    uint8_t pixel[GIF_MAX_BYTES_PER_PIXEL];
    const int32_t bytes = gif_encode_pixel(format, entry[2], entry[1], entry[0], pixel);
    if (bytes == 0) {
        return; // no such output format
    }
    if (format == GIF_OUT_ARGB8888) {
        // The browser's view: a restored rectangle shows what lies behind the picture.
        memset(pixel, 0, sizeof pixel);
    }
    uint8_t pattern[kPatternBytes];
    for (size_t at = 0; at < kPatternBytes; at += static_cast<size_t>(bytes)) {
        memcpy(pattern + at, pixel, static_cast<size_t>(bytes));
    }
    // Rows of `row_pixels`, at most the picture's own width: the picture the library knows
    // holds picture_height such rows, the host's stride apart when it set one (checked again
    // here against `format`), else packed rows of `row_pixels`.
    int32_t row_pixels = choice->row_pixels < 0 ? 0 : choice->row_pixels;
    if (row_pixels > st->own.picture_width) row_pixels = st->own.picture_width;
    size_t pitch = 0;
    if (gif_picture_row_bytes(st->options.picture_stride, format, st->own.picture_width,
                              st->own.picture_height, &pitch) != GIFD_OK) {
        return; // a stride that does not suit the format: GIF_decode refuses it
    }
    if (st->options.picture_stride == 0) {
        pitch = static_cast<size_t>(row_pixels) * static_cast<size_t>(bytes);
    }
    const gif_picture_rect rect =
        gif_dec::gif_map_frame_rect(frame, st->scale_factor, row_pixels, st->own.picture_height);
    const size_t fill_bytes = static_cast<size_t>(rect.width) * static_cast<size_t>(bytes);
    for (int32_t row = 0; row < rect.height; ++row) {
        uint8_t *out = picture + gif_picture_pixel_offset(pitch, rect.left, rect.top + row, bytes);
        fill_row(out, fill_bytes, pattern);
    }
}

void gif_restore_context_frame(const GIF_decoder_context *ctx, const gif_stream_state *st,
                               uint8_t *picture) {
    const gif_screen_rect frame = {ctx->frame_left, ctx->frame_top, ctx->frame_width,
                                   ctx->frame_height};
    gif_background_choice choice;
    choice.transparent_flag = ctx->transparent_flag;
    choice.gct_flag = ctx->gct_flag;
    choice.background_index = ctx->background_index;
    choice.row_pixels = ctx->scaled_width;
    gif_restore_background(st, &frame, &choice, ctx->output_format, picture);
}

} // namespace gif_dec

using namespace gif_dec;

// The host's restore: the frame the context describes (the latest frame, as GIF_decode left
// it, or whatever the host wrote), its colour and row length also the context's, each bounded
// by the stream's own record (see gif_restore_background). Needs a bound stream whose global
// table is still where it was bound, and is not taken from inside the callback.
extern "C" void GIF_dispose_background(const GIF_decoder_context *ctx, uint8_t *picture) {
    gif_stream_state *st = nullptr;
    if (gif_check_stream_record(ctx, &st) != GIFD_OK || picture == nullptr) {
        return;
    }
    if (!gif_format_is_valid(ctx->output_format) ||
        !gif_picture_is_aligned(ctx->output_format, picture)) {
        return;
    }
    if (st->own.gct_flag && !gif_blocks_in_place(ctx, st, 1, 1)) {
        return;
    }
    gif_restore_context_frame(ctx, st, picture);
}
