// Options::background: the picture's start colour and the library's default colour, and the
// browser's view of disposal 3 after disposal 2 on the same square (the header's recipe), in
// the output formats a player uses, at full size and reduced.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "disposal_streams.h"
#include "gif_encoder.h"
#include "gif_host.h"
#include "host_fixtures.h"

namespace {

using gifhost::Options;

constexpr int32_t kColor = 0x336699;

// The colour's bytes in a format the test names exactly (the library's encoding of a table
// entry): RGB888 as R, G, B; RGB565 little-endian; XRGB8888 and ARGB8888 (an opaque colour)
// the machine's word 0xFFRRGGBB.
std::vector<uint8_t> bytes_of(uint32_t rgb, int32_t format) {
    const uint8_t r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8),
                  b = static_cast<uint8_t>(rgb);
    if (format == GIF_OUT_RGB888) return {r, g, b};
    if (format == GIF_OUT_RGB565) {
        const unsigned v = (r >> 3u) << 11 | (g >> 2u) << 5 | b >> 3u;
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
    const uint32_t word = 0xFF000000u | rgb;
    std::vector<uint8_t> out(4);
    memcpy(out.data(), &word, 4);
    return out;
}

std::vector<uint8_t> pixel_bytes(const hosttest::Decoded &d, int32_t width, int32_t format, int x,
                                 int y) {
    const size_t bpp = static_cast<size_t>(gifhost::bytes_per_pixel(format));
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * bpp;
    return std::vector<uint8_t>(d.picture.begin() + at, d.picture.begin() + at + bpp);
}

const int32_t kFormats[] = {GIF_OUT_RGB888, GIF_OUT_RGB565, GIF_OUT_XRGB8888, GIF_OUT_ARGB8888};
// ARGB8888's transparent pixel, what it starts as and restores to.
const std::vector<uint8_t> kTransparent(4, 0);

// A transparent frame with disposal 2 in the corner, then a pixel elsewhere: what no frame
// drew shows the start colour, the corner the restore's default colour, both the colour given
// (in every format 0 to 8 the same bytes; GIF_OUT_ARGB8888 transparent); without the option
// the default colour stays the library's own.
TEST(HostBackground, StartAndDefaultColour) {
    gifhost::GifFrame corner = hosttest::solid(0, 0, 4, 4, 1, 2);
    corner.transparent = true;
    corner.transparent_index = 0;
    const std::vector<uint8_t> gif =
        gifhost::encode_gif(hosttest::small_stream({corner, hosttest::solid(6, 6, 1, 1, 2)}));
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_ARGB8888; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        Options o;
        o.output_format = format;
        o.background = kColor;
        const hosttest::Decoded d = hosttest::host_decode(gif, o);
        ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
        EXPECT_EQ(pixel_bytes(d, 8, format, 1, 1), pixel_bytes(d, 8, format, 7, 7));
        EXPECT_NE(pixel_bytes(d, 8, format, 1, 1), pixel_bytes(d, 8, format, 6, 6));
    }
    for (int32_t format : kFormats) {
        SCOPED_TRACE("format " + std::to_string(format));
        const bool argb = format == GIF_OUT_ARGB8888;
        Options o;
        o.output_format = format;
        o.background = kColor;
        const hosttest::Decoded d = hosttest::host_decode(gif, o);
        EXPECT_EQ(pixel_bytes(d, 8, format, 7, 7), argb ? kTransparent : bytes_of(kColor, format));
        EXPECT_EQ(pixel_bytes(d, 8, format, 1, 1), argb ? kTransparent : bytes_of(kColor, format));
        o.background = -1;
        const hosttest::Decoded library = hosttest::host_decode(gif, o);
        EXPECT_EQ(pixel_bytes(library, 8, format, 1, 1),
                  argb ? kTransparent : bytes_of(0xECE9D8, format));
    }
}

// Disposal 3 after disposal 2 on the same square: after the last frame the browser's view
// shows what frame 1's restore left (the colour given for a transparent frame 1, the
// background index's green for an opaque one), never frame 1's red; the library alone leaves
// frame 2's blue. Full size and reduced by 2.
TEST(HostBackground, DisposalThreeAfterTwoShowsTheBackground) {
    for (bool transparent : {false, true}) {
        const std::vector<uint8_t> gif = testhost::two_then_three_gif(transparent);
        for (uint16_t fit : {uint16_t(0), uint16_t(4)}) {
            for (bool browser : {true, false}) {
                for (int32_t format : kFormats) {
                    SCOPED_TRACE(std::string(transparent ? "transparent" : "opaque") + ", fit " +
                                 std::to_string(fit) + (browser ? ", browser" : "") + ", format " +
                                 std::to_string(format));
                    Options o;
                    o.output_format = format;
                    o.fit_width = o.fit_height = fit;
                    o.browser_restore = browser;
                    o.background = kColor;
                    const hosttest::Decoded d = hosttest::host_decode(gif, o);
                    ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
                    const int at = fit ? 1 : 3, width = fit ? 4 : 8;
                    const uint32_t want = !browser ? 0x0000FF : transparent ? kColor : 0x00FF00;
                    // ARGB8888 restores to transparent, whatever the colour.
                    const bool cleared = browser && format == GIF_OUT_ARGB8888;
                    EXPECT_EQ(pixel_bytes(d, width, format, at, at),
                              cleared ? kTransparent : bytes_of(want, format));
                }
            }
        }
    }
}

} // namespace
