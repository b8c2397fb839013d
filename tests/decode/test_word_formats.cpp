// The 32-bit formats on real files: XRGB8888 is exactly RGB888's picture widened to words with
// alpha 0xFF, after every frame, at full size and reduced, on every file of the shared corpus
// (the damaged ones too, up to where they fail); and a picture of 4-byte pixels must be word
// aligned.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode_rig.h"
#include "gif_dec.h"

namespace {

constexpr uint8_t kFill = 0x77; // every byte of the picture before the first frame

// "" when the XRGB8888 picture `xrgb` is the RGB888 picture `rgb` widened: each pixel either
// 0xFFRRGGBB, or never written (every byte still kFill) where the RGB888 pixel was not either.
std::string widening_mismatch(const std::vector<uint8_t> &rgb, const std::vector<uint8_t> &xrgb) {
    if (xrgb.size() != rgb.size() / 3 * 4) return "sizes differ";
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        uint32_t word;
        memcpy(&word, &xrgb[4 * i], 4);
        const uint8_t *p = &rgb[3 * i];
        const uint32_t widened = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        const bool untouched =
            word == 0x77777777u && p[0] == kFill && p[1] == kFill && p[2] == kFill;
        if (word != widened && !untouched) {
            char buf[96];
            snprintf(buf, sizeof buf, "pixel %zu: %08X, RGB888 %02X%02X%02X", i, word, p[0], p[1],
                     p[2]);
            return buf;
        }
    }
    return "";
}

TEST(WordFormats, XrgbIsRgb888WidenedOnEveryCorpusFile) {
    const std::vector<std::string> files = testhost::corpus_files();
    if (files.empty()) GTEST_SKIP() << testhost::corpus_missing();
    size_t frames = 0;
    for (const std::string &path : files) {
        const std::vector<uint8_t> gif = testhost::read_file(path);
        // Full size, then half size rounded up (factor 2 for odd sizes too), then a third.
        const unsigned w = gif.size() >= 10 ? gif[6] | gif[7] << 8 : 0;
        const unsigned h = gif.size() >= 10 ? gif[8] | gif[9] << 8 : 0;
        for (unsigned divide : {1u, 2u, 3u}) {
            SCOPED_TRACE(path + " reduced by at least " + std::to_string(divide));
            decoderig::Options o;
            o.fill = kFill;
            if (divide > 1) {
                if (w < divide || h < divide) continue;
                o.scale = true;
                o.out_width = static_cast<uint16_t>((w + divide - 1) / divide);
                o.out_height = static_cast<uint16_t>((h + divide - 1) / divide);
            }
            const decoderig::Run rgb = decoderig::run(gif, o);
            o.format = GIF_OUT_XRGB8888;
            const decoderig::Run xrgb = decoderig::run(gif, o);
            ASSERT_EQ(xrgb.end_status, rgb.end_status);
            ASSERT_EQ(xrgb.frames.size(), rgb.frames.size());
            for (size_t k = 0; k < rgb.frames.size(); ++k) {
                ASSERT_EQ(xrgb.frames[k].status, rgb.frames[k].status) << "frame " << k;
                ASSERT_EQ(widening_mismatch(rgb.frames[k].picture, xrgb.frames[k].picture), "")
                    << "frame " << k;
            }
            frames += rgb.frames.size();
            if (!rgb.frames.empty()) {
                EXPECT_TRUE(xrgb.guards_intact);
            }
        }
    }
    EXPECT_GT(frames, files.size()); // the files were decoded, not all refused
}

// A misaligned picture of 4-byte pixels is refused before anything is read or written, and the
// call can be repeated with an aligned one; GIF_dispose_background leaves it alone.
TEST(WordFormats, MisalignedWordPictureIsRefused) {
    const gifhost::GifStream st = decoderig::stream(
        4, 2, gifhost::palette_ramp(4), {decoderig::frame(0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0})});
    const std::vector<uint8_t> gif = gifhost::encode_gif(st);
    for (int32_t format : {GIF_OUT_XRGB8888, GIF_OUT_ARGB8888}) {
        SCOPED_TRACE(format);
        testhost::Session s(gif);
        ASSERT_EQ(s.open(), GIFD_OK);
        ASSERT_EQ(s.next_frame(), GIFD_OK);
        s.ctx.output_format = format;
        testhost::GuardedBlock picture(4 * 8 + 4);
        memset(picture.data(), 0x5A, picture.size());
        const std::vector<uint8_t> before(picture.data(), picture.data() + picture.size());
        for (size_t misalign : {1u, 2u, 3u}) {
            EXPECT_EQ(GIF_decode(&s.ctx, picture.data() + misalign), GIFD_ERR_ALIGNMENT);
            s.ctx.frame_width = 4, s.ctx.frame_height = 2;
            GIF_dispose_background(&s.ctx, picture.data() + misalign);
        }
        EXPECT_EQ(std::vector<uint8_t>(picture.data(), picture.data() + picture.size()), before);
        EXPECT_EQ(GIF_decode(&s.ctx, picture.data() + 4), GIFD_FRAME_DONE);
        uint32_t first;
        memcpy(&first, picture.data() + 4, 4);
        const gifhost::Rgb c = gifhost::palette_ramp(4)[0];
        EXPECT_EQ(first, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        EXPECT_TRUE(picture.guards_intact());
    }
}

} // namespace
