// Pictures of every format widen to 8-bit RGB: hand-made pixels, and the library's own pictures
// of the sample, which must equal the RGB888 picture with each channel cut to the format's bits.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "gif_host.h"
#include "host_fixtures.h"
#include "pixel_expand.h"
#include "sample_animation.h"

namespace {

struct Bits {
    int r, g, b;
};
// Bits kept per channel; index = format code.
const Bits kBits[8] = {{8, 8, 8}, {5, 6, 5}, {5, 5, 5}, {6, 6, 6},
                       {8, 8, 8}, {5, 6, 5}, {5, 5, 5}, {6, 6, 6}};

TEST(PixelExpand, HandMadePixels) {
    struct Case {
        int32_t format;
        std::vector<uint8_t> pixel;
        gifhost::Rgb want;
    };
    const Case cases[] = {
        {GIF_OUT_RGB888, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
        {GIF_OUT_BGR888, {0x56, 0x34, 0x12}, {0x12, 0x34, 0x56}},
        {GIF_OUT_RGB565, {0x01, 0xFC}, {255, 130, 8}}, // r 31, g 32, b 1
        {GIF_OUT_BGR565, {0x01, 0xFC}, {8, 130, 255}},
        {GIF_OUT_RGB555, {0x02, 0xFC}, {255, 132, 8}}, // r 31, g 16, b 1, bit 0 spare
        {GIF_OUT_BGR555, {0x03, 0xFC}, {8, 132, 255}}, // the spare bit is ignored
        {GIF_OUT_RGB666, {0xFC, 0x80, 0x04}, {0xFF, 0x82, 0x04}},
        {GIF_OUT_BGR666, {0x04, 0x80, 0xFC}, {0xFF, 0x82, 0x04}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        std::vector<uint8_t> rgb = gifhost::to_rgb888(c.pixel.data(), 1, c.format);
        ASSERT_EQ(rgb.size(), 3u);
        EXPECT_EQ(hosttest::pixel(rgb, 1, 0, 0), c.want);
    }
}

TEST(PixelExpand, UnknownFormatWritesNothing) {
    uint8_t in[3] = {1, 2, 3}, out[3] = {9, 9, 9};
    EXPECT_FALSE(gifhost::expand_to_rgb888(in, 1, 10, out));
    EXPECT_FALSE(gifhost::expand_to_rgb888(in, 1, -1, out));
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(gifhost::to_rgb888(in, 1, 10).empty());
}

// The 32-bit formats: 0xAARRGGBB words in the machine's byte order; alpha is dropped (a
// premultiplied colour is the colour over black).
TEST(PixelExpand, ThirtyTwoBitWords) {
    for (int32_t format : {GIF_OUT_XRGB8888, GIF_OUT_ARGB8888}) {
        const uint32_t word = 0x80102030u;
        uint8_t in[4];
        memcpy(in, &word, sizeof in);
        std::vector<uint8_t> rgb = gifhost::to_rgb888(in, 1, format);
        ASSERT_EQ(rgb.size(), 3u);
        EXPECT_EQ(rgb, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    }
}

TEST(PixelExpand, LibraryPicturesInEveryFormat) {
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    hosttest::Decoded full = hosttest::host_decode(gif, gifhost::Options{});
    ASSERT_EQ(full.status, GIFD_END_OF_STREAM);
    const size_t count = full.picture.size() / 3;
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_BGR666; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        gifhost::Options o;
        o.output_format = format;
        hosttest::Decoded d = hosttest::host_decode(gif, o);
        ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
        std::vector<uint8_t> rgb = gifhost::to_rgb888(d.picture.data(), count, format);
        ASSERT_EQ(rgb.size(), full.picture.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < count; ++i) {
            const int bits[3] = {kBits[format].r, kBits[format].g, kBits[format].b};
            for (int c = 0; c < 3; ++c) {
                // The format keeps the top bits of each channel, in the channel's own place.
                uint8_t want_top = full.picture[3 * i + c] >> (8 - bits[c]);
                if ((rgb[3 * i + c] >> (8 - bits[c])) != want_top) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

} // namespace
