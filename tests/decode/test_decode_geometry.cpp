// Frames that do not fill their rectangle or the picture: clipping at the screen's edges,
// frames placed past them, frames without pixels, and code streams that end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode_rig.h"

namespace {

using decoderig::filled;
using decoderig::frame;
using decoderig::set_rgb;
using decoderig::stream;
using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;

// Entry i is (i, 100 + i, 200 - i), so every index shows.
std::vector<Rgb> ramp() {
    std::vector<Rgb> t;
    // Sixteen entries match 4-bit indices. Red never exceeds 15, so no entry can be mistaken for
    // the 0x77 fill.
    for (int i = 0; i < 16; ++i)
        t.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i),
                     static_cast<uint8_t>(200 - i)});
    return t;
}

std::vector<uint8_t> counting(int n) {
    std::vector<uint8_t> v;
    // Wrapping at 16 keeps each index inside the ramp() table.
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i % 16));
    return v;
}

// As in the other decode tests, the parameter is the input's chunk size, and run() puts it into
// its own copy of the options.
class DecodeGeometry : public ::testing::TestWithParam<size_t> {
  protected:
    decoderig::Run run(const GifStream &s, decoderig::Options o = decoderig::Options()) {
        o.chunk = GetParam();
        return decoderig::run(gifhost::encode_gif(s), o);
    }
};

TEST_P(DecodeGeometry, FramePastTheScreenEdgesIsClipped) {
    const std::vector<Rgb> t = ramp();
    for (int32_t format : {GIF_OUT_RGB888, GIF_OUT_RGB565}) {
        decoderig::Options o;
        o.format = format;
        const decoderig::Run r = run(stream(4, 3, t, {frame(2, 1, 3, 3, counting(9))}), o);
        ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
        EXPECT_TRUE(r.guards_intact) << format;
        // The 16-bit format is checked for completion and intact guards; the pixel expectation
        // below is in RGB888.
        if (format != GIF_OUT_RGB888) continue;
        std::vector<uint8_t> want = filled(4, 3);
        // Of the 3 x 3 frame at (2, 1), a 2 x 2 corner fits on the 4 x 3 screen. The index rows
        // keep their stride of 3, so screen pixel (3, 2) shows t[4].
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) set_rgb(want, 4, 2 + x, 1 + y, t[y * 3 + x]);
        EXPECT_EQ(r.picture(), want);
    }
}

TEST_P(DecodeGeometry, NegativeOffsetDrawsNothing) {
    const std::vector<Rgb> t = ramp();
    // Read as signed 16-bit numbers, these offsets are negative: 32768 is -32768 and 65535 is -1.
    // At -1 the second column or row of the 2 x 2 frame would reach the screen, yet the frame is
    // expected to draw nothing at all.
    for (int offset : {32768, 40000, 65535}) {
        for (bool left : {true, false}) {
            GifFrame f = frame(left ? offset : 0, left ? 0 : offset, 2, 2, counting(4));
            // The ordinary second frame shows that decoding carries on after one that was not
            // drawn.
            const decoderig::Run r = run(stream(3, 3, t, {f, frame(0, 0, 1, 1, {5})}));
            ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
            EXPECT_EQ(r.frames[0].status, GIFD_FRAME_DONE);
            EXPECT_EQ(r.frames[0].picture, filled(3, 3)) << offset;
            EXPECT_TRUE(r.guards_intact);
        }
    }
}

TEST_P(DecodeGeometry, FrameWithoutPixelsDrawsNothingAndIsDone) {
    const std::vector<Rgb> t = ramp();
    for (bool zero_width : {true, false}) {
        // The code stream still carries pixels; they belong nowhere.
        GifFrame empty = frame(0, 0, zero_width ? 0 : 3, zero_width ? 3 : 0, {});
        // Nine pixels with minimum code size 4, as the indices run up to 8. The decoder must
        // consume them without storing them, and then find the next frame.
        empty.raw_image_data =
            gifhost::image_data(4, gifhost::lzw_encode(counting(9).data(), 9, 4));
        const decoderig::Run r = run(stream(3, 3, t, {empty, frame(1, 1, 1, 1, {7})}));
        ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
        ASSERT_EQ(r.frames.size(), 2u);
        EXPECT_EQ(r.frames[0].status, GIFD_FRAME_DONE);
        EXPECT_EQ(r.frames[0].picture, filled(3, 3));
        std::vector<uint8_t> want = filled(3, 3);
        set_rgb(want, 3, 1, 1, t[7]);
        EXPECT_EQ(r.picture(), want);
        EXPECT_TRUE(r.guards_intact);
    }
}

TEST_P(DecodeGeometry, PixelsTheCodeStreamNeverReachedAreNotDrawn) {
    const std::vector<Rgb> t = ramp();
    // A first frame fills the index buffer's memory with something visible; then a frame of
    // the same size whose code stream ends after 4 of its 6 pixels.
    GifFrame short_frame = frame(0, 0, 3, 2, {9, 9, 9, 9});
    const decoderig::Run r =
        run(stream(3, 2, t, {frame(0, 0, 3, 2, {1, 1, 1, 1, 1, 1}), short_frame}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    EXPECT_EQ(r.frames[1].status, GIFD_FRAME_DONE);
    std::vector<uint8_t> want = filled(3, 2);
    // Pixels 4 and 5, the last two of row 1, keep entry 1 from the first frame. Treating the
    // missing ones as index 0 would show t[0] there.
    for (int i = 0; i < 6; ++i) set_rgb(want, 3, i % 3, i / 3, t[i < 4 ? 9 : 1]);
    EXPECT_EQ(r.picture(), want);
}

TEST_P(DecodeGeometry, ShortInterlacedFrameDrawsOnlyTheRowsReached) {
    const std::vector<Rgb> t = ramp();
    // Stored rows 0 and 4 and the first pixel of row 2, in a 2 x 5 frame.
    GifFrame f = frame(0, 0, 2, 5, {3, 4, 5, 6, 7});
    f.interlaced = true;
    const decoderig::Run r = run(stream(2, 5, t, {f}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    // Rows 1 and 3 and the right pixel of row 2 are never reached and keep the fill.
    std::vector<uint8_t> want = filled(2, 5);
    set_rgb(want, 2, 0, 0, t[3]);
    set_rgb(want, 2, 1, 0, t[4]);
    set_rgb(want, 2, 0, 4, t[5]);
    set_rgb(want, 2, 1, 4, t[6]);
    set_rgb(want, 2, 0, 2, t[7]);
    EXPECT_EQ(r.picture(), want);
}

TEST_P(DecodeGeometry, SurplusPixelsAreDropped) {
    const std::vector<Rgb> t = ramp();
    for (bool interlaced : {false, true}) {
        GifFrame f = frame(0, 0, 2, 3, counting(11)); // 11 pixels for 6 places
        f.interlaced = interlaced;
        // Reaching the second frame shows that the five surplus pixels did not disturb the
        // position in the stream.
        const decoderig::Run r = run(stream(2, 3, t, {f, frame(0, 0, 1, 1, {15})}));
        ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
        EXPECT_TRUE(r.guards_intact);
        std::vector<uint8_t> want = filled(2, 3);
        // Display rows in stored order. With height 3 the interlace passes give row 0, nothing,
        // row 2, then row 1, so stored pixel 2 lands at (0, 2) when interlaced and at (0, 1)
        // otherwise.
        const int rows[3] = {0, interlaced ? 2 : 1, interlaced ? 1 : 2};
        for (int i = 0; i < 6; ++i) set_rgb(want, 2, i % 2, rows[i / 2], t[i]);
        // Compared right after the first frame, since the second overwrites pixel (0, 0) with
        // t[15].
        EXPECT_EQ(r.frames[0].picture, want) << interlaced;
    }
}

// Supplies the chunk sizes that GetParam() returns in the tests above.
DECODE_BY_DELIVERY(DecodeGeometry);

} // namespace
