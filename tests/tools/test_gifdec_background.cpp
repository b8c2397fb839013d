// gifdec's --background and its browser view as the framebuffer player shows it: the picture
// starts in the colour and disposal 2 of a transparent frame restores to it; the "2 then 3"
// stream shows the background after its disposal-3 frame; and `gifdec decode --browser
// --background C --format rgb565 --raw` writes, after each frame, the picture `gifplay
// --background C` leaves in its framebuffer, on every corpus animation at full size and fitted.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "disposal_streams.h"
#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "test_session.h"
#include "tool_runner.h"

namespace {

using tooltest::gifdec;
using tooltest::ScratchDir;

constexpr uint32_t kBackground = 0x336699;
const char *const kBackgroundText = "336699";

// RGB565 little-endian, as the library stores it on every machine.
std::vector<uint8_t> rgb565(uint32_t rgb) {
    const uint32_t v = (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

std::vector<uint8_t> pixel_of(const std::vector<uint8_t> &raw, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 2;
    if (at + 2 > raw.size()) return {};
    return {raw[at], raw[at + 1]};
}

std::string frame_file(int number) {
    char name[32];
    snprintf(name, sizeof name, "frame-%03d.raw", number);
    return name;
}

// After frame 3 of the "2 then 3" stream the square shows frame 1's restore (the background
// given, for a transparent frame 1; the background index's green otherwise), after frame 2
// the blue of frame 2; without --browser the library leaves frame 2's blue in place. At full
// size and fitted by 2.
TEST(GifdecBackground, TwoThenThreeShowsTheBackground) {
    ScratchDir dir;
    for (bool transparent : {false, true}) {
        const std::string gif =
            dir.write("two-then-three.gif", testhost::two_then_three_gif(transparent));
        for (bool fitted : {false, true}) {
            for (bool browser : {true, false}) {
                SCOPED_TRACE(std::string(transparent ? "transparent" : "opaque") +
                             (fitted ? ", fitted" : ", full") + (browser ? ", browser" : ""));
                std::vector<std::string> args = {"decode",        gif,        "-o",
                                                 "out",           "--raw",    "--background",
                                                 kBackgroundText, "--format", "rgb565"};
                if (browser) args.push_back("--browser");
                if (fitted) args.insert(args.end(), {"--fit", "4x4"});
                tooltest::Run r = gifdec(args, dir);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                const int width = fitted ? 4 : 8, at = fitted ? 1 : 3;
                const std::vector<uint8_t> second =
                    testhost::read_file(dir / ("out/" + frame_file(2)));
                const std::vector<uint8_t> last =
                    testhost::read_file(dir / ("out/" + frame_file(3)));
                EXPECT_EQ(pixel_of(second, width, at, at), rgb565(0x0000FF));
                const uint32_t want = !browser ? 0x0000FF : transparent ? kBackground : 0x00FF00;
                EXPECT_EQ(pixel_of(last, width, at, at), rgb565(want));
            }
        }
    }
}

// The picture starts in the colour given, in the PNGs as in the raw pictures; the sheet's
// cells too. Without --background the start is the library's background colour, as before.
TEST(GifdecBackground, PictureStartsInTheColour) {
    ScratchDir dir;
    gifhost::GifStream s;
    s.width = s.height = 8;
    s.global_table = {{0, 0, 0}, {255, 0, 0}};
    gifhost::GifFrame f = gifhost::frame_at(2, 2, 2, 2, std::vector<uint8_t>(4, 1));
    s.frames = {f};
    const std::string gif = dir.write("corner.gif", gifhost::encode_gif(s));
    tooltest::Run r = gifdec({"decode", gif, "-o", "one.png", "--background", "336699"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    tooltest::Png png = tooltest::read_png(dir / "one.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(std::vector<uint8_t>(png.rgb.begin(), png.rgb.begin() + 3),
              (std::vector<uint8_t>{0x33, 0x66, 0x99}));
    EXPECT_EQ(std::vector<uint8_t>(png.rgb.begin() + 3 * 18, png.rgb.begin() + 3 * 19),
              (std::vector<uint8_t>{255, 0, 0})); // (2, 2): the frame
    r = gifdec({"decode", gif, "-o", "default.png"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    png = tooltest::read_png(dir / "default.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(std::vector<uint8_t>(png.rgb.begin(), png.rgb.begin() + 3),
              (std::vector<uint8_t>{0, 0, 0})); // the background index's black
    r = gifdec({"sheet", gif, "-o", "sheet.png", "--background", "336699"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    png = tooltest::read_png(dir / "sheet.png");
    ASSERT_TRUE(png.ok);
    const size_t cell = (4 * static_cast<size_t>(png.width) + 4) * 3; // the first cell's corner
    EXPECT_EQ(std::vector<uint8_t>(png.rgb.begin() + cell, png.rgb.begin() + cell + 3),
              (std::vector<uint8_t>{0x33, 0x66, 0x99}));
}

#ifdef GIFPLAY_TOOL

std::string quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// gifplay into a file-backed RGB565 framebuffer of W x H pixels with 4 bytes past each row;
// the exit status (-1 for a crash).
int run_gifplay(const std::string &gif, const std::string &fb, int width, int height, int frames) {
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) +
                                 ":16:" + std::to_string(width * 2 + 4);
    const std::string cmd = quote(GIFPLAY_TOOL) + " --fb " + quote(fb) + " --fb-geometry " +
                            geometry + " --background " + kBackgroundText +
                            " --no-wait --max-frames " + std::to_string(frames) + " " + quote(gif) +
                            " >/dev/null 2>&1 </dev/null";
    const int status = system(cmd.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Frames of a complete animation (every frame decoded; a missing trailer counts as the end),
// else 0.
int complete_frames(const std::vector<uint8_t> &gif) {
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    int frames = 0;
    const int32_t status = gifhost::decode_all(
        dec, src, gifhost::Options{}, [&](const gifhost::Decoder &, const gifhost::FrameInfo &) {
            ++frames;
            return true;
        });
    return status == GIFD_END_OF_STREAM ? frames : 0;
}

// Every corpus animation, at full size (a framebuffer 3 x 2 pixels larger) and fitted to half
// the screen: after the second and the last frame, gifplay's framebuffer holds gifdec's raw
// picture at its centre. The pictures gifdec writes are the host layer's, gifplay's its own
// composition straight into the framebuffer.
TEST(GifdecBackground, BrowserViewEqualsGifplay) {
    const std::vector<std::string> files = testhost::corpus_files();
    if (files.empty()) GTEST_SKIP() << testhost::corpus_missing();
    ScratchDir dir;
    int animations = 0;
    for (const std::string &path : files) {
        const std::vector<uint8_t> gif = testhost::read_file(path);
        if (gif.size() < 10) continue;
        const int frames = complete_frames(gif);
        if (frames < 2) continue;
        ++animations;
        const std::string in = dir.write("in.gif", gif);
        const std::string fb = dir / "fb";
        const int w = gif[6] | gif[7] << 8, h = gif[8] | gif[9] << 8;
        for (bool fitted : {false, true}) {
            const int fb_w = fitted ? (w + 1) / 2 : w + 3, fb_h = fitted ? (h + 1) / 2 : h + 2;
            for (int shown : {2, frames}) {
                SCOPED_TRACE(path + (fitted ? ", fitted" : ", full") + ", after " +
                             std::to_string(shown) + " frames");
                dir.write("fb", std::vector<uint8_t>(size_t(fb_w * 2 + 4) * fb_h, 0xA5));
                ASSERT_EQ(run_gifplay(in, fb, fb_w, fb_h, shown), 0);
                std::vector<std::string> args = {
                    "decode",   "in.gif",    "-o",           "out",
                    "--raw",    "--browser", "--background", kBackgroundText,
                    "--format", "rgb565",    "--frames",     std::to_string(shown - 1)};
                if (fitted) {
                    args.insert(args.end(),
                                {"--fit", std::to_string(fb_w) + "x" + std::to_string(fb_h)});
                }
                tooltest::Run r = gifdec(args, dir);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                const std::string raw_path = dir / ("out/" + frame_file(shown - 1));
                const std::vector<uint8_t> raw = testhost::read_file(raw_path);
                unlink(raw_path.c_str());
                // The picture's size from the line gifdec prints: "FILE: W x H rgb565, ...".
                const size_t colon = r.out.find(": ");
                ASSERT_NE(colon, std::string::npos) << r.out;
                const int pw = atoi(r.out.c_str() + colon + 2);
                const int ph = atoi(r.out.c_str() + r.out.find(" x ", colon) + 3);
                ASSERT_EQ(raw.size(), size_t(pw) * ph * 2);
                const std::vector<uint8_t> shown_fb = testhost::read_file(fb);
                const size_t stride = size_t(fb_w) * 2 + 4;
                const size_t left = size_t(fb_w - pw) / 2, top = size_t(fb_h - ph) / 2;
                size_t wrong = 0;
                for (size_t y = 0; y < size_t(ph); ++y) {
                    for (size_t x = 0; x < size_t(pw) * 2; ++x) {
                        wrong += shown_fb[(top + y) * stride + left * 2 + x] !=
                                 raw[y * size_t(pw) * 2 + x];
                    }
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
    EXPECT_GT(animations, 100);
}

#endif

} // namespace
