// Accumulator row writers: one row of averaged colours, held in three planes (red, green,
// blue, each `count` values long), into pixels: the exported ones of formats 0..7 and the
// library's own of the 32-bit formats (row_writers.h). Every pixel of the run is written.
//
// One function serves every format, the layout read at run time (kRowWriterCopies): the
// composition writes through these only the rows its own loops do not (at factor 2 the last
// row of a frame and rows cut short, in the formats without factor-2 loops and at other
// factors every row), and make bench-arm finds no file where copies per format would pay for
// their 2 KiB of ARM11 code. A copy writes a group of pixels per few wide stores where the
// machine allows (pixel_group.h).
#include "pixels/pixel_group.h"
#include "pixels/pixel_layout.h"
#include "pixels/row_writers.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// True when each RGB format (and GIF_OUT_XRGB8888) has a writer of its own; see the file's head.
constexpr bool kRowWriterCopies = false;

// Only the low byte of each value counts (256 becomes 0, 257 becomes 1): the values are
// averages of 8-bit channels, and nothing here clamps. The cast to unsigned first keeps a
// negative value from reaching a shift.
inline uint32_t low_byte(int32_t value) { return static_cast<uint32_t>(value) & 0xFFu; }

// The row of an RGB format (or GIF_OUT_XRGB8888; GIF_ANY_FORMAT: `format`, any of them) from
// planes red, green and blue. A BGR format's row is its RGB twin's with the red and blue planes
// exchanged (the same bytes, as the format is the same packing with the two channels
// exchanged), so only the RGB formats have a copy. `count` is 1 or more (convert_row).
template <int32_t Format>
GIF_NOINLINE int32_t convert_planes(int32_t format, const int32_t *red, const int32_t *green,
                                    const int32_t *blue, void *dest, int32_t count) {
    const gif_pixel_layout layout = gif_layout_for<Format>(format);
    uint8_t *out = static_cast<uint8_t *>(dest);
    int32_t i = 0;
    if constexpr (gif_pixel_groups && Format != GIF_ANY_FORMAT) {
        constexpr size_t bytes = gif_format_bytes<Format>;
        constexpr int32_t group = static_cast<int32_t>(gif_group_pixels<bytes>);
        for (; i + group <= count; i += group, out += group * bytes) {
            gif_group_word v[group];
#pragma GCC unroll 8
            for (int32_t k = 0; k < group; ++k) {
                v[k] = gif_pixel_value<Format>(low_byte(red[i + k]), low_byte(green[i + k]),
                                               low_byte(blue[i + k]));
            }
            gif_store_group<bytes>(out, v);
        }
    }
    for (; i < count; ++i, out += layout.bytes_per_pixel) {
        gif_store_pixel_bytes(
            out,
            gif_layout_pixel_value(layout, low_byte(red[i]), low_byte(green[i]), low_byte(blue[i])),
            layout.bytes_per_pixel);
    }
    return count;
}

// The row of format `Format` from `planes`: its RGB twin's copy (the red and blue planes
// exchanged for a BGR format), or the one for all formats.
template <int32_t Format>
int32_t convert_row(const int32_t *planes, void *dest, int32_t count) {
    constexpr int32_t twin = gif_rgb_twin(Format);
    constexpr int32_t copy = kRowWriterCopies && GIF_COPIES_PER_FORMAT ? twin : GIF_ANY_FORMAT;
    // Before the planes are located: a count of 0 or less writes nothing and places no plane.
    if (count <= 0) {
        return 0;
    }
    const int32_t *first = planes;
    const int32_t *last = planes + 2 * count;
    if constexpr (gif_pixel_layouts[Format].blue_first) {
        first = last;
        last = planes;
    }
    return convert_planes<copy>(twin, first, planes + count, last, dest, count);
}

// The 32-bit formats' pixels are opaque averages in both: what a square wholly of decoded,
// opaque pixels becomes in either.
int32_t convert_xrgb8888(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_XRGB8888>(planes, dest, count);
}

} // namespace

} // namespace gif_dec

using namespace gif_dec;

extern "C" {

int32_t GIF_Convert_RGB888(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_RGB888>(planes, dest, count);
}

int32_t GIF_Convert_RGB565(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_RGB565>(planes, dest, count);
}

int32_t GIF_Convert_RGB555(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_RGB555>(planes, dest, count);
}

int32_t GIF_Convert_RGB666(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_RGB666>(planes, dest, count);
}

int32_t GIF_Convert_BGR888(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_BGR888>(planes, dest, count);
}

int32_t GIF_Convert_BGR565(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_BGR565>(planes, dest, count);
}

int32_t GIF_Convert_BGR555(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_BGR555>(planes, dest, count);
}

int32_t GIF_Convert_BGR666(const int32_t *planes, void *dest, int32_t count) {
    return convert_row<GIF_OUT_BGR666>(planes, dest, count);
}

// Indexed by output format code.
const GIF_convert_fn gif_arrayFPOutputformat[8] = {
    GIF_Convert_RGB888, GIF_Convert_RGB565, GIF_Convert_RGB555, GIF_Convert_RGB666,
    GIF_Convert_BGR888, GIF_Convert_BGR565, GIF_Convert_BGR555, GIF_Convert_BGR666,
};

} // extern "C"

namespace gif_dec {

const GIF_convert_fn gif_convert_rows[GIF_FORMAT_COUNT] = {
    GIF_Convert_RGB888, GIF_Convert_RGB565, GIF_Convert_RGB555, GIF_Convert_RGB666,
    GIF_Convert_BGR888, GIF_Convert_BGR565, GIF_Convert_BGR555, GIF_Convert_BGR666,
    convert_xrgb8888,   convert_xrgb8888,
};

} // namespace gif_dec
