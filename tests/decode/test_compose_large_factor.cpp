// Reduced composition at the largest factors, fed an index buffer directly: the colour sums of
// a factor x factor square must not wrap, however large the square.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/compose.h"
#include "gif_dec.h"

using namespace gif_dec;

namespace {

// A white square (index 1) of `factor` x `factor` pixels reduced to one RGB888 pixel. Where
// `transparent_rows` is set, every other row is index 0, the transparent key, and the average
// is half white, truncated.
std::vector<uint8_t> reduce_square(int32_t factor, bool transparent_rows) {
    std::vector<uint8_t> indices(static_cast<size_t>(factor) * factor, 1);
    if (transparent_rows)
        for (int32_t y = 0; y < factor; y += 2)
            std::fill(indices.begin() + static_cast<long>(y) * factor,
                      indices.begin() + static_cast<long>(y + 1) * factor, 0);
    std::vector<uint8_t> palette(256 * 3, 0);
    palette[3] = palette[4] = palette[5] = 255;
    gif_frame_indices frame{};
    frame.indices = indices.data();
    frame.extent.width = factor;
    frame.extent.height = factor;
    frame.extent.pixels = factor * factor;
    frame.palette = palette.data();
    frame.transparent_key = transparent_rows ? 0 : -1;
    std::vector<uint8_t> picture(3, 0x5A);
    gif_picture_target target{picture.data(), 3, GIF_OUT_RGB888, false, {0, 0, 1, 1}};
    int32_t accumulators[3] = {0, 0, 0};
    std::vector<uint8_t> palette_room(GIF_REDUCE_PALETTE_BYTES), sums_room(GIF_REDUCE_SUMS_BYTES);
    const gif_reduce_scratch scratch = {palette_room.data(), sums_room.data()};
    gif_compose_reduced(&frame, &target, factor, accumulators, &scratch);
    return picture;
}

TEST(ReducedComposition, SumsDoNotWrapAtLargeFactors) {
    // The last factor whose sums fit 32 bits, and the first beyond it.
    for (int32_t factor : {4104, 4105}) {
        EXPECT_EQ(reduce_square(factor, false), std::vector<uint8_t>(3, 255)) << factor;
        // Rows 0, 2, ... are transparent: (factor / 2) white rows of factor pixels.
        const int64_t white_rows = factor / 2;
        const uint8_t half =
            static_cast<uint8_t>(255 * white_rows * factor / (int64_t(factor) * factor));
        EXPECT_EQ(reduce_square(factor, true), std::vector<uint8_t>(3, half)) << factor;
    }
}

} // namespace
