// The index row writers, the accumulator row writers and background restore must produce the
// same pixel for the same colour in every format: composition at full size, reduced
// composition and the restore between frames all write into the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bound_record.h"
#include "format_examples.h"
#include "pixels/pixel_layout.h"
#include "record/stream_state.h"

using namespace gif_dec;

namespace {

using pixeltest::Bytes;
using pixeltest::Rgb;

// Channel values around every bit a format keeps or drops, plus the extremes.
const uint8_t kLevels[] = {0,  1,   2,   3,   4,   5,   7,   8,   0x12, 0x34, 0x56, 31,  32, 63,
                           64, 127, 128, 129, 216, 233, 236, 248, 251,  252,  253,  254, 255};

std::vector<Rgb> color_spread() {
    std::vector<Rgb> colors;
    for (uint8_t r : kLevels)
        for (uint8_t g : kLevels)
            for (uint8_t b : kLevels) colors.push_back({r, g, b});
    return colors;
}

// One pixel of `color` as background restore writes it: a 1 x 1 frame at (0, 0) of a 1 x 1
// picture, restored from a 256-entry global table whose background entry is the colour.
Bytes restore_one(int32_t format, Rgb color, uint8_t slot, Bytes &table) {
    gif_stream_state state{};
    state.scale_factor = 1;
    state.global_color_table = table.data();
    pixeltest::put_entry(table, slot, color);
    GIF_decoder_context ctx{};
    ctx.state = &state;
    ctx.output_format = format;
    ctx.gct_flag = 128;
    ctx.gct_size = 7;
    ctx.background_index = slot;
    ctx.scaled_width = ctx.scaled_height = 1;
    ctx.frame_width = ctx.frame_height = 1;
    // Restore is bounded by the bound record's own copies.
    testhost::bind_after_frame(ctx, state, table.data());
    state.own.gct_flag = 128;
    state.own.gct_size = 7;
    state.own.picture_width = state.own.picture_height = 1;
    Bytes picture(gif_bytes_per_pixel(format), 0xA5);
    GIF_dispose_background(&ctx, picture.data());
    return picture;
}

TEST(WritersAgree, MergeConvertAndRestoreGiveTheSamePixels) {
    const std::vector<Rgb> colors = color_spread();
    for (int32_t format = 0; format < 8; ++format) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        const size_t bpp = gif_bytes_per_pixel(format);
        // Colours go through the index writer 256 at a time, one table entry each.
        for (size_t first = 0; first < colors.size(); first += 256) {
            const size_t n = std::min<size_t>(256, colors.size() - first);
            Bytes table(3 * 256, 0);
            Bytes indices(n);
            std::vector<int32_t> planes(3 * n);
            for (size_t i = 0; i < n; ++i) {
                const Rgb c = colors[first + i];
                pixeltest::put_entry(table, static_cast<int>(i), c);
                indices[i] = static_cast<uint8_t>(i);
                planes[i] = c.red;
                planes[n + i] = c.green;
                planes[2 * n + i] = c.blue;
            }
            Bytes merged(n * bpp, 0xA5), converted(n * bpp, 0x5A);
            gif_arrayFPOutputformat_merge[format](indices.data(), table.data(), -1, merged.data(),
                                                  static_cast<int32_t>(n));
            gif_arrayFPOutputformat[format](planes.data(), converted.data(),
                                            static_cast<int32_t>(n));
            ASSERT_EQ(merged, converted);
            Bytes restore_table(3 * 256, 0);
            for (size_t i = 0; i < n; ++i) {
                const Rgb c = colors[first + i];
                const Bytes pixel(merged.begin() + i * bpp, merged.begin() + (i + 1) * bpp);
                ASSERT_EQ(restore_one(format, c, static_cast<uint8_t>(i), restore_table), pixel)
                    << "rgb " << int(c.red) << "," << int(c.green) << "," << int(c.blue);
                uint8_t encoded[GIF_MAX_BYTES_PER_PIXEL] = {};
                gif_encode_pixel(format, c.red, c.green, c.blue, encoded);
                ASSERT_EQ(Bytes(encoded, encoded + bpp), pixel);
            }
        }
    }
}

} // namespace
