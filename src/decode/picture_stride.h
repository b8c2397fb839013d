// The distance between the picture's rows: the host's stride (GIF_set_decode_options) or
// packed rows. One rule for the options call, which accepts a stride, and for GIF_decode and
// GIF_dispose_background, which check it again against the output format they are given (the
// host may change output_format after setting the stride).
#ifndef GIFDEC_SRC_DECODE_PICTURE_STRIDE_H
#define GIFDEC_SRC_DECODE_PICTURE_STRIDE_H

#include <stddef.h>
#include <stdint.h>

#include "gif_dec.h"
#include "pixels/pixel_layout.h"

namespace gif_dec {

// Sets *row_bytes to the bytes from one row's start to the next's for a picture of
// width x height pixels (each 0..32767) in `format` (0..9) with stride `stride` (0: packed),
// and returns GIFD_OK; returns GIFD_ERR_OPTION, *row_bytes untouched, for a negative stride, a
// stride below the packed row, one that is not a multiple of 4 for 4-byte pixels (every row
// must start word aligned), or a picture whose last byte lies beyond SIZE_MAX. Every offset
// y x row_bytes + x x bpp of a pixel of the picture is then below SIZE_MAX.
inline int32_t gif_picture_row_bytes(int32_t stride, int32_t format, int32_t width, int32_t height,
                                     size_t *row_bytes) {
    const size_t bytes = static_cast<size_t>(gif_pixel_layouts[format].bytes_per_pixel);
    const size_t packed = static_cast<size_t>(width) * bytes; // at most 131068
    if (stride == 0) {
        *row_bytes = packed;
        return GIFD_OK;
    }
    const size_t rows = height > 0 ? static_cast<size_t>(height) - 1 : 0;
    const size_t pitch = static_cast<size_t>(stride);
    if (stride < 0 || pitch < packed || (bytes == 4 && pitch % 4 != 0) ||
        (rows != 0 && pitch > (SIZE_MAX - packed) / rows)) {
        return GIFD_ERR_OPTION;
    }
    *row_bytes = pitch;
    return GIFD_OK;
}

// Byte offset of picture pixel (x, y), both non-negative and inside a picture that
// gif_picture_row_bytes accepted with `row_bytes`.
inline size_t gif_picture_pixel_offset(size_t row_bytes, int32_t x, int32_t y,
                                       int32_t bytes_per_pixel) {
    return static_cast<size_t>(y) * row_bytes +
           static_cast<size_t>(x) * static_cast<size_t>(bytes_per_pixel);
}

} // namespace gif_dec

#endif
