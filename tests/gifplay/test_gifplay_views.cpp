// What gifplay shows for disposal and its background colour: the "2 then 3" stream (disposal 3
// after disposal 2 on the same square shows the background, not the disposed frame), and
// corpus animations against the host layer's browser view (the pictures gifdec decode
// --browser --background writes) at full size and fitted, in both depths.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "disposal_streams.h"
#include "gif_host.h"
#include "gifplay_runner.h"
#include "test_session.h"

namespace {

using playtest::compare_centred;
using playtest::gifplay;
using playtest::host_picture;
using playtest::kUntouched;
using playtest::Layout;
using playtest::Picture;
using playtest::PlayRun;
using playtest::Scratch;

constexpr int32_t kBackground = 0x336699;

// A colour 0x00RRGGBB as the framebuffer's pixel bytes: RGB565 little-endian, XRGB8888 the
// machine's word 0xFFRRGGBB.
std::vector<uint8_t> pixel_bytes(uint32_t rgb, size_t bpp) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (bpp == 2) {
        const uint32_t v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
    const uint32_t word = 0xFF000000u | rgb;
    std::vector<uint8_t> out(4);
    memcpy(out.data(), &word, 4);
    return out;
}

struct Played {
    Layout layout;
    std::vector<uint8_t> framebuffer;
    PlayRun play;
};

Played play_into(const std::string &gif_path, int width, int height, size_t bpp, int frames,
                 Scratch &dir, int32_t background = kBackground) {
    Played r;
    r.layout.width = width;
    r.layout.height = height;
    r.layout.bpp = bpp;
    r.layout.stride = static_cast<size_t>(width) * bpp + 4; // padding past every row
    const std::string fb = dir.write(
        "fb", std::vector<uint8_t>(r.layout.stride * static_cast<size_t>(height), kUntouched));
    char color[8];
    snprintf(color, sizeof color, "%06X", static_cast<unsigned>(background));
    r.play = gifplay({"--fb", fb, "--fb-geometry", r.layout.geometry(), "--background", color,
                      "--no-wait", "--max-frames", std::to_string(frames), gif_path},
                     dir);
    r.framebuffer = testhost::read_file(fb);
    return r;
}

// The pixel (x, y) of the picture centred in the framebuffer.
std::vector<uint8_t> centred_pixel(const Played &r, const Picture &p, int x, int y) {
    const size_t left = static_cast<size_t>((r.layout.width - p.width) / 2) + x;
    const size_t top = static_cast<size_t>((r.layout.height - p.height) / 2) + y;
    const size_t at = top * r.layout.stride + left * r.layout.bpp;
    return std::vector<uint8_t>(r.framebuffer.begin() + at,
                                r.framebuffer.begin() + at + r.layout.bpp);
}

// After frame 3 the square shows what frame 1's restore left (the background colour given for
// a transparent frame 1, the background index's green for an opaque one), at full size and
// reduced, in both depths; after frame 2 it shows frame 2's blue. The framebuffer equals the
// host layer's browser view throughout.
TEST(GifplayViews, DisposalThreeAfterTwoShowsTheBackground) {
    using T = testhost::TwoThenThree;
    Scratch dir;
    struct Screen {
        int width, height;
        int x, y; // a picture pixel inside the square
    };
    const Screen screens[] = {{8, 8, 3, 3}, {11, 9, 5, 5}, {4, 4, 1, 1}, {5, 4, 2, 2}};
    for (bool transparent : {false, true}) {
        const std::vector<uint8_t> gif = testhost::two_then_three_gif(transparent);
        const std::string path = dir.write("two-then-three.gif", gif);
        for (size_t bpp : {size_t(2), size_t(4)}) {
            const int32_t format = bpp == 2 ? GIF_OUT_RGB565 : GIF_OUT_XRGB8888;
            for (const Screen &s : screens) {
                for (int frames : {3, 4}) {
                    SCOPED_TRACE(std::string(transparent ? "transparent" : "opaque") + ", " +
                                 std::to_string(bpp * 8) + " bpp, " + std::to_string(s.width) +
                                 "x" + std::to_string(s.height) + ", " + std::to_string(frames) +
                                 " frames");
                    const Played r = play_into(path, s.width, s.height, bpp, frames, dir);
                    ASSERT_EQ(r.play.exit_code, 0) << r.play.err;
                    Picture want;
                    ASSERT_EQ(host_picture(gif, format, s.width, s.height, frames - 1, &want,
                                           kBackground),
                              0);
                    EXPECT_EQ(want.width, s.width < T::kSide ? T::kSide / 2 : T::kSide);
                    const uint32_t shown = frames == 3   ? 0x0000FF
                                           : transparent ? kBackground
                                                         : 0x00FF00;
                    EXPECT_EQ(centred_pixel(r, want, s.x, s.y), pixel_bytes(shown, bpp));
                    const playtest::Comparison c = compare_centred(r.framebuffer, r.layout, want);
                    EXPECT_EQ(c.wrong_inside, 0u);
                    EXPECT_EQ(c.touched_outside, 0u);
                }
            }
        }
    }
}

// Corpus animations (delta frames with a transparent colour, disposal 2 and 3, a large one
// fitted by 3): after each of a few frame counts the framebuffer equals the host layer's
// browser view with the same background, at full size and fitted to half the screen.
TEST(GifplayViews, CorpusAnimationsEqualTheBrowserView) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    struct Case {
        const char *file;
        std::vector<int> frames; // frame counts to stop after
    };
    const Case cases[] = {
        {"valid/imagers-anim-mixed-disposal.gif", {1, 2, 3, 4, 5}},
        {"valid/libvips-dispose-previous.gif", {1, 2, 3}},
        {"valid/gifsuite-dispose-restore-previous.gif", {2, 3, 4, 5}},
        {"valid/pillow-dispose_bgnd_transparency.gif", {2, 5, 10}},
        {"valid/ngiflib-run_demo.gif", {2, 3, 30}},
        {"valid/gdkpixbuf-1_partyanimsm2.gif", {2, 12}},
    };
    Scratch dir;
    for (const Case &c : cases) {
        const std::vector<uint8_t> gif = testhost::read_file(corpus + "/" + c.file);
        ASSERT_GT(gif.size(), 10u) << c.file;
        const std::string path = dir.write("corpus.gif", gif);
        const int w = gif[6] | gif[7] << 8, h = gif[8] | gif[9] << 8;
        for (bool fitted : {false, true}) {
            // Full size with a margin; fitted to half the screen, rounded up (factor 2).
            const int fb_w = fitted ? (w + 1) / 2 : w + 3, fb_h = fitted ? (h + 1) / 2 : h + 2;
            for (size_t bpp : {size_t(2), size_t(4)}) {
                const int32_t format = bpp == 2 ? GIF_OUT_RGB565 : GIF_OUT_XRGB8888;
                for (int frames : c.frames) {
                    SCOPED_TRACE(std::string(c.file) + (fitted ? ", fitted, " : ", full, ") +
                                 std::to_string(bpp * 8) + " bpp, " + std::to_string(frames) +
                                 " frames");
                    const Played r = play_into(path, fb_w, fb_h, bpp, frames, dir);
                    ASSERT_EQ(r.play.exit_code, 0) << r.play.err;
                    Picture want;
                    ASSERT_EQ(host_picture(gif, format, fb_w, fb_h, frames - 1, &want, kBackground),
                              0);
                    const playtest::Comparison cmp = compare_centred(r.framebuffer, r.layout, want);
                    EXPECT_EQ(cmp.wrong_inside, 0u);
                    EXPECT_EQ(cmp.touched_outside, 0u);
                }
            }
        }
    }
}

} // namespace
