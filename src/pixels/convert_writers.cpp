// Accumulator row writers: one row of averaged colours, held in three planes (red, green,
// blue, each `count` values long), into pixels: the exported ones of formats 0..7 and the
// library's own of the 32-bit formats (row_writers.h). Every pixel of the run is written, a group
// of pixels per few wide stores where the machine allows (pixel_group.h).
#include "pixels/pixel_group.h"
#include "pixels/pixel_layout.h"
#include "pixels/row_writers.h"

namespace gif_dec {

namespace {

// Only the low byte of each value counts (256 becomes 0, 257 becomes 1): the values are
// averages of 8-bit channels, and nothing here clamps. The cast to unsigned first keeps a
// negative value from reaching a shift.
inline uint32_t low_byte(int32_t value) { return static_cast<uint32_t>(value) & 0xFFu; }

template <int32_t Format>
inline gif_group_word plane_pixel(const int32_t *red, const int32_t *green, const int32_t *blue,
                                  int32_t i) {
    return gif_pixel_value<Format>(low_byte(red[i]), low_byte(green[i]), low_byte(blue[i]));
}

template <int32_t Format>
int32_t convert_row(const int32_t *planes, void *dest, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    constexpr size_t bytes = gif_format_bytes<Format>;
    constexpr int32_t group = static_cast<int32_t>(gif_group_pixels<bytes>);
    const int32_t *red = planes;
    const int32_t *green = planes + count;
    const int32_t *blue = green + count;
    uint8_t *out = static_cast<uint8_t *>(dest);
    int32_t i = 0;
    if (gif_pixel_groups) {
        for (; i + group <= count; i += group, out += group * bytes) {
            gif_group_word v[group];
#pragma GCC unroll 8
            for (int32_t k = 0; k < group; ++k) v[k] = plane_pixel<Format>(red, green, blue, i + k);
            gif_store_group<bytes>(out, v);
        }
    }
    for (; i < count; ++i, out += bytes) {
        gif_store_pixel<Format>(out, low_byte(red[i]), low_byte(green[i]), low_byte(blue[i]));
    }
    return count;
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
