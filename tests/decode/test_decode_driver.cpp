// GIF_decode at full size: frames drawn through their colour table, transparency and restore
// to background across frames, the image data read up to the next block.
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

// The first four colours are the entries of kPalette, so a pixel drawn with index 2 is expected to
// be kGreen. kBlack is deliberately not an entry: where a test expects it, the colour did not come
// from the table.
const Rgb kDark = {10, 20, 30};
const Rgb kRed = {200, 0, 0};
const Rgb kGreen = {0, 200, 0};
const Rgb kBlue = {0, 0, 200};
const Rgb kBlack = {0, 0, 0};
const std::vector<Rgb> kPalette = {kDark, kRed, kGreen, kBlue};

// The test parameter is the chunk size in which the input is delivered, so every case here has to
// give the same picture for each delivery.
class DecodeFrames : public ::testing::TestWithParam<size_t> {
  protected:
    // The options are taken by value and their chunk is overwritten with the test parameter. A
    // test can choose the format or the fill, but a chunk it sets has no effect.
    decoderig::Run run(const GifStream &s, decoderig::Options o = decoderig::Options()) {
        o.chunk = GetParam();
        return decoderig::run(gifhost::encode_gif(s), o);
    }
};

TEST_P(DecodeFrames, DrawsEveryPixelOfAScreenSizedFrame) {
    const decoderig::Run r = run(stream(3, 2, kPalette, {frame(0, 0, 3, 2, {0, 1, 2, 3, 2, 1})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    // ASSERT rather than EXPECT: it leaves the test at once, so frames[0] is not read from an
    // empty list.
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].status, GIFD_FRAME_DONE);
    std::vector<uint8_t> want = filled(3, 2);
    const Rgb colours[6] = {kDark, kRed, kGreen, kBlue, kGreen, kRed};
    // Indices run row by row: i = 4 is x 1, y 1 and holds index 2, green.
    for (int i = 0; i < 6; ++i) set_rgb(want, 3, i % 3, i / 3, colours[i]);
    EXPECT_EQ(r.picture(), want);
    EXPECT_TRUE(r.guards_intact);
}

// The frame's indices 1, 2, 3, 1 land on (1,1), (2,1), (1,2) and (2,2). The other eight pixels of
// the 4 by 3 screen must still hold the fill.
TEST_P(DecodeFrames, SmallerFrameTouchesOnlyItsRectangle) {
    const decoderig::Run r = run(stream(4, 3, kPalette, {frame(1, 1, 2, 2, {1, 2, 3, 1})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    std::vector<uint8_t> want = filled(4, 3);
    set_rgb(want, 4, 1, 1, kRed);
    set_rgb(want, 4, 2, 1, kGreen);
    set_rgb(want, 4, 1, 2, kBlue);
    set_rgb(want, 4, 2, 2, kRed);
    EXPECT_EQ(r.picture(), want);
}

// Stream colour red 0x12, green 0x34, blue 0x56 in each output format.
struct FormatCase {
    int32_t format;
    std::vector<uint8_t> bytes;
};

TEST_P(DecodeFrames, WritesEachOutputFormat) {
    // The 16-bit formats are stored low byte first. For RGB565 the channels shrink to 2, 13 and
    // 10, giving 0x11AA, stored as AA 11. The 555 formats keep five bits per channel in the upper
    // 15 bits and leave bit 0 clear: 2, 6 and 10 give 0x1194. The 666 formats use a byte per
    // channel with the low two bits cleared, so 0x12 becomes 0x10 and 0x56 becomes 0x54.
    const FormatCase cases[] = {
        {GIF_OUT_RGB888, {0x12, 0x34, 0x56}}, {GIF_OUT_RGB565, {0xAA, 0x11}},
        {GIF_OUT_RGB555, {0x94, 0x11}},       {GIF_OUT_RGB666, {0x10, 0x34, 0x54}},
        {GIF_OUT_BGR888, {0x56, 0x34, 0x12}}, {GIF_OUT_BGR565, {0xA2, 0x51}},
        {GIF_OUT_BGR555, {0x84, 0x51}},       {GIF_OUT_BGR666, {0x54, 0x34, 0x10}},
    };
    const GifStream s = stream(2, 1, {kDark, {0x12, 0x34, 0x56}}, {frame(1, 0, 1, 1, {1})});
    for (const FormatCase &c : cases) {
        decoderig::Options o;
        o.format = c.format;
        o.fill = 0xC3;
        const decoderig::Run r = run(s, o);
        ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM) << c.format;
        // One pixel takes as many bytes as the case lists, two or three, so the untouched pixel 0
        // is that many fill bytes. A writer using the wrong pixel size would spoil them or miss
        // pixel 1.
        std::vector<uint8_t> want(c.bytes.size(), 0xC3); // pixel 0 is not in the frame
        want.insert(want.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(r.picture(), want) << "format " << c.format;
        EXPECT_TRUE(r.guards_intact);
    }
}

// The pixels of indices 2 and 3 have to be painted black, not left at the fill as transparent
// pixels would be.
TEST_P(DecodeFrames, IndicesBeyondTheTableAreBlack) {
    // Two global entries, indices up to 3.
    const decoderig::Run r = run(stream(4, 1, {kRed, kGreen}, {frame(0, 0, 4, 1, {0, 1, 2, 3})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    std::vector<uint8_t> want = filled(4, 1);
    const Rgb colours[4] = {kRed, kGreen, kBlack, kBlack};
    for (int i = 0; i < 4; ++i) set_rgb(want, 4, i, 0, colours[i]);
    EXPECT_EQ(r.picture(), want);
}

TEST_P(DecodeFrames, FrameWithoutAnyTableIsBlack) {
    const decoderig::Run r = run(stream(2, 1, {}, {frame(0, 0, 2, 1, {1, 0})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    EXPECT_EQ(r.picture(), filled(2, 1, 0));
}

// Both frames use index 1. The first must find blue in its local table, the second red in the
// global one, which fails if the local table outlives its frame.
TEST_P(DecodeFrames, LocalTableTakesPrecedenceForItsFrameOnly) {
    GifFrame local = frame(0, 0, 1, 1, {1});
    local.local_table = {kDark, kBlue};
    const decoderig::Run r = run(stream(2, 1, kPalette, {local, frame(1, 0, 1, 1, {1})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    std::vector<uint8_t> want = filled(2, 1);
    set_rgb(want, 2, 0, 0, kBlue);
    set_rgb(want, 2, 1, 0, kRed);
    EXPECT_EQ(r.picture(), want);
}

// Frames that take the colours of the frame before them, and frames that differ from it only
// in where their table ends, are each drawn in their own colours: the second frame's table
// equals the fourth's; the two entries of the seventh are the global table's first two, and
// its indices 2 and 3 black.
TEST_P(DecodeFrames, EachFrameTakesItsOwnColoursWhateverTheFrameBefore) {
    const std::vector<uint8_t> indices = {0, 1, 2, 3};
    const std::vector<Rgb> swapped = {kBlue, kGreen, kRed, kDark};
    struct Shown {
        std::vector<Rgb> local; // empty: the global table
        std::vector<Rgb> colours;
    };
    // The order matters: it moves between global and local tables in both directions, and goes
    // from a full table to a two-entry one and back. Entries left over from the frame before would
    // show up at indices 2 and 3 of the short tables. Each colours list needs four entries, one
    // per pixel of the row.
    const Shown shown[] = {
        {{}, kPalette},
        {swapped, swapped},
        {{}, kPalette},
        {swapped, swapped},
        {{kGreen, kRed}, {kGreen, kRed, kBlack, kBlack}},
        {{}, kPalette},
        {{kDark, kRed}, {kDark, kRed, kBlack, kBlack}},
        {{}, kPalette},
    };
    std::vector<GifFrame> frames;
    for (const Shown &f : shown) {
        frames.push_back(frame(0, 0, 4, 1, indices));
        frames.back().local_table = f.local;
    }
    const decoderig::Run r = run(stream(4, 1, kPalette, frames));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(r.frames.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        // Each frame covers the whole 4 by 1 screen, so its expected picture starts from the fill
        // and owes nothing to earlier frames.
        std::vector<uint8_t> want = filled(4, 1);
        for (int x = 0; x < 4; ++x) set_rgb(want, 4, x, 0, shown[k].colours[x]);
        EXPECT_EQ(r.frames[k].picture, want) << "frame " << k;
    }
}

TEST_P(DecodeFrames, TransparentPixelsShowThePreviousFrame) {
    GifFrame over = frame(0, 0, 2, 2, {0, 2, 0, 2});
    // Index 0 is the transparent one, so the left column keeps the red of the first frame and the
    // right column turns green.
    over.has_gce = true;
    over.transparent = true;
    over.transparent_index = 0;
    // No graphic control extension: opaque, although index 0 was transparent before.
    GifFrame opaque = frame(0, 0, 2, 1, {0, 0});
    const decoderig::Run r =
        run(stream(2, 2, kPalette, {frame(0, 0, 2, 2, {1, 1, 1, 1}), over, opaque}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(r.frames.size(), 3u);
    std::vector<uint8_t> want = filled(2, 2);
    set_rgb(want, 2, 0, 0, kRed);
    set_rgb(want, 2, 1, 0, kGreen);
    set_rgb(want, 2, 0, 1, kRed);
    set_rgb(want, 2, 1, 1, kGreen);
    EXPECT_EQ(r.frames[1].picture, want);
    EXPECT_EQ(r.frames[1].transparent_flag, 1);
    // The third frame covers only the top row, so the expected picture carries on from the second
    // frame and its bottom row stays red and green.
    set_rgb(want, 2, 0, 0, kDark);
    set_rgb(want, 2, 1, 0, kDark);
    EXPECT_EQ(r.frames[2].picture, want);
    EXPECT_EQ(r.frames[2].transparent_flag, 0);
}

// The three frames occupy separate pixels, so each expected change has one cause: x 0 and 1 belong
// to the first frame, x 3 to the second and x 2 to the third.
TEST_P(DecodeFrames, RestoreToBackgroundHappensAtTheNextFrame) {
    const Rgb background = {1, 2, 3};
    GifStream s = stream(4, 1, {kDark, kRed, kGreen, background}, {});
    s.background = 3;
    GifFrame first = frame(0, 0, 2, 1, {1, 1});
    first.has_gce = true;
    first.disposal = 2;
    GifFrame second = frame(3, 0, 1, 1, {2});
    second.has_gce = true;
    second.disposal = 3; // restore to previous: no effect
    GifFrame third = frame(2, 0, 1, 1, {1});
    third.has_gce = true;
    third.disposal = 2; // the last frame: never restored
    s.frames = {first, second, third};
    const decoderig::Run r = run(s);
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(r.frames.size(), 3u);

    std::vector<uint8_t> want = filled(4, 1);
    set_rgb(want, 4, 0, 0, kRed);
    set_rgb(want, 4, 1, 0, kRed);
    EXPECT_EQ(r.frames[0].picture, want) << "a frame stays visible after its own decode";
    // Decoding the second frame first clears the first frame's rectangle to global entry 3, then
    // draws green at x 3. Pixel 2 has not been covered yet and keeps the fill.
    set_rgb(want, 4, 0, 0, background);
    set_rgb(want, 4, 1, 0, background);
    set_rgb(want, 4, 3, 0, kGreen);
    EXPECT_EQ(r.frames[1].picture, want);
    // Only x 2 changes. Had the second frame's disposal 3 been carried out, x 3 would have gone
    // back to the fill instead of staying green.
    set_rgb(want, 4, 2, 0, kRed);
    EXPECT_EQ(r.frames[2].picture, want);
    EXPECT_EQ(r.frames[0].disposal_method, 2);
    EXPECT_EQ(r.frames[1].disposal_method, 3);
    EXPECT_EQ(r.frames[2].disposal_method, 2);
}

TEST_P(DecodeFrames, FrameNumberCountsFromZero) {
    const GifFrame f = frame(0, 0, 1, 1, {1});
    const decoderig::Run r = run(stream(1, 1, kPalette, {f, f, f}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(r.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.frames[i].frame_number, i);
}

TEST_P(DecodeFrames, SubBlocksAfterTheEndCodeAreSkipped) {
    // End code mid-sub-block, junk after it, then two more sub-blocks before the terminator.
    gifhost::CodeWriter w;
    // With a minimum code size of 2, code 4 clears the table and code 5 ends the data; codes 1 and
    // 2 are the two pixels. The end code finishes at bit 12, halfway through the second byte, and
    // seven junk bits follow it.
    for (unsigned code : {4u, 1u, 2u}) w.put(code, 3);
    w.put(5, 3);
    w.put(0x7F, 7);
    std::vector<uint8_t> data = {2, 0}; // size byte; the first length is set below
    std::vector<uint8_t> codes = w.finish();
    data[1] = static_cast<uint8_t>(codes.size());
    data.insert(data.end(), codes.begin(), codes.end());
    // The payload bytes are the values that introduce an extension, an image and the trailer. A
    // reader that stopped skipping too early would take them for blocks. The final 0 ends the
    // image data.
    for (uint8_t b : {3, 0x21, 0x2C, 0x3B, 1, 0x2C, 0}) data.push_back(b);
    GifFrame first = frame(0, 0, 2, 1, {});
    first.raw_image_data = data;
    // The second frame proves that reading resumed exactly after the terminator: its blue pixel
    // appears at x 2 only if its descriptor was found.
    const decoderig::Run r = run(stream(3, 1, kPalette, {first, frame(2, 0, 1, 1, {3})}));
    ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(r.frames.size(), 2u);
    std::vector<uint8_t> want = filled(3, 1);
    set_rgb(want, 3, 0, 0, kRed);
    set_rgb(want, 3, 1, 0, kGreen);
    set_rgb(want, 3, 2, 0, kBlue);
    EXPECT_EQ(r.picture(), want);
}

TEST_P(DecodeFrames, InputEndingWhileSkippingAfterTheEndCodeStillGivesTheFrame) {
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid throughout the call.
    const std::vector<uint8_t> codes = gifhost::lzw_encode(std::vector<uint8_t>{1, 2}.data(), 2, 2);
    std::vector<uint8_t> data = gifhost::image_data(2, codes);
    data.pop_back(); // no terminator: a sub-block follows instead
    // The sub-block announces two bytes but only one follows, so the input runs out inside it,
    // after both pixels have been decoded.
    data.push_back(2);
    data.push_back(0xAA);
    GifFrame first = frame(0, 0, 2, 1, {});
    first.raw_image_data = data;
    GifStream s = stream(2, 1, kPalette, {first});
    // A trailer byte would be taken as the second byte of that sub-block, and the input would no
    // longer end inside it.
    s.trailer = false;
    const decoderig::Run r = run(s);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].status, GIFD_FRAME_DONE);
    EXPECT_EQ(r.end_status, GIFD_ERR_TRUNCATED); // reported by the next frame query
    std::vector<uint8_t> want = filled(2, 1);
    set_rgb(want, 2, 0, 0, kRed);
    set_rgb(want, 2, 1, 0, kGreen);
    EXPECT_EQ(r.picture(), want);
}

// Without an end code, decoding has to finish because all 63 pixels of the 9 by 7 frame have
// arrived. The 1 by 1 frame after it checks that the next block is still found.
TEST_P(DecodeFrames, ImageDataWithoutEndCodeDecodesTheSame) {
    const std::vector<uint8_t> indices = gifhost::diagonal_indices(9, 7, 4);
    GifFrame with_end = frame(0, 0, 9, 7, indices);
    GifFrame without_end = with_end;
    without_end.write_end_code = false;
    const decoderig::Run a = run(stream(9, 7, kPalette, {with_end, frame(0, 0, 1, 1, {0})}));
    const decoderig::Run b = run(stream(9, 7, kPalette, {without_end, frame(0, 0, 1, 1, {0})}));
    ASSERT_EQ(a.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(b.end_status, GIFD_END_OF_STREAM);
    EXPECT_EQ(b.frames[0].status, GIFD_FRAME_DONE);
    EXPECT_EQ(a.frames[0].picture, b.frames[0].picture);
    EXPECT_EQ(a.picture(), b.picture());
}

TEST_P(DecodeFrames, InterlacedFrameShowsTheSamePicture) {
    // The heights reach different interlace passes: 1 has only the first, 2 the first and the
    // last, 5 all four with at most two rows each, while 9 and 17 give the first pass two and
    // three rows.
    for (int height : {1, 2, 5, 9, 17}) {
        const std::vector<uint8_t> indices = gifhost::noise_indices(7, height, 4, height);
        GifFrame interlaced = frame(0, 0, 7, height, indices);
        interlaced.interlaced = true;
        interlaced.subblock_size = 5;
        const decoderig::Run a =
            run(stream(7, height, kPalette, {frame(0, 0, 7, height, indices)}));
        const decoderig::Run b = run(stream(7, height, kPalette, {interlaced}));
        ASSERT_EQ(b.end_status, GIFD_END_OF_STREAM) << height;
        EXPECT_EQ(a.picture(), b.picture()) << height;
        // Two pictures left at the fill would also be equal, so this makes sure something was
        // drawn.
        EXPECT_NE(a.picture(), filled(7, height)) << height;
    }
}

// GoogleTest runs a TEST_P only once its suite is instantiated; this supplies the chunk sizes that
// GetParam() returns.
DECODE_BY_DELIVERY(DecodeFrames);

} // namespace
