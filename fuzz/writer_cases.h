// Fuzz cases for the exported pixel writers: the index row writers, the accumulator row
// writers and background restore, each called directly with counts, keys, planes, rectangles
// and formats from the fuzz input, each writing into guarded buffers sized for its arguments.
#ifndef GIFDEC_FUZZ_WRITER_CASES_H
#define GIFDEC_FUZZ_WRITER_CASES_H

#include "driver_common.h"
#include "pixel_reference.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/decode_options.h"

namespace fuzzdrv {

// The writers' range is 0..32767 pixels; now and then the count goes past it, where all that
// is required is that nothing outside the run changes.
inline int32_t fuzz_count(ByteReader &in) {
    uint8_t kind = in.u8();
    if (kind < 8) return static_cast<int32_t>(in.range(INT32_MIN, 0));
    if (kind < 16) return static_cast<int32_t>(in.range(32760, 40000));
    return static_cast<int32_t>(in.range(0, 1200));
}

inline void merge_case(ByteReader &in, Report &r) {
    const int32_t format = in.u8() & 7;
    const int32_t count = fuzz_count(in);
    const uint8_t key_kind = in.u8();
    int32_t key = -1;
    if (key_kind >= 64)
        key = in.u8();
    else if (key_kind >= 32)
        key = static_cast<int32_t>(in.u32());
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(format));

    GuardedBuffer indices(n), table(768), dest(n * bpp, 0x3C);
    fill_from(in, indices.data(), n);
    fill_from(in, table.data(), 768);
    GIF_merge_fn fn = gif_arrayFPOutputformat_merge[format];
    const uint8_t *end = fn(indices.data(), table.data(), key, dest.data(), count);

    if (!indices.guards_intact() || !table.guards_intact() || !dest.guards_intact())
        r.fail("merge writer: a write outside its buffers", format, count);
    if (count <= 32767 && end != indices.data() + n)
        r.fail("merge writer: result is not the row advanced by count", format, count);
    if (count > 32767 && (end < indices.data() || end > indices.data() + n))
        r.fail("merge writer: result outside the row", format, count);
    if (count > 32767) return;
    for (size_t i = 0; i < n; ++i) {
        uint8_t expected[3] = {0x3C, 0x3C, 0x3C};
        const uint8_t index = indices.data()[i];
        if (index != key) {
            const uint8_t *e = table.data() + 3 * index;
            reference_pixel(format, e[2], e[1], e[0], expected);
        }
        if (memcmp(dest.data() + i * bpp, expected, bpp) != 0) {
            r.fail("merge writer: wrong pixel", format, static_cast<long>(i));
            return;
        }
    }
}

inline void convert_case(ByteReader &in, Report &r) {
    const int32_t format = in.u8() & 7;
    const int32_t count = fuzz_count(in);
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(format));

    GuardedBuffer planes(n * 3 * sizeof(int32_t)), dest(n * bpp, 0x3C);
    fill_from(in, planes.data(), planes.size());
    GIF_convert_fn fn = gif_arrayFPOutputformat[format];
    const int32_t *values = reinterpret_cast<const int32_t *>(planes.data());
    const int32_t written = fn(values, dest.data(), count);

    if (!planes.guards_intact() || !dest.guards_intact())
        r.fail("convert writer: a write outside its buffers", format, count);
    if (count > 32767) return;
    if (written != static_cast<int32_t>(n)) r.fail("convert writer: result", format, written);
    for (size_t i = 0; i < n; ++i) {
        uint8_t expected[3];
        reference_pixel(format, static_cast<uint8_t>(values[i]),
                        static_cast<uint8_t>(values[n + i]),
                        static_cast<uint8_t>(values[2 * n + i]), expected);
        if (memcmp(dest.data() + i * bpp, expected, bpp) != 0) {
            r.fail("convert writer: wrong pixel", format, static_cast<long>(i));
            return;
        }
    }
}

// Background restore with a context made up from the input: any rectangle, factor, picture
// size, table size, background index and format.
inline void dispose_case(ByteReader &in, Report &r) {
    GIF_decoder_context ctx{};
    GuardedBuffer state_block(sizeof(gif_stream_state));
    gif_stream_state *st = reinterpret_cast<gif_stream_state *>(state_block.data());
    ctx.state = st;
    ctx.output_format = static_cast<int32_t>(in.range(-1, 11));
    ctx.transparent_flag = in.u8() & 1;
    ctx.gct_flag = in.u8() & 0x80;
    ctx.gct_size = in.u8() & 7;
    ctx.background_index = in.u8();
    const bool wide = in.u8() & 1;
    auto coordinate = [&in, wide]() {
        return static_cast<int16_t>(wide ? in.u16() : in.range(-4, 90));
    };
    ctx.frame_left = coordinate();
    ctx.frame_top = coordinate();
    ctx.frame_width = coordinate();
    ctx.frame_height = coordinate();
    st->scale_factor = static_cast<int32_t>(in.u8() < 16 ? in.range(-2, 40000) : in.range(1, 6));
    ctx.scaled_width = static_cast<int16_t>(in.range(0, 80));
    ctx.scaled_height = static_cast<int16_t>(in.range(0, 80));

    const size_t entries = size_t(2) << ctx.gct_size;
    GuardedBuffer table(3 * entries);
    fill_from(in, table.data(), table.size());
    st->global_color_table = ctx.gct_flag ? table.data() : nullptr;
    const bool known_format = ctx.output_format >= 0 && ctx.output_format <= 9;
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(ctx.output_format));
    const size_t w = static_cast<size_t>(ctx.scaled_width),
                 h = static_cast<size_t>(ctx.scaled_height);
    GuardedBuffer picture(w * h * bpp, 0x3C);

    // Bound as GIF_decoder_init binds a record: restore is bounded by the record's own copies,
    // so the published fields it is called with may hold anything. The colour and the row
    // length it takes from them are honoured, bounded by those copies.
    ctx.mem_blocks[0].base = st;
    ctx.mem_blocks[1].base = table.data();
    gif_dec::gif_record_begin(st);
    st->phase = gif_dec::GIF_PHASE_FRAME_DECODED;
    st->own.bound[0] = st;
    st->own.bound[1] = table.data();
    st->own.picture_width = ctx.scaled_width;
    st->own.picture_height = ctx.scaled_height;
    st->own.gct_flag = ctx.gct_flag;
    st->own.gct_size = ctx.gct_size;
    GIF_decoder_context published = ctx;
    published.scaled_width = static_cast<int16_t>(in.u16());
    published.scaled_height = static_cast<int16_t>(in.u16());
    published.gct_flag = in.u8();
    published.gct_size = in.u8();
    published.background_index = in.u8();
    // The default colour as GIF_set_decode_options stores it, red 236 green 233 blue 216
    // unless the input sets one (read last, so that older inputs keep their meaning).
    gif_dec::gif_default_decode_settings(&st->options);
    if (in.u8() & 1) {
        for (int c = 2; c >= 0; --c) st->options.default_bgr[c] = in.u8(); // red first
    }
    const uint8_t *dflt = st->options.default_bgr;
    GIF_dispose_background(&published, picture.data());

    if (!picture.guards_intact() || !table.guards_intact() || !state_block.guards_intact())
        r.fail("background restore: a write outside its buffers", ctx.output_format, 0);
    // The mapped rectangle, clipped to the picture (truncating division, as a reduced frame is
    // placed). Pixels outside it never change; inside it, for a rectangle that starts on the
    // picture, every pixel becomes the background colour.
    const int32_t f = st->scale_factor;
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (f >= 1 && known_format) {
        x0 = ctx.frame_left / f;
        y0 = ctx.frame_top / f;
        x1 = x0 + ctx.frame_width / f;
        y1 = y0 + ctx.frame_height / f;
    }
    const bool starts_on_picture = ctx.frame_left >= 0 && ctx.frame_top >= 0;
    uint8_t colour[4] = {0, 0, 0, 0};
    bool colour_known = known_format;
    if (ctx.output_format == GIF_OUT_ARGB8888) {
        // The browser's view restores to transparent: colour stays 0x00000000.
    } else if (known_format) {
        if (ctx.transparent_flag || !published.gct_flag || !ctx.gct_flag) {
            reference_pixel(ctx.output_format, dflt[2], dflt[1], dflt[0], colour);
        } else if (published.background_index < entries) {
            const uint8_t *e = table.data() + 3 * published.background_index;
            reference_pixel(ctx.output_format, e[2], e[1], e[0], colour);
        } else {
            colour_known = false; // the colour of an index past the table is the library's choice
        }
    }
    // Rows of the published row length, clipped to 0 .. the picture's own width.
    const size_t row = published.scaled_width < 0 ? 0
                       : static_cast<size_t>(published.scaled_width) > w
                           ? w
                           : static_cast<size_t>(published.scaled_width);
    const uint8_t untouched[4] = {0x3C, 0x3C, 0x3C, 0x3C};
    for (size_t p = 0; p < w * h; ++p) {
        const uint8_t *px = picture.data() + p * bpp;
        const size_t x = row ? p % row : 0, y = row ? p / row : h;
        const bool inside = y < h && static_cast<long>(x) >= x0 && static_cast<long>(x) < x1 &&
                            static_cast<long>(y) >= y0 && static_cast<long>(y) < y1;
        if (!inside && memcmp(px, untouched, bpp) != 0) {
            r.fail("background restore: a pixel outside the rectangle changed",
                   static_cast<long>(x), static_cast<long>(y));
            return;
        }
        if (inside && starts_on_picture && colour_known && memcmp(px, colour, bpp) != 0) {
            r.fail("background restore: a pixel inside the rectangle is not the background",
                   static_cast<long>(x), static_cast<long>(y));
            return;
        }
    }
}

} // namespace fuzzdrv

#endif
