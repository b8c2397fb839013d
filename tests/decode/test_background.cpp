// Restore to background: which colour, which pixels, in every format and reduction factor.
#include <gtest/gtest.h>

#include <vector>

#include "bound_record.h"
#include "decode/picture_rect.h"
#include "record/stream_state.h"
#include "setup/decode_options.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xA5;

struct Area {
    int32_t left, top, width, height;
};
constexpr Area kNone = {0, 0, 0, 0};

struct RestoreCase {
    const char *name;
    int32_t format;
    int32_t factor;
    int16_t picture_width, picture_height; // scaled_width, scaled_height
    int16_t left, top, width, height;      // the previous frame, full-size screen pixels
    uint8_t transparent_flag, gct_flag, gct_size, background_index;
    Area filled; // in picture pixels
    Bytes pixel; // what every filled pixel holds
};

// The global table's entry 1 is red 0x12, green 0x34, blue 0x56 and entry 2 white; every
// other entry is black. Cases whose colour must not come from the table expect the default
// colour, red 236, green 233, blue 216.
const RestoreCase kCases[] = {
    // Colour choice.
    {"entry_rgb888", 0, 1, 4, 4, 1, 1, 2, 2, 0, 128, 1, 1, {1, 1, 2, 2}, {0x12, 0x34, 0x56}},
    {"entry_bgr888", 4, 1, 4, 4, 1, 1, 2, 2, 0, 128, 1, 1, {1, 1, 2, 2}, {0x56, 0x34, 0x12}},
    {"entry_rgb565", 1, 1, 4, 4, 1, 1, 2, 2, 0, 128, 1, 1, {1, 1, 2, 2}, {0xAA, 0x11}},
    {"entry_bgr565", 5, 1, 4, 4, 1, 1, 2, 2, 0, 128, 1, 1, {1, 1, 2, 2}, {0xA2, 0x51}},
    {"white_rgb555", 2, 1, 3, 2, 0, 0, 3, 2, 0, 128, 7, 2, {0, 0, 3, 2}, {0xFE, 0xFF}},
    {"transparent_frame_gets_default",
     0,
     1,
     4,
     4,
     1,
     1,
     2,
     2,
     1,
     128,
     1,
     1,
     {1, 1, 2, 2},
     {0xEC, 0xE9, 0xD8}},
    {"no_global_table_gets_default",
     1,
     1,
     4,
     4,
     1,
     1,
     2,
     2,
     0,
     0,
     1,
     1,
     {1, 1, 2, 2},
     {0x5B, 0xEF}},
    {"index_past_two_entries_gets_default",
     3,
     1,
     4,
     4,
     0,
     0,
     1,
     1,
     0,
     128,
     0,
     2,
     {0, 0, 1, 1},
     {0xEC, 0xE8, 0xD8}},
    {"last_of_two_entries", 3, 1, 4, 4, 0, 0, 1, 1, 0, 128, 0, 1, {0, 0, 1, 1}, {0x10, 0x34, 0x54}},
    {"default_bgr555", 6, 1, 4, 4, 3, 3, 1, 1, 1, 128, 1, 1, {3, 3, 1, 1}, {0x7A, 0xDF}},
    {"default_bgr666", 7, 1, 4, 4, 0, 3, 4, 1, 0, 0, 1, 1, {0, 3, 4, 1}, {0xD8, 0xE8, 0xEC}},
    // Reduced pictures: the rectangle is mapped like a reduced frame.
    {"factor_2", 2, 2, 8, 4, 5, 3, 7, 5, 0, 128, 1, 1, {2, 1, 3, 2}, {0x94, 0x11}},
    {"factor_3", 5, 3, 5, 5, 3, 6, 9, 4, 0, 128, 1, 1, {1, 2, 3, 1}, {0xA2, 0x51}},
    {"factor_3_two_pixels_wide", 0, 3, 4, 4, 0, 0, 2, 9, 0, 128, 1, 1, kNone, {}},
    {"factor_2_one_row_high", 0, 2, 4, 4, 0, 0, 8, 1, 0, 128, 1, 1, kNone, {}},
    // Clipping to the picture.
    {"clipped_right_and_bottom", 1, 1, 4, 3, 2, 1, 5, 5, 0, 128, 1, 1, {2, 1, 2, 2}, {0xAA, 0x11}},
    {"clipped_reduced", 0, 2, 4, 4, 4, 6, 8, 8, 0, 128, 1, 1, {2, 3, 2, 1}, {0x12, 0x34, 0x56}},
    {"right_of_picture", 0, 1, 4, 3, 4, 0, 2, 2, 0, 128, 1, 1, kNone, {}},
    {"below_picture", 5, 1, 4, 3, 0, 3, 2, 2, 0, 128, 1, 1, kNone, {}},
    {"negative_left", 0, 1, 4, 3, -32768, 0, 10, 3, 0, 128, 1, 1, kNone, {}},
    {"negative_top", 1, 1, 4, 3, 0, -1, 4, 10, 0, 128, 1, 1, kNone, {}},
    {"negative_left_reduced", 0, 2, 4, 3, -1, 0, 8, 6, 0, 128, 1, 1, kNone, {}},
    {"zero_width", 0, 1, 4, 3, 0, 0, 0, 3, 0, 128, 1, 1, kNone, {}},
    {"negative_height", 0, 1, 4, 3, 0, 0, 4, -3, 0, 128, 1, 1, kNone, {}},
    // Rows longer than the pieces the fill is copied in, ending inside a piece.
    {"wide_rgb888", 0, 1, 300, 3, 7, 1, 250, 2, 0, 128, 1, 1, {7, 1, 250, 2}, {0x12, 0x34, 0x56}},
    {"wide_rgb565", 1, 1, 300, 2, 1, 0, 400, 2, 0, 128, 1, 1, {1, 0, 299, 2}, {0xAA, 0x11}},
    {"wide_default_bgr666",
     7,
     1,
     131,
     2,
     0,
     1,
     131,
     1,
     1,
     128,
     1,
     1,
     {0, 1, 131, 1},
     {0xD8, 0xE8, 0xEC}},
    // No such format: nothing at all is written.
    {"format_8", 8, 1, 4, 3, 0, 0, 4, 3, 0, 128, 1, 1, kNone, {}},
    {"format_minus_1", -1, 1, 4, 3, 0, 0, 4, 3, 0, 128, 1, 1, kNone, {}},
};

int32_t bytes_per_pixel(int32_t format) {
    return format == 1 || format == 2 || format == 5 || format == 6 ? 2 : 3;
}

// Restores case `c` into a picture at an odd address between guard bytes and checks every
// byte of it.
void check_restore(const RestoreCase &c) {
    Bytes table(3 * 256, 0);
    table[3] = 0x56, table[4] = 0x34, table[5] = 0x12; // entry 1, stored blue, green, red
    table[6] = table[7] = table[8] = 0xFF;             // entry 2
    gif_stream_state state{};
    gif_dec::gif_default_decode_settings(&state.options);
    state.scale_factor = c.factor;
    state.global_color_table = table.data();
    GIF_decoder_context ctx{};
    ctx.state = &state;
    ctx.output_format = c.format;
    ctx.scaled_width = c.picture_width;
    ctx.scaled_height = c.picture_height;
    ctx.frame_left = c.left;
    ctx.frame_top = c.top;
    ctx.frame_width = c.width;
    ctx.frame_height = c.height;
    ctx.transparent_flag = c.transparent_flag;
    ctx.gct_flag = c.gct_flag;
    ctx.gct_size = c.gct_size;
    ctx.background_index = c.background_index;
    ctx.disposal_method = 2;
    // Restore is bounded by the bound record's own copies.
    testhost::bind_after_frame(ctx, state, table.data());
    state.own.picture_width = c.picture_width;
    state.own.picture_height = c.picture_height;
    state.own.gct_flag = c.gct_flag;
    state.own.gct_size = c.gct_size;

    const int32_t bpp = bytes_per_pixel(c.format);
    const size_t picture_bytes = size_t(bpp) * c.picture_width * c.picture_height;
    Bytes buffer(picture_bytes + 2, kUntouched);
    Bytes expected = buffer;
    for (int32_t y = c.filled.top; y < c.filled.top + c.filled.height; ++y) {
        for (int32_t x = c.filled.left; x < c.filled.left + c.filled.width; ++x) {
            std::copy(c.pixel.begin(), c.pixel.end(),
                      expected.begin() + 1 + bpp * (y * c.picture_width + x));
        }
    }
    const GIF_decoder_context before = ctx;
    GIF_dispose_background(&ctx, buffer.data() + 1);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(ctx.disposal_method, before.disposal_method);

    // The decode driver clips its composition through the same mapping.
    if (c.format >= 0 && c.format < 8) {
        const gif_screen_rect frame = {c.left, c.top, c.width, c.height};
        const gif_picture_rect rect =
            gif_dec::gif_map_frame_rect(&frame, c.factor, c.picture_width, c.picture_height);
        EXPECT_EQ(rect.left, c.filled.left);
        EXPECT_EQ(rect.top, c.filled.top);
        EXPECT_EQ(rect.width, c.filled.width);
        EXPECT_EQ(rect.height, c.filled.height);
    }
}

TEST(BackgroundRestore, FillsExactlyTheMappedRectangle) {
    for (const RestoreCase &c : kCases) {
        SCOPED_TRACE(c.name);
        check_restore(c);
    }
}

TEST(PictureRect, AFactorBelowOneMapsNothing) {
    const gif_screen_rect frame = {0, 0, 4, 4};
    for (int32_t factor : {0, -1}) {
        const gif_picture_rect rect = gif_dec::gif_map_frame_rect(&frame, factor, 8, 8);
        EXPECT_EQ(rect.width, 0) << factor;
        EXPECT_EQ(rect.height, 0) << factor;
    }
    EXPECT_EQ(gif_dec::gif_map_frame_rect(&frame, 1, 8, 8).width, 4);
}

TEST(PictureRect, OffsetsOfTheLargestPictureDoNotOverflow) {
    EXPECT_EQ(gif_dec::gif_picture_offset(32767, 32766, 32766, 3),
              size_t(3) * (size_t(32766) * 32767 + 32766));
}

} // namespace
