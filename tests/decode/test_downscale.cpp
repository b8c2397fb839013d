// Reduced composition: squares of factor x factor frame pixels averaged into one picture pixel,
// over the picture (the default) and transparent as black (the option).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode_rig.h"
#include "pixel_rules.h"

namespace {

using decoderig::filled;
using decoderig::frame;
using decoderig::set_rgb;
using gifhost::GifFrame;
using gifhost::Rgb;

struct Pixel {
    int x, y;
    Rgb colour;
};

// An 8 x 8 screen reduced to fit 4 x 4: factor 2, a picture of 4 x 4 pixels.
struct DownscaleCase {
    const char *name;
    std::vector<Rgb> table;
    GifFrame frame;
    std::vector<Pixel> changed; // over the picture; every other picture pixel keeps the fill
    // Under GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK, where that differs.
    std::optional<std::vector<Pixel>> changed_as_black = std::nullopt;
};

GifFrame transparent(GifFrame f, uint8_t index) {
    f.has_gce = true;
    f.transparent = true;
    f.transparent_index = index;
    return f;
}

std::vector<uint8_t> square_with_edges(uint8_t inside, uint8_t edge) {
    std::vector<uint8_t> v(25, inside);
    for (int i = 0; i < 5; ++i) v[i * 5 + 4] = v[4 * 5 + i] = edge; // column 4 and row 4
    return v;
}

const Rgb kRed = {255, 0, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kOdd = {13, 77, 201};
const Rgb kGrey = {200, 100, 40};

const DownscaleCase kCases[] = {
    {"partial_squares_at_the_edges_are_dropped",
     {kOdd, kRed},
     frame(0, 0, 5, 5, square_with_edges(0, 1)),
     {{0, 0, kOdd}, {1, 0, kOdd}, {0, 1, kOdd}, {1, 1, kOdd}}},
    {"placement_divides_the_offsets",
     {kOdd},
     frame(5, 3, 4, 4, std::vector<uint8_t>(16, 0)),
     {{2, 1, kOdd}, {3, 1, kOdd}, {2, 2, kOdd}, {3, 2, kOdd}}},
    // Over the fill 0x77 (119): (255 + 2 x 119) / 4, (0 + 2 x 119) / 4.
    {"transparent_pixels_show_the_picture",
     {{9, 9, 9}, kRed, kBlue},
     transparent(frame(0, 0, 2, 2, {1, 2, 0, 0}), 0),
     {{0, 0, {123, 59, 123}}},
     std::vector<Pixel>{{0, 0, {63, 0, 63}}}},
    {"averages_truncate",
     {{1, 0, 0}, {2, 0, 0}},
     frame(0, 0, 2, 2, {0, 1, 1, 1}),
     {{0, 0, {1, 0, 0}}}},
    {"a_uniform_square_keeps_its_colour",
     {{0, 0, 0}, kOdd},
     frame(2, 2, 2, 2, {1, 1, 1, 1}),
     {{1, 1, kOdd}}},
    {"frame_narrower_than_the_factor_writes_nothing", {kOdd}, frame(0, 0, 1, 4, {0, 0, 0, 0}), {}},
    {"frame_shorter_than_the_factor_writes_nothing", {kOdd}, frame(0, 0, 4, 1, {0, 0, 0, 0}), {}},
    {"wholly_transparent_frame_keeps_the_picture",
     {kOdd, kRed},
     transparent(frame(0, 0, 4, 2, std::vector<uint8_t>(8, 1)), 1),
     {},
     std::vector<Pixel>{{0, 0, {0, 0, 0}}, {1, 0, {0, 0, 0}}}},
    // 3 of 8 pixels decoded: the rest count as transparent. Over the fill: (400 + 2 x 119) / 4
    // and (200 + 3 x 119) / 4 for red.
    {"pixels_never_decoded_count_as_transparent",
     {kGrey},
     frame(0, 0, 4, 2, {0, 0, 0}),
     {{0, 0, {159, 109, 79}}, {1, 0, {139, 114, 99}}},
     std::vector<Pixel>{{0, 0, {100, 50, 20}}, {1, 0, {50, 25, 10}}}},
    // Reaches 2 pixels past the screen: clipped to the picture's last column and row.
    {"clipped_to_the_picture",
     {kOdd},
     frame(6, 6, 4, 4, std::vector<uint8_t>(16, 0)),
     {{3, 3, kOdd}}},
};

class Downscale : public ::testing::TestWithParam<size_t> {};

TEST_P(Downscale, ComposesEachExample) {
    for (const bool as_black : {false, true}) {
        for (const DownscaleCase &c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (as_black ? ", transparent as black" : ""));
            gifhost::GifStream s = decoderig::stream(8, 8, c.table, {c.frame});
            decoderig::Options o;
            o.chunk = GetParam();
            o.scale = true;
            o.out_width = 4;
            o.out_height = 4;
            if (as_black) o = decoderig::with_flags(o, GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK);
            const decoderig::Run r = decoderig::run(gifhost::encode_gif(s), o);
            ASSERT_EQ(r.factor, 2);
            ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
            EXPECT_EQ(r.frames[0].status, GIFD_FRAME_DONE);
            std::vector<uint8_t> want = filled(4, 4);
            const std::vector<Pixel> &changed =
                as_black && c.changed_as_black ? *c.changed_as_black : c.changed;
            for (const Pixel &p : changed) set_rgb(want, 4, p.x, p.y, p.colour);
            EXPECT_EQ(r.picture(), want);
            EXPECT_TRUE(r.guards_intact);
        }
    }
}

TEST_P(Downscale, LargerFactorsAverageTheirSquares) {
    // Factor 3: rows of three colours whose channel sums over a square are known.
    const std::vector<Rgb> table = {{30, 0, 0}, {0, 60, 0}, {0, 0, 90}};
    std::vector<uint8_t> indices;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) indices.push_back(static_cast<uint8_t>((x + y) % 3));
    decoderig::Options o;
    o.chunk = GetParam();
    o.scale = true;
    o.out_width = 3;
    o.out_height = 3;
    o.format = GIF_OUT_BGR888;
    const decoderig::Run r = decoderig::run(
        gifhost::encode_gif(decoderig::stream(9, 9, table, {frame(0, 0, 7, 6, indices)})), o);
    ASSERT_EQ(r.factor, 3);
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    // Every 3 x 3 square holds each colour three times: 90 / 9, 180 / 9, 270 / 9.
    std::vector<uint8_t> want = filled(3, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) set_rgb(want, 3, x, y, {30, 20, 10}); // B, G, R order
    EXPECT_EQ(r.picture(), want);
}

// The worked example in every format: factor 2, opaque red and blue and two transparent pixels
// over a picture pixel (10, 20, 30) become (68, 10, 78) in RGB888, the picture pixel widened
// from what the format keeps of it; beside it a square with no opaque pixel keeps its bytes.
// Transparent as black, the same squares become (63, 0, 63) and black.
TEST_P(Downscale, WorkedSquareInEveryFormat) {
    const std::vector<Rgb> table = {{10, 20, 30}, kRed, kBlue, {1, 2, 3}};
    const GifFrame under = frame(0, 0, 4, 2, std::vector<uint8_t>(8, 0));
    const GifFrame over = transparent(frame(0, 0, 4, 2, {1, 2, 3, 3, 3, 3, 3, 3}), 3);
    const std::vector<uint8_t> gif =
        gifhost::encode_gif(decoderig::stream(4, 2, table, {under, over}));
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_ARGB8888; ++format) {
        for (const bool as_black : {false, true}) {
            SCOPED_TRACE("format " + std::to_string(format) + (as_black ? ", as black" : ""));
            decoderig::Options o;
            o.chunk = GetParam();
            o.format = format;
            o.scale = true;
            o.out_width = 2;
            o.out_height = 1;
            if (as_black) o = decoderig::with_flags(o, GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK);
            const decoderig::Run r = decoderig::run(gif, o);
            ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
            ASSERT_EQ(r.frames.size(), 2u);
            ASSERT_EQ(r.factor, 2);
            EXPECT_TRUE(r.guards_intact);
            const std::vector<uint8_t> &before = r.frames[0].picture;
            const std::vector<uint8_t> &after = r.frames[1].picture;
            const size_t bytes = static_cast<size_t>(testhost::bytes_per_pixel(format));
            std::vector<uint8_t> want(2 * bytes);
            if (format >= GIF_OUT_XRGB8888) {
                // Both 32-bit formats: RGB888's channels in the word, alpha 255 (in ARGB8888
                // (2 x 255 + 2 x 255) / 4; it blends whatever the flags).
                const bool black = as_black && format == GIF_OUT_XRGB8888;
                const uint32_t words[2] = {black ? 0xFF3F003Fu : 0xFF440A4Eu,
                                           black ? 0xFF000000u : 0xFF0A141Eu};
                std::memcpy(want.data(), words, sizeof words);
            } else {
                const pixelrules::FormatRule &rule = *pixelrules::rule_of(format);
                if (as_black) {
                    pixelrules::store(rule, 63, 0, 63, want.data());
                    pixelrules::store(rule, 0, 0, 0, want.data() + bytes);
                } else {
                    const std::array<uint32_t, 3> d = pixelrules::widened(rule, before.data());
                    pixelrules::store(rule, (255 + 2 * d[0]) / 4, (2 * d[1]) / 4,
                                      (255 + 2 * d[2]) / 4, want.data());
                    std::copy(before.begin() + bytes, before.end(), want.begin() + bytes);
                }
            }
            EXPECT_EQ(after, want);
            if (format == GIF_OUT_RGB888 && !as_black) {
                EXPECT_EQ(after, (std::vector<uint8_t>{68, 10, 78, 10, 20, 30}));
            }
            if (format == GIF_OUT_RGB565 && !as_black) {
                // 10, 20, 30 keeps 1, 5, 3: widened 8, 20, 24; (271 / 4, 40 / 4, 303 / 4) =
                // (67, 10, 75), stored 0x4049.
                EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 2),
                          (std::vector<uint8_t>{0x49, 0x40}));
            }
        }
    }
}

DECODE_BY_DELIVERY(Downscale);

} // namespace
