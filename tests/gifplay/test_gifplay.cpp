// The framebuffer player, run as a user would against a file laid out like a framebuffer: what
// it leaves there (the host layer's picture with the browser's restore, placed and fitted,
// rows through the stride, nothing outside touched), its schedule of frames and delays under
// the loop rules, and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "gif_host.h"
#include "gifplay_runner.h"
#include "sample_animation.h"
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

struct Geometry {
    int width, height;
    size_t padding; // bytes past each row
};

// The framebuffer file after playing `frames` frames of the sample equals the host layer's
// picture after the last of them, at the centre (truncated) and fitted; every byte outside the
// picture, the padding past each row included, is as it was. The picture is the framebuffer
// (gifplay's own report), so no frame is copied, except for a 32-bit layout whose rows are not
// 4-byte aligned, which the library refuses to compose into; and gifplay saves no more than
// the rectangle of a disposal-3 frame.
TEST(Gifplay, FramebufferHoldsTheHostPicture) {
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes(); // 96 x 64
    const Geometry geometries[] = {
        {100, 70, 56}, // stride wider than a row, centred at (2, 3)
        {99, 67, 0},   // odd margins: (1, 1)
        {96, 64, 0},   // exactly the screen
        {40, 30, 40},  // fitted: factor 3, 32 x 21 at (4, 4)
        {98, 66, 2},   // 32 bits: rows 2 bytes off 4-byte alignment, a picture of its own
        {48, 33, 2},   // the same, fitted (factor 2)
    };
    struct Depth {
        int bpp;
        int32_t format;
    };
    Scratch dir;
    const std::string gif_path = dir.write("sample.gif", gif);
    std::string not_run;
    for (const Depth depth : {Depth{16, GIF_OUT_RGB565}, Depth{32, GIF_OUT_XRGB8888}}) {
        Picture probe;
        if (host_picture(gif, depth.format, 96, 64, 0, &probe) == GIFD_ERR_OUTPUT_FORMAT) {
            not_run += " " + std::to_string(depth.bpp) + " bpp (the library refuses format " +
                       std::to_string(depth.format) + ")";
            continue;
        }
        for (const Geometry &g : geometries) {
            for (int32_t frames : {3, 6}) { // before and after frame 2's restore of the previous
                Layout layout;
                layout.width = g.width;
                layout.height = g.height;
                layout.bpp = static_cast<size_t>(depth.bpp / 8);
                layout.stride = static_cast<size_t>(g.width) * layout.bpp + g.padding;
                std::string text = std::to_string(g.width) + "x" + std::to_string(g.height) + ":" +
                                   std::to_string(depth.bpp);
                if (g.padding) text += ":" + std::to_string(layout.stride);
                SCOPED_TRACE(text + " after " + std::to_string(frames) + " frames");
                const std::vector<uint8_t> before(layout.stride * static_cast<size_t>(g.height),
                                                  kUntouched);
                const std::string fb = dir.write("fb", before);
                PlayRun r = gifplay({"--fb", fb, "--fb-geometry", text, "--no-wait", "--max-frames",
                                     std::to_string(frames), "--buffers", gif_path},
                                    dir);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                Picture want;
                ASSERT_EQ(host_picture(gif, depth.format, g.width, g.height, frames - 1, &want), 0);
                const std::vector<uint8_t> got = testhost::read_file(fb);
                ASSERT_EQ(got.size(), before.size());
                if (g.width == 40) {
                    EXPECT_EQ(want.width, 32);
                    EXPECT_EQ(want.height, 21);
                }
                const playtest::Comparison c = compare_centred(got, layout, want);
                EXPECT_EQ(c.wrong_inside, 0u);
                EXPECT_EQ(c.touched_outside, 0u);
                const bool own = layout.bpp == 4 && layout.stride % 4 != 0;
                ASSERT_GT(want.largest_saved, 0u); // frame 2 has disposal 3
                EXPECT_LT(want.largest_saved, want.bytes.size());
                const std::string report =
                    std::string("buffers: picture ") + (own ? "own" : "framebuffer") + ", blocks ";
                const size_t at = r.out.find(report);
                ASSERT_NE(at, std::string::npos) << r.out;
                EXPECT_NE(r.out.find(", saved rectangle " + std::to_string(want.largest_saved) +
                                         " bytes\n",
                                     at),
                          std::string::npos)
                    << r.out;
            }
        }
    }
    if (!not_run.empty()) GTEST_SKIP() << "not run:" << not_run;
}

gifhost::GifFrame frame(uint8_t index, bool has_gce, uint16_t delay) {
    gifhost::GifFrame f;
    f.width = f.height = 4;
    f.indices.assign(16, index);
    f.has_gce = has_gce;
    f.delay = delay;
    return f;
}

// The schedule: one line per frame shown, its index in the file and the wait after it in ms,
// from the stored delays (0 and 1 as 10 hundredths, none as 10) and the loop rules: once
// without a loop extension, the stored count of extra plays, forever for 0 (until
// --max-frames), the last extension when there are two.
TEST(Gifplay, ScheduleFollowsDelaysAndLoops) {
    struct Case {
        const char *what;
        int loop;        // the encoder's loop extension, -1 for none
        int second_loop; // another one before the last frame, -1 for none
        int max_frames;  // 0: none
        int plays;       // plays expected (before --max-frames)
    };
    const Case cases[] = {
        {"no loop extension: once", -1, -1, 0, 1},
        {"count 2: three plays", 2, -1, 0, 3},
        {"forever, cut by --max-frames", 0, -1, 8, 100},
        {"the last extension counts", 5, 1, 0, 2},
        {"--max-frames inside the first play", -1, -1, 2, 1},
    };
    Scratch dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gifhost::GifStream s;
        s.width = s.height = 4;
        s.global_table = {{0, 0, 0}, {255, 0, 0}};
        s.loop_count = c.loop;
        s.frames = {frame(1, true, 0), frame(0, true, 1), frame(1, false, 0), frame(0, true, 25)};
        if (c.second_loop >= 0)
            s.frames[3].raw_before = gifhost::loop_extension_bytes(uint16_t(c.second_loop));
        const std::vector<int> ms = {100, 100, 100, 250};
        std::string want;
        int lines = 0;
        for (int play = 0; play < c.plays; ++play) {
            for (int i = 0; i < 4; ++i) {
                if (c.max_frames && lines == c.max_frames) break;
                want += "frame " + std::to_string(i) + " delay " + std::to_string(ms[i]) + "\n";
                ++lines;
            }
        }
        const std::string gif = dir.write("s.gif", gifhost::encode_gif(s));
        const std::string fb = dir.file("fb");
        unlink(fb.c_str()); // created by the player
        std::vector<std::string> args = {"--fb", fb, "--fb-geometry", "8x8:16", "--no-wait"};
        if (c.max_frames) {
            args.push_back("--max-frames");
            args.push_back(std::to_string(c.max_frames));
        }
        args.push_back(gif);
        PlayRun r = gifplay(args, dir);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(testhost::read_file(fb).size(), 8u * 8u * 2u);
    }
}

// Wrong usage is refused before anything is touched; a file that is no framebuffer, or a
// damaged GIF, fails (frames before the damage shown). Every run is bounded by --max-frames, so
// a refusal that failed to happen could not play the looping sample for ever.
TEST(Gifplay, Refusals) {
    Scratch dir;
    const std::string gif = dir.write("sample.gif", gifhost::sample_animation_bytes());
    const std::string fb = dir.file("fb");
    for (const char *bad : {"8x8:24", "8x8", "0x8:16", "8x8:16:15", "8x8:32:x"}) {
        SCOPED_TRACE(bad);
        unlink(fb.c_str());
        EXPECT_EQ(
            gifplay({"--fb", fb, "--fb-geometry", bad, "--no-wait", "--max-frames", "9", gif}, dir)
                .exit_code,
            2);
        EXPECT_NE(access(fb.c_str(), F_OK), 0);
    }
    EXPECT_EQ(gifplay({"--no-wait"}, dir).exit_code, 2);
    EXPECT_EQ(
        gifplay({"--fb-geometry", "8x8:16", "--no-wait", "--max-frames", "9", gif}, dir).exit_code,
        2);
    EXPECT_EQ(
        gifplay({"--fb", fb, "--fb-geometry", "8x8:16", "--max-frames", "0", gif}, dir).exit_code,
        2);
    EXPECT_EQ(gifplay({"--fb", "/dev/null", "--no-wait", "--max-frames", "9", gif}, dir).exit_code,
              1);
    std::vector<uint8_t> cut = gifhost::sample_animation_bytes();
    cut.resize(cut.size() / 2);
    const std::string damaged = dir.write("cut.gif", cut);
    PlayRun r = gifplay({"--fb", fb, "--fb-geometry", "96x64:16", "--no-wait", damaged}, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("frame 0 delay 500\n", 0), 0u) << r.out;
}

} // namespace
