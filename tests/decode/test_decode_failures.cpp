// GIF_decode's refusals and broken image data: what is returned and what is drawn.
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

const std::vector<Rgb> kPalette = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};

// Image data of 8-bit codes (minimum code size 7), one code per sub-block: a clear code, one
// root per pixel, the end code. Cutting the input after m sub-blocks leaves m - 1 pixels.
std::vector<uint8_t> one_code_per_sub_block(const std::vector<uint8_t> &pixels) {
    std::vector<uint8_t> data = {7, 1, 128};
    for (uint8_t p : pixels) {
        data.push_back(1);
        data.push_back(p);
    }
    data.push_back(1);
    data.push_back(129);
    data.push_back(0);
    return data;
}

// Where a frame's raw image data starts: it is the last thing before the trailer.
long image_data_offset(const std::vector<uint8_t> &gif, const std::vector<uint8_t> &data) {
    return static_cast<long>(gif.size() - 1 - data.size());
}

class DecodeFailures : public ::testing::TestWithParam<size_t> {
  protected:
    decoderig::Run run(const std::vector<uint8_t> &gif,
                       decoderig::Options o = decoderig::Options()) {
        o.chunk = GetParam();
        return decoderig::run(gif, o);
    }
};

TEST_P(DecodeFailures, OutputFormatOutsideRangeChangesNothingAndCanBeRepeated) {
    GifFrame first = frame(0, 0, 1, 1, {1});
    first.has_gce = true;
    first.disposal = 2;
    const std::vector<uint8_t> gif =
        gifhost::encode_gif(stream(2, 1, kPalette, {first, frame(1, 0, 1, 1, {2})}));
    testhost::Session s(gif, GetParam());
    ASSERT_EQ(s.open(), GIFD_OK);
    std::vector<uint8_t> picture = filled(2, 1);
    s.ctx.output_format = GIF_OUT_RGB888;
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    const std::vector<uint8_t> before = picture;
    const size_t taken = s.taken();
    for (int32_t format : {10, -1, 1000}) {
        s.ctx.output_format = format;
        EXPECT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_ERR_OUTPUT_FORMAT);
        EXPECT_EQ(s.ctx.frame_number, 0);
        EXPECT_EQ(s.ctx.disposal_method, 2);
        EXPECT_EQ(s.ctx.frame_left, 0);
        EXPECT_EQ(s.taken(), taken);
        EXPECT_EQ(picture, before) << "the previous frame is not restored yet";
    }
    s.ctx.output_format = GIF_OUT_RGB888;
    EXPECT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
    EXPECT_EQ(s.ctx.frame_number, 1);
    std::vector<uint8_t> want = filled(2, 1);
    set_rgb(want, 2, 0, 0, {10, 20, 30}); // the first frame's pixel, restored to entry 0
    set_rgb(want, 2, 1, 0, kPalette[2]);
    EXPECT_EQ(picture, want);
}

TEST_P(DecodeFailures, MinimumCodeSizeOutside2To11IsRefused) {
    for (uint8_t size : {0, 1, 12, 59}) {
        GifFrame f = frame(0, 0, 2, 1, {});
        f.raw_image_data = {size, 2, 0x44, 0x01, 0};
        const decoderig::Run r = run(gifhost::encode_gif(stream(2, 1, kPalette, {f})));
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].status, GIFD_ERR_CODE_SIZE) << int(size);
        EXPECT_EQ(r.picture(), filled(2, 1));
    }
}

TEST_P(DecodeFailures, EmptyFirstSubBlockIsNoImageData) {
    GifFrame f = frame(0, 0, 2, 1, {});
    f.raw_image_data = {2, 0};
    const decoderig::Run r = run(gifhost::encode_gif(stream(2, 1, kPalette, {f})));
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].status, GIFD_ERR_NO_IMAGE_DATA);
    EXPECT_EQ(r.picture(), filled(2, 1));
}

TEST_P(DecodeFailures, InvalidCodeStopsButShowsWhatWasDecoded) {
    // 9 arrives while next_code is 8.
    gifhost::CodeWriter w;
    for (unsigned code : {4u, 1u, 2u, 3u}) w.put(code, 3);
    w.put(9, 4);
    w.put(1, 4);
    GifFrame f = frame(0, 0, 4, 1, {});
    f.raw_image_data = gifhost::image_data(2, w.finish());
    const decoderig::Run r = run(gifhost::encode_gif(stream(4, 1, kPalette, {f})));
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].status, GIFD_ERR_LZW_CODE);
    std::vector<uint8_t> want = filled(4, 1);
    for (int i = 0; i < 3; ++i) set_rgb(want, 4, i, 0, kPalette[i + 1]);
    EXPECT_EQ(r.picture(), want);
}

TEST_P(DecodeFailures, TruncatedImageDataShowsTheDecodedPixels) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 0, 3, 2, 1, 0};
    GifFrame f = frame(0, 0, 4, 2, {});
    f.raw_image_data = one_code_per_sub_block(pixels);
    const std::vector<uint8_t> gif = gifhost::encode_gif(stream(4, 2, kPalette, {f}));
    const long start = image_data_offset(gif, f.raw_image_data) + 1; // after the size byte
    for (int blocks = 0; blocks <= 9; ++blocks) {
        for (int extra : {0, 1}) { // cut after a sub-block, or after the next length byte
            decoderig::Options o;
            o.end_at = start + 2 * blocks + extra;
            const decoderig::Run r = run(gif, o);
            ASSERT_EQ(r.frames.size(), 1u);
            EXPECT_EQ(r.frames[0].status, GIFD_ERR_TRUNCATED) << blocks;
            std::vector<uint8_t> want = filled(4, 2);
            for (int i = 0; i + 1 < blocks; ++i)
                set_rgb(want, 4, i % 4, i / 4, kPalette[pixels[i]]);
            EXPECT_EQ(r.picture(), want) << blocks << " sub-blocks";
            EXPECT_TRUE(r.guards_intact);
        }
    }
}

TEST_P(DecodeFailures, TruncatedInterlacedFrameShowsTheRowsReached) {
    const int kOrder[5] = {0, 4, 2, 1, 3}; // display rows in stored order, height 5
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 15; ++i) pixels.push_back(static_cast<uint8_t>(i % 4));
    GifFrame f = frame(0, 0, 3, 5, {});
    f.interlaced = true;
    f.raw_image_data = one_code_per_sub_block(pixels);
    const std::vector<uint8_t> gif = gifhost::encode_gif(stream(3, 5, kPalette, {f}));
    const long start = image_data_offset(gif, f.raw_image_data) + 1;
    for (int decoded : {1, 3, 7, 11, 14}) {
        decoderig::Options o;
        o.end_at = start + 2 * (decoded + 1);
        const decoderig::Run r = run(gif, o);
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].status, GIFD_ERR_TRUNCATED);
        std::vector<uint8_t> want = filled(3, 5);
        for (int i = 0; i < decoded; ++i)
            set_rgb(want, 3, i % 3, kOrder[i / 3], kPalette[pixels[i]]);
        EXPECT_EQ(r.picture(), want) << decoded << " pixels";
    }
}

// A failure of the host's callback shows what an input ending at the same byte shows: the
// pixels decoded before it (the rows completed so far are composed while the frame decodes).
TEST_P(DecodeFailures, CallbackFailureInImageDataShowsWhatAnEndThereShows) {
    GifFrame f = frame(0, 0, 4, 2, {});
    f.raw_image_data = one_code_per_sub_block({1, 2, 3, 1, 2, 3, 1, 2});
    const std::vector<uint8_t> gif = gifhost::encode_gif(stream(4, 2, kPalette, {f}));
    for (int codes : {2, 5, 7}) {
        const long at = image_data_offset(gif, f.raw_image_data) + 1 + 2 * codes;
        decoderig::Options failing;
        failing.fail_at = at;
        const decoderig::Run r = run(gif, failing);
        decoderig::Options ending;
        ending.end_at = at;
        const decoderig::Run cut = run(gif, ending);
        ASSERT_EQ(r.frames.size(), 1u);
        ASSERT_EQ(cut.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].status, testhost::kFeedFailure);
        EXPECT_EQ(cut.frames[0].status, GIFD_ERR_TRUNCATED);
        EXPECT_EQ(r.picture(), cut.picture()) << codes << " codes";
        EXPECT_NE(r.picture(), filled(4, 2)) << codes << " codes";
    }
}

// Every pixel decoded before the end code is shown when the callback fails on the sub-blocks
// that follow it.
TEST_P(DecodeFailures, CallbackFailureAfterTheEndCodeShowsTheFrame) {
    const std::vector<uint8_t> pixels = {1, 2};
    std::vector<uint8_t> data = gifhost::image_data(2, gifhost::lzw_encode(pixels.data(), 2, 2));
    data.pop_back();
    for (uint8_t b : {2, 0xAA, 0xBB, 0}) data.push_back(b); // a sub-block after the end code
    GifFrame f = frame(0, 0, 2, 1, {});
    f.raw_image_data = data;
    const std::vector<uint8_t> gif = gifhost::encode_gif(stream(2, 1, kPalette, {f}));
    decoderig::Options o;
    o.fail_at = static_cast<long>(gif.size()) - 3; // inside that sub-block
    const decoderig::Run r = run(gif, o);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].status, testhost::kFeedFailure);
    std::vector<uint8_t> want = filled(2, 1);
    for (int i = 0; i < 2; ++i) set_rgb(want, 2, i, 0, kPalette[pixels[i]]);
    EXPECT_EQ(r.picture(), want);
}

// Pixels of an RGB888 picture that differ from the fill: the decoded ones, as no palette entry
// here is the fill colour.
size_t drawn_pixels(const std::vector<uint8_t> &picture) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < picture.size(); i += 3) {
        n += picture[i] != 0x77 || picture[i + 1] != 0x77 || picture[i + 2] != 0x77;
    }
    return n;
}

// Cut at every offset of a frame's image data, the bytes of the last, incomplete sub-block are
// decoded too: the picture is the one a stream gives whose last sub-block holds just the bytes
// that arrived, complete, and the pixels drawn never decrease as more bytes arrive.
TEST_P(DecodeFailures, CutInsideASubBlockDecodesTheBytesThatArrived) {
    for (bool interlaced : {false, true}) {
        const int width = 7, height = 6;
        const std::vector<uint8_t> pixels = gifhost::noise_indices(width, height, 4, 0xC0FFEEu);
        std::vector<uint8_t> stored =
            interlaced ? gifhost::interlace_rows(pixels, width, height) : pixels;
        // Sub-blocks of 5 bytes: the cut falls at every place of several of them.
        const std::vector<uint8_t> data =
            gifhost::image_data(2, gifhost::lzw_encode(stored.data(), stored.size(), 2), 5);
        GifFrame f = frame(0, 0, width, height, {});
        f.interlaced = interlaced;
        f.raw_image_data = data;
        const std::vector<uint8_t> gif = gifhost::encode_gif(stream(width, height, kPalette, {f}));
        const long start = image_data_offset(gif, data);
        size_t previous = 0;
        long block = start + 1; // the length byte of the sub-block the cut falls in
        for (long cut = start + 1; cut < static_cast<long>(gif.size()); ++cut) {
            while (block + 1 + gif[static_cast<size_t>(block)] < cut) {
                block += 1 + gif[static_cast<size_t>(block)];
            }
            decoderig::Options o;
            o.end_at = cut;
            const decoderig::Run r = run(gif, o);
            ASSERT_EQ(r.frames.size(), 1u) << cut;
            EXPECT_TRUE(r.guards_intact);
            const size_t drawn = drawn_pixels(r.picture());
            EXPECT_GE(drawn, previous) << "cut " << cut << ", interlaced " << interlaced;
            previous = drawn;
            // The same bytes as a whole sub-block, then the end of the input.
            const long arrived = cut - block - 1;
            if (arrived <= 0) continue;
            std::vector<uint8_t> whole(gif.begin(), gif.begin() + cut);
            whole[static_cast<size_t>(block)] = static_cast<uint8_t>(arrived);
            decoderig::Options w;
            w.end_at = cut;
            const decoderig::Run reference = run(whole, w);
            ASSERT_EQ(reference.frames.size(), 1u);
            EXPECT_EQ(r.frames[0].status, reference.frames[0].status) << cut;
            EXPECT_EQ(r.picture(), reference.picture())
                << "cut " << cut << ", interlaced " << interlaced;
        }
        EXPECT_EQ(previous, static_cast<size_t>(width * height));
    }
}

DECODE_BY_DELIVERY(DecodeFailures);

} // namespace
