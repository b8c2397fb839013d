// Interlaced frames through GIF_decode, the way a host decodes them: the index buffer after the
// frame, and the context's pass and position, are what placing the decoded pixels through
// GIF_send_data gives (the reference kept here); the picture is the one the same frame gives
// when stored without interlacing, at every reduction factor and when clipped by the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/interlace_geometry.h"
#include "decode_rig.h"
#include "gif_dec.h"
#include "gif_encoder.h"
#include "record/stream_state.h"
#include "send_data_placement.h"
#include "test_session.h"

namespace {

using gifhost::GifFrame;
using gifhost::Rgb;

std::vector<Rgb> palette16() {
    std::vector<Rgb> t;
    for (int i = 0; i < 16; ++i)
        t.push_back({static_cast<uint8_t>(16 * i), static_cast<uint8_t>(255 - 9 * i),
                     static_cast<uint8_t>(7 * i)});
    return t;
}

// Stream-order pixels: runs, so that strings cross rows and passes.
std::vector<uint8_t> stream_pixels(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = (i / 9) % 2 ? static_cast<uint8_t>((seed >> 16) % 16)
                           : static_cast<uint8_t>(i / 9 % 16);
    }
    return v;
}

// Stream-order rows into display order.
std::vector<uint8_t> to_display(const std::vector<uint8_t> &stream, int width, int height) {
    const std::vector<int> order = gifhost::interlace_row_order(height);
    const size_t w = static_cast<size_t>(width);
    std::vector<uint8_t> display(stream.size());
    for (size_t j = 0; j < order.size(); ++j) {
        std::copy(stream.begin() + j * w, stream.begin() + (j + 1) * w,
                  display.begin() + static_cast<size_t>(order[j]) * w);
    }
    return display;
}

struct Decoded {
    int32_t status = 0;
    std::vector<uint8_t> indices; // the frame's index buffer after GIF_decode, in display order
    bool stream_order = false;    // the buffer held its rows in stream order
    int32_t pass = -1;
    int32_t pos = -1;
    std::vector<uint8_t> picture;
    bool guards_intact = false;
};

// One frame through the library, delivered `chunk` bytes per callback call.
Decoded decode_frame(const gifhost::GifStream &stream, size_t chunk, const decoderig::Options &o) {
    Decoded d;
    testhost::Session s(gifhost::encode_gif(stream), chunk);
    if (s.open(o.scale ? 1 : 0, o.out_width, o.out_height) != GIFD_OK) return d;
    testhost::GuardedBlock picture(static_cast<size_t>(s.ctx.scaled_width) * s.ctx.scaled_height *
                                   3);
    std::fill(picture.data(), picture.data() + picture.size(), 0x77);
    s.ctx.output_format = GIF_OUT_RGB888;
    if (s.next_frame() != GIFD_OK) return d;
    d.status = GIF_decode(&s.ctx, picture.data());
    const size_t size = static_cast<size_t>(s.ctx.frame_width) * s.ctx.frame_height;
    d.indices.assign(s.ctx.state->index_buffer, s.ctx.state->index_buffer + size);
    // At full size each row is composed straight into its display row and the buffer keeps
    // the stream order; reduced, the rows are put into display order before composing.
    d.stream_order = s.ctx.state->scale_factor == 1;
    if (d.stream_order) d.indices = to_display(d.indices, s.ctx.frame_width, s.ctx.frame_height);
    d.pass = s.ctx.interlace_pass;
    d.pos = s.ctx.interlace_pos;
    d.picture.assign(picture.data(), picture.data() + picture.size());
    d.guards_intact = picture.guards_intact() && s.guards_intact();
    return d;
}

GifFrame interlaced_frame(int left, int top, int width, int height, std::vector<uint8_t> px) {
    GifFrame f = decoderig::frame(left, top, width, height, std::move(px));
    f.interlaced = true;
    f.subblock_size = 7;
    return f;
}

class InterlacedFrames : public ::testing::TestWithParam<size_t> {};

// Frames cut short in every pass (the code stream holds fewer pixels than the frame, stored as
// given, in stream order), complete, and with surplus pixels.
TEST_P(InterlacedFrames, IndexBufferAndCursorAsGifSendDataLeavesThem) {
    for (int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 33}) {
        for (int width : {1, 3, 13}) {
            const size_t w = static_cast<size_t>(width);
            const size_t total = w * static_cast<size_t>(height);
            const size_t s1 = static_cast<size_t>(height + 7) / 8;
            const size_t s2 = s1 + static_cast<size_t>(height + 3) / 8;
            const size_t s3 = s2 + static_cast<size_t>(height + 1) / 4;
            std::vector<size_t> counts = {
                1,          w / 2 + 1,  s1 * w - 1,     s1 * w,    s1 * w + 1, s2 * w,
                s2 * w + 2, s3 * w - 1, s3 * w + w / 2, total - 1, total,      total + 5};
            for (size_t n : counts) {
                if (n == 0) continue;
                const std::vector<uint8_t> pixels = stream_pixels(n, static_cast<uint32_t>(n));
                const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                                         " pixels " + std::to_string(n);
                // The encoder takes exactly width x height indices in display order.
                const Decoded d =
                    decode_frame(decoderig::stream(
                                     width, height, palette16(),
                                     {interlaced_frame(
                                         0, 0, width, height,
                                         n == total ? to_display(pixels, width, height) : pixels)}),
                                 GetParam(), decoderig::Options());
                ASSERT_EQ(d.status, GIFD_FRAME_DONE) << what;
                EXPECT_TRUE(d.guards_intact) << what;
                const std::vector<uint8_t> placed(pixels.begin(),
                                                  pixels.begin() + std::min(n, total));
                const Placed ref = place_through_send_data(placed, width, height, 1);
                EXPECT_EQ(d.pass, ref.pass) << what;
                EXPECT_EQ(d.pos, ref.pos) << what;
                // The decoded pixels: every display row of a stream row reached, as far as it
                // was decoded.
                const std::vector<int> order = gifhost::interlace_row_order(height);
                for (size_t j = 0; j * w < placed.size(); ++j) {
                    const size_t count = std::min(w, placed.size() - j * w);
                    const size_t at = static_cast<size_t>(order[j]) * w;
                    ASSERT_TRUE(std::equal(d.indices.begin() + at, d.indices.begin() + at + count,
                                           ref.indices.begin() + at))
                        << what << ", display row " << order[j];
                }
                if (n >= total) {
                    EXPECT_EQ(d.indices, ref.indices) << what;
                }
            }
        }
    }
}

// The picture of an interlaced frame, reduced by every factor up to the frame's size and
// placed so that the screen clips it, equals that of the same frame stored sequentially.
TEST_P(InterlacedFrames, PictureEqualsTheSequentialFrameAtEveryFactorAndClipped) {
    struct Case {
        int screen_w, screen_h, left, top, width, height;
    };
    const Case cases[] = {
        {23, 19, 0, 0, 23, 19}, // the whole screen
        {20, 15, 6, 5, 17, 13}, // past the right and bottom edges
        {9, 40, 0, 3, 9, 37},   // tall and narrow, clipped at the bottom
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> display =
            gifhost::noise_indices(c.width, c.height, 16, static_cast<uint32_t>(c.width));
        GifFrame sequential = decoderig::frame(c.left, c.top, c.width, c.height, display);
        sequential.subblock_size = 7;
        const GifFrame interlaced = interlaced_frame(c.left, c.top, c.width, c.height, display);
        for (int factor = 1; factor <= std::max(c.screen_w, c.screen_h); ++factor) {
            decoderig::Options o;
            o.scale = factor > 1;
            o.out_width = static_cast<uint16_t>(c.screen_w / factor);
            o.out_height = static_cast<uint16_t>(c.screen_h / factor);
            if (o.out_width == 0 || o.out_height == 0) continue;
            const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                     " factor " + std::to_string(factor);
            const Decoded a =
                decode_frame(decoderig::stream(c.screen_w, c.screen_h, palette16(), {sequential}),
                             GetParam(), o);
            const Decoded b =
                decode_frame(decoderig::stream(c.screen_w, c.screen_h, palette16(), {interlaced}),
                             GetParam(), o);
            ASSERT_EQ(b.status, GIFD_FRAME_DONE) << what;
            EXPECT_TRUE(b.guards_intact) << what;
            EXPECT_EQ(b.indices, display) << what;
            EXPECT_EQ(b.picture, a.picture) << what;
            EXPECT_EQ(b.pass, gif_dec::GIF_INTERLACE_PASSES) << what;
        }
    }
}

// A photo-sized frame and one whose rows are wider than the spare row (moved in pieces),
// delivered whole: byte by byte would add nothing here but time.
TEST(InterlacedLargeFrames, EqualTheSequentialFrame) {
    const size_t whole = SIZE_MAX;
    const int sizes[][2] = {{1024, 768}, {9001, 21}};
    for (const auto &size : sizes) {
        const int width = size[0], height = size[1];
        const std::vector<uint8_t> display = gifhost::noise_indices(width, height, 16, 5);
        const std::string what = std::to_string(width) + "x" + std::to_string(height);
        const Decoded a =
            decode_frame(decoderig::stream(width, height, palette16(),
                                           {decoderig::frame(0, 0, width, height, display)}),
                         whole, decoderig::Options());
        GifFrame f = interlaced_frame(0, 0, width, height, display);
        f.subblock_size = 255;
        const Decoded b = decode_frame(decoderig::stream(width, height, palette16(), {f}), whole,
                                       decoderig::Options());
        ASSERT_EQ(b.status, GIFD_FRAME_DONE) << what;
        EXPECT_TRUE(b.indices == display) << what;
        EXPECT_TRUE(b.picture == a.picture) << what;
    }
}

DECODE_BY_DELIVERY(InterlacedFrames);

} // namespace
