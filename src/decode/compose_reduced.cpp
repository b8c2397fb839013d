// Reduced composition: each square of factor x factor frame pixels becomes one picture pixel,
// the sum of its opaque pixels' colours divided by factor x factor. Transparent pixels, and
// pixels the code stream never reached, add nothing but still count in the divisor, so the
// whole visible rectangle is overwritten. One output row of sums is held at a time, and the
// index buffer is read front to back.
#include "decode/compose.h"

#include <string.h>

#include "pixels/pixel_layout.h"

namespace {

enum {
    // The largest factor whose square sums fit 32 bits: 255 x 4104^2 < 2^32.
    kMaxNarrowFactor = 4104,
    // Above it a frame (at most 32767 pixels wide) has at most this many output columns, so
    // their sums fit a small array of 64-bit values instead of the accumulator planes.
    kMaxWideColumns = 32767 / (kMaxNarrowFactor + 1)
};

// Adds the first `count` pixels of one frame row (count <= columns x factor) into three planes
// of `columns` sums (red, green, blue), moving on to the next column after every `factor`
// pixels.
template <typename Sum>
void add_row(const uint8_t *indices, int32_t count, int32_t factor, const uint8_t *palette,
             int32_t transparent_key, Sum *sums, int32_t columns) {
    Sum *red = sums;
    Sum *green = sums + columns;
    Sum *blue = sums + 2 * columns;
    int32_t column = 0;
    int32_t in_square = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indices[i];
        if (index != transparent_key) {
            const uint8_t *entry = palette + 3 * index; // [B, G, R]
            red[column] += entry[2];
            green[column] += entry[1];
            blue[column] += entry[0];
        }
        if (++in_square == factor) {
            in_square = 0;
            ++column;
        }
    }
}

// Sums the squares of output row `out_row` over the visible `columns`: its `factor` frame rows,
// each only as far as it was decoded.
template <typename Sum>
void sum_output_row(const gif_frame_indices *frame, int32_t out_row, int32_t columns,
                    int32_t factor, bool complete, Sum *sums) {
    memset(sums, 0, sizeof(Sum) * 3 * static_cast<size_t>(columns));
    const gif_decoded_extent *extent = &frame->extent;
    const int32_t square_pixels = columns * factor; // frame pixels of a row that are summed
    for (int32_t i = 0; i < factor; ++i) {
        const int32_t row = out_row * factor + i;
        int32_t count = square_pixels;
        if (!complete) {
            const int32_t decoded = gif_decoded_in_row(extent, row);
            count = decoded < count ? decoded : count;
        }
        const uint8_t *indices = frame->indices + static_cast<size_t>(row) * extent->width;
        add_row(indices, count, factor, frame->palette, frame->transparent_key, sums, columns);
    }
}

// Leaves the averages (0..255) in the accumulator planes, ready for the row writer.
void average_output_row(const gif_frame_indices *frame, int32_t out_row, int32_t columns,
                        int32_t factor, bool complete, int32_t *planes) {
    const int32_t values = 3 * columns;
    if (factor <= kMaxNarrowFactor) {
        // int32_t and uint32_t may alias: the sums are kept unsigned in the planes themselves.
        uint32_t *sums = reinterpret_cast<uint32_t *>(planes);
        sum_output_row(frame, out_row, columns, factor, complete, sums);
        const uint32_t divisor = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
        for (int32_t i = 0; i < values; ++i) {
            sums[i] /= divisor;
        }
        return;
    }
    uint64_t sums[3 * kMaxWideColumns];
    sum_output_row(frame, out_row, columns, factor, complete, sums);
    const uint64_t divisor = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
    for (int32_t i = 0; i < values; ++i) {
        planes[i] = static_cast<int32_t>(sums[i] / divisor);
    }
}

} // namespace

void gif_compose_reduced(const gif_frame_indices *frame, const gif_picture_target *target,
                         int32_t factor, int32_t *accumulators) {
    const gif_picture_rect rect = target->rect;
    const int32_t bytes_per_pixel = gif_bytes_per_pixel(target->format);
    if (rect.width <= 0 || rect.height <= 0 || factor < 1 || bytes_per_pixel == 0) {
        return;
    }
    // Cannot happen for a frame of at most 32767 columns; keeps the local sums in bounds.
    if (factor > kMaxNarrowFactor && rect.width > kMaxWideColumns) {
        return;
    }
    const bool complete = gif_extent_is_complete(&frame->extent);
    const GIF_convert_fn write_row = gif_arrayFPOutputformat[target->format];
    for (int32_t out_row = 0; out_row < rect.height; ++out_row) {
        average_output_row(frame, out_row, rect.width, factor, complete, accumulators);
        uint8_t *dest = target->picture + gif_picture_offset(target->row_pixels, rect.left,
                                                             rect.top + out_row,
                                                             bytes_per_pixel);
        write_row(accumulators, dest, rect.width);
    }
}
