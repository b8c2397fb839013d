// Sizes at the edges of what a GIF can claim: a 32767 x 32767 frame (a 1 GiB index buffer),
// screens of one column, a 1 x 1 target, reduction factors up to 32767, frames that reach past
// the screen or lie wholly outside it. Each gives the right picture or a clear refusal, and the
// host layer refuses what is too large before it allocates anything of that size.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/pixel_reference.h"
#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "sequence_rig.h"

namespace {

using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;

const std::vector<Rgb> kPalette = gifhost::palette_ramp(16);
constexpr uint8_t kFill = 0x5A;

// A frame whose image data is one pixel (index 1) whatever size it claims.
GifFrame claimed_frame(int left, int top, int width, int height) {
    GifFrame f;
    f.left = static_cast<uint16_t>(left);
    f.top = static_cast<uint16_t>(top);
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    f.raw_image_data = {2, 2, 0x4C, 0x01, 0};
    return f;
}

GifFrame drawn_frame(int left, int top, int width, int height, std::vector<uint8_t> indices) {
    return gifhost::frame_at(left, top, width, height, std::move(indices));
}

std::vector<uint8_t> stream(int width, int height, std::vector<GifFrame> frames,
                            std::vector<Rgb> palette = kPalette) {
    GifStream s;
    s.width = static_cast<uint16_t>(width);
    s.height = static_cast<uint16_t>(height);
    s.global_table = std::move(palette);
    s.background = 2;
    s.frames = std::move(frames);
    return gifhost::encode_gif(s);
}

reliability::Trace decode(const std::vector<uint8_t> &gif, int32_t format, uint16_t out_width = 0,
                          uint16_t out_height = 0) {
    testhost::Session s(gif);
    reliability::Settings settings;
    settings.format = format;
    settings.scale_enable = out_width != 0 || out_height != 0;
    settings.out_width = out_width;
    settings.out_height = out_height;
    settings.fill = kFill;
    return reliability::run_sequence(s, settings, 16);
}

// What a picture of one opaque frame must hold: the frame placed at (left, top), reduced by
// `factor` (the average of each factor x factor square, partial squares dropped) and cut at
// the picture's edges; a frame whose left or top reads as negative is not drawn.
std::vector<uint8_t> expected_picture(int screen_w, int screen_h, int factor, int32_t format,
                                      const GifFrame &f, const std::vector<Rgb> &palette) {
    const int pw = screen_w / factor, ph = screen_h / factor;
    const int bpp = testhost::bytes_per_pixel(format);
    std::vector<uint8_t> pic(static_cast<size_t>(pw) * ph * bpp, kFill);
    const int left = static_cast<int16_t>(f.left), top = static_cast<int16_t>(f.top);
    if (left < 0 || top < 0) return pic;
    for (int y = 0; y < f.height / factor; ++y) {
        for (int x = 0; x < f.width / factor; ++x) {
            const int px = left / factor + x, py = top / factor + y;
            if (px >= pw || py >= ph) continue;
            unsigned r = 0, g = 0, b = 0;
            for (int i = 0; i < factor; ++i)
                for (int j = 0; j < factor; ++j) {
                    const Rgb &c = palette[f.indices[static_cast<size_t>(y * factor + i) * f.width +
                                                     static_cast<size_t>(x * factor + j)]];
                    r += c.r, g += c.g, b += c.b;
                }
            const unsigned n = static_cast<unsigned>(factor * factor);
            fuzzdrv::reference_pixel(format, static_cast<uint8_t>(r / n),
                                     static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n),
                                     &pic[(static_cast<size_t>(py) * pw + px) * bpp]);
        }
    }
    return pic;
}

TEST(HostileSizes, LargestFrameRequestsOneGibibyteAndTheHostRefusesIt) {
    const std::vector<uint8_t> gif = stream(16, 16, {claimed_frame(0, 0, 32767, 32767)});
    for (int factor : {1, 4}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        testhost::Session s(gif);
        ASSERT_EQ(s.open(factor > 1, 16 / factor, 16 / factor), GIFD_OK);
        ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_OK);
        const GIF_mem_block *frame = &s.ctx.mem_blocks[s.first_frame_entry()];
        EXPECT_EQ(frame[0].size, 32767 * 32767); // 1 GiB less 64 KiB: formed without overflow
        EXPECT_EQ(frame[5].size, 12 * (32767 / factor));
        // Nothing of that size is allocated here: the host layer below refuses it.
    }
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    ASSERT_EQ(dec.open(src, gifhost::Options{}), GIFD_OK);
    const size_t held = dec.memory().bytes_held;
    EXPECT_EQ(dec.next_frame(), gifhost::kErrFrameLimit);
    EXPECT_EQ(dec.memory().bytes_held, held) << "the refusal came after an allocation";
    EXPECT_LT(held, size_t(1) << 20);
}

TEST(HostileSizes, LargestScreenIsRefusedAtFullSizeAndFitsAsAThumbnail) {
    const std::vector<uint8_t> gif = stream(32767, 32767, {claimed_frame(0, 0, 32767, 32767)});
    {
        gifhost::MemorySource src(gif);
        gifhost::Decoder dec;
        EXPECT_EQ(dec.open(src, gifhost::Options{}), gifhost::kErrPictureLimit);
        EXPECT_LT(dec.memory().bytes_held, size_t(1) << 20);
    }
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    gifhost::Options thumbnail;
    thumbnail.fit_width = thumbnail.fit_height = 100;
    ASSERT_EQ(dec.open(src, thumbnail), GIFD_OK);
    EXPECT_EQ(dec.stream().scale_factor, 328); // ceil(32767 / 100)
    EXPECT_EQ(dec.width(), 99);
    EXPECT_EQ(dec.height(), 99);
    EXPECT_EQ(dec.next_frame(), gifhost::kErrFrameLimit); // the frame itself is still 1 GiB
    EXPECT_LT(dec.memory().bytes_held, size_t(1) << 20);
}

TEST(HostileSizes, OneColumnScreenDecodesFullAndReducesToNothing) {
    std::vector<uint8_t> indices(32767);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i * 7) % 16);
    const GifFrame f = drawn_frame(0, 0, 1, 32767, indices);
    const std::vector<uint8_t> gif = stream(1, 32767, {f});

    const reliability::Trace full = decode(gif, GIF_OUT_BGR565);
    ASSERT_EQ(full.last(), GIFD_END_OF_STREAM);
    EXPECT_TRUE(full.guards_intact);
    EXPECT_TRUE(full.picture == expected_picture(1, 32767, 1, GIF_OUT_BGR565, f, kPalette));

    // Any reduction leaves no column: the picture is empty and the frame still decodes.
    struct Target {
        uint16_t w, h;
    };
    for (Target t : {Target{1, 1}, Target{1, 16384}, Target{65535, 2}}) {
        SCOPED_TRACE(std::to_string(t.w) + " x " + std::to_string(t.h));
        const reliability::Trace reduced = decode(gif, GIF_OUT_RGB888, t.w, t.h);
        EXPECT_EQ(reduced.last(), GIFD_END_OF_STREAM);
        EXPECT_TRUE(reduced.picture.empty());
        EXPECT_TRUE(reduced.guards_intact);
    }
}

// Target sizes from 1 x 1 up to 65535 x 65535 on screens up to 32767 x 32767: the factor is the
// ceiling of the larger ratio, the picture the screen divided by it.
TEST(HostileSizes, ReductionFactorsUpTo32767) {
    struct Case {
        int screen_w, screen_h;
        uint16_t out_w, out_h;
        int16_t picture_w, picture_h;
    };
    const Case cases[] = {
        {32767, 32767, 1, 1, 1, 1},                 // factor 32767
        {32767, 32767, 2, 2, 1, 1},                 // factor 16384
        {32767, 32767, 3, 3, 2, 2},                 // factor 10923
        {32767, 1, 1, 1, 1, 0},                     // factor 32767, no row left
        {1000, 10, 1, 65535, 1, 0},                 // factor 1000
        {100, 50, 1, 1, 1, 0},                      // factor 100
        {32767, 32767, 65535, 65535, 32767, 32767}, // never enlarged
        {32767, 300, 65535, 1, 109, 1},             // factor 300 from the height
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + " into " +
                     std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
        const std::vector<uint8_t> gif =
            stream(c.screen_w, c.screen_h, {claimed_frame(0, 0, 1, 1)});
        testhost::Session s(gif);
        ASSERT_EQ(s.open(1, c.out_w, c.out_h), GIFD_OK);
        EXPECT_EQ(s.ctx.scaled_width, c.picture_w);
        EXPECT_EQ(s.ctx.scaled_height, c.picture_h);
        const size_t bytes = static_cast<size_t>(c.picture_w) * c.picture_h * 3;
        if (bytes > (size_t(1) << 20)) continue;
        // A one-pixel frame reduces to nothing: the picture keeps its fill.
        const reliability::Trace t = decode(gif, GIF_OUT_RGB888, c.out_w, c.out_h);
        EXPECT_EQ(t.last(), GIFD_END_OF_STREAM);
        EXPECT_TRUE(t.guards_intact);
        EXPECT_EQ(t.picture, std::vector<uint8_t>(bytes, kFill));
    }
}

// A 1 x 1 target takes the average of the whole screen.
TEST(HostileSizes, OneByOneTargetAveragesTheScreen) {
    const GifFrame f =
        drawn_frame(0, 0, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const std::vector<uint8_t> gif = stream(4, 4, {f});
    for (int32_t format = 0; format < 8; ++format) {
        const reliability::Trace t = decode(gif, format, 1, 1);
        ASSERT_EQ(t.last(), GIFD_END_OF_STREAM);
        EXPECT_EQ(t.picture, expected_picture(4, 4, 4, format, f, kPalette)) << "format " << format;
    }
}

// One square of factor x factor pixels into a 1 x 1 target, at the factors where the way the
// sums are held or divided changes (packed sums up to 90, a reciprocal up to 2048, 64-bit sums
// beyond 4104 where 32 bits would wrap): the average is exact, truncated. A white square stays
// white; a checkerboard of white and black is 255 x (white pixels) / factor^2.
TEST(HostileSizes, LargeFactorsAverageExactly) {
    struct Case {
        int side;
        bool checker;
    };
    const Case cases[] = {{90, true}, {91, true}, {2048, false}, {2049, true}, {4200, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.side) +
                     (c.checker ? ", checkerboard" : ", white"));
        const size_t n = static_cast<size_t>(c.side) * c.side;
        std::vector<uint8_t> indices(n, 1);
        if (c.checker)
            for (size_t i = 0; i < n; ++i) indices[i] = ((i / c.side + i % c.side) % 2) == 0;
        const GifFrame f = drawn_frame(0, 0, c.side, c.side, indices);
        const std::vector<uint8_t> gif =
            stream(c.side, c.side, {f}, {Rgb{0, 0, 0}, Rgb{255, 255, 255}});
        const reliability::Trace t = decode(gif, GIF_OUT_RGB888, 1, 1);
        ASSERT_EQ(t.last(), GIFD_END_OF_STREAM);
        const uint64_t white = c.checker ? (n + 1) / 2 : n;
        const uint8_t want = static_cast<uint8_t>(255 * white / n);
        EXPECT_EQ(t.picture, std::vector<uint8_t>(3, want));
    }
}

// Frames reaching past the right and bottom edges are cut there; frames whose offsets read as
// negative (32768 or more) or lie beyond the screen draw nothing; at full size and reduced.
TEST(HostileSizes, FramesPastOrOutsideTheScreen) {
    struct Case {
        const char *name;
        int left, top, width, height;
    };
    const Case cases[] = {
        {"past the corner", 10, 8, 12, 9},   {"wider than the screen", 0, 3, 300, 2},
        {"far outside", 30000, 30000, 5, 5}, {"negative left", 65535, 0, 6, 6},
        {"negative top", 0, 40000, 6, 6},    {"just outside", 16, 12, 4, 4},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> indices(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>((i * 5 + 3) % 16);
        const GifFrame f = drawn_frame(c.left, c.top, c.width, c.height, indices);
        const std::vector<uint8_t> gif = stream(16, 12, {f});
        for (int factor : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", factor " + std::to_string(factor));
            const int32_t format = factor == 2 ? GIF_OUT_RGB555 : GIF_OUT_RGB888;
            const reliability::Trace t =
                factor == 1 ? decode(gif, format)
                            : decode(gif, format, static_cast<uint16_t>((16 + factor - 1) / factor),
                                     static_cast<uint16_t>((12 + factor - 1) / factor));
            ASSERT_EQ(t.last(), GIFD_END_OF_STREAM);
            EXPECT_TRUE(t.guards_intact);
            EXPECT_TRUE(t.picture == expected_picture(16, 12, factor, format, f, kPalette));
        }
    }
}

// Restore to background cuts a frame past the edges exactly where composition cut it.
TEST(HostileSizes, RestoreOfAFramePastTheEdgesIsCutLikeItsDrawing) {
    GifFrame past = drawn_frame(10, 8, 12, 9, std::vector<uint8_t>(12 * 9, 5));
    past.has_gce = true;
    past.disposal = 2;
    const GifFrame dot = drawn_frame(0, 0, 1, 1, {7});
    const std::vector<uint8_t> gif = stream(16, 12, {past, dot});
    const reliability::Trace t = decode(gif, GIF_OUT_RGB888);
    ASSERT_EQ(t.last(), GIFD_END_OF_STREAM);
    EXPECT_TRUE(t.guards_intact);
    std::vector<uint8_t> want(16 * 12 * 3, kFill);
    auto put = [&want](int x, int y, const Rgb &c) {
        fuzzdrv::reference_pixel(GIF_OUT_RGB888, c.r, c.g, c.b,
                                 &want[(static_cast<size_t>(y) * 16 + x) * 3]);
    };
    for (int y = 8; y < 12; ++y)
        for (int x = 10; x < 16; ++x) put(x, y, kPalette[2]); // the background entry
    put(0, 0, kPalette[7]);
    EXPECT_EQ(t.picture, want);
}

} // namespace
