// The framebuffer player, run as a user would against a file laid out like a framebuffer: what
// it leaves there (the host layer's picture with the browser's restore, placed and fitted,
// rows through the stride, nothing outside touched), its schedule of frames and delays under
// the loop rules, and its refusals.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "sample_animation.h"
#include "test_session.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

struct PlayRun {
    int exit_code = -1;
    std::string out;
};

// A fresh directory under /tmp, removed (with the files the tests write) when the object goes.
class Scratch {
  public:
    Scratch() {
        char name[] = "/tmp/gifplay-test-XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~Scratch() {
        for (const std::string &f : files_) unlink(f.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string file(const std::string &name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) {
        const std::string p = file(name);
        FILE *f = fopen(p.c_str(), "wb");
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return p;
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

std::string quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// gifplay (under the build's emulator on a cross build) with the arguments.
PlayRun gifplay(const std::vector<std::string> &args, Scratch &dir) {
    const std::string out = dir.file("stdout");
    std::string cmd = GIFPLAY_COMMAND;
    for (const std::string &a : args) cmd += " " + quote(a);
    cmd += " >" + quote(out) + " 2>/dev/null </dev/null";
    PlayRun r;
    const int status = system(cmd.c_str());
    if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    const std::vector<uint8_t> bytes = testhost::read_file(out);
    r.out.assign(bytes.begin(), bytes.end());
    return r;
}

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

// The host layer's picture after frame `last` (counting from 0): a start in `background`
// (also the default colour), the browser's restore of disposal 3, the fit the player chooses
// for a W x H screen.
int32_t host_picture(const std::vector<uint8_t> &gif, int32_t format, int fb_w, int fb_h,
                     int32_t last, Picture *out, int32_t background = 0) {
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    gifhost::Options o;
    o.output_format = format;
    o.browser_restore = true;
    o.background = background;
    gifhost::StreamInfo probe;
    {
        gifhost::MemorySource s0(gif);
        gifhost::Decoder d0;
        if (d0.open(s0, gifhost::Options{}) != 0) return -1;
        probe = d0.stream();
    }
    if (probe.screen_width > fb_w || probe.screen_height > fb_h) {
        o.fit_width = static_cast<uint16_t>(fb_w);
        o.fit_height = static_cast<uint16_t>(fb_h);
    }
    int32_t status = dec.open(src, o);
    gifhost::FrameInfo f;
    while (status == 0 && (status = dec.next_frame(&f)) == GIFD_FRAME_DONE) {
        status = 0;
        if (f.number == last) break;
    }
    if (status != 0) return status;
    out->width = dec.width();
    out->height = dec.height();
    out->bytes.assign(dec.picture(), dec.picture() + dec.picture_bytes());
    return 0;
}

struct Geometry {
    int width, height;
    size_t padding; // bytes past each row, given as STRIDE; 0: no STRIDE (the default)
};

// The framebuffer file after playing `frames` frames of the sample equals the host layer's
// picture after the last of them, at the centre (truncated) and fitted; every byte outside the
// picture, the padding past each row included, is as it was.
TEST(Gifplay, FramebufferHoldsTheHostPicture) {
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes(); // 96 x 64
    const Geometry geometries[] = {
        {100, 70, 56}, // stride wider than a row, centred at (2, 3)
        {99, 67, 0},   // odd margins: (1, 1)
        {96, 64, 0},   // exactly the screen
        {40, 30, 40},  // fitted: factor 3, 32 x 21 at (4, 4)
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
                const size_t bpp = static_cast<size_t>(depth.bpp / 8);
                const size_t stride = static_cast<size_t>(g.width) * bpp + g.padding;
                std::string text = std::to_string(g.width) + "x" + std::to_string(g.height) + ":" +
                                   std::to_string(depth.bpp);
                if (g.padding) text += ":" + std::to_string(stride);
                SCOPED_TRACE(text + " after " + std::to_string(frames) + " frames");
                const std::vector<uint8_t> before(stride * static_cast<size_t>(g.height),
                                                  kUntouched);
                const std::string fb = dir.write("fb", before);
                PlayRun r = gifplay({"--fb", fb, "--fb-geometry", text, "--no-wait", "--max-frames",
                                     std::to_string(frames), gif_path},
                                    dir);
                ASSERT_EQ(r.exit_code, 0);
                Picture want;
                ASSERT_EQ(host_picture(gif, depth.format, g.width, g.height, frames - 1, &want), 0);
                const std::vector<uint8_t> got = testhost::read_file(fb);
                ASSERT_EQ(got.size(), before.size());
                const int left = (g.width - want.width) / 2, top = (g.height - want.height) / 2;
                if (g.width == 40) {
                    EXPECT_EQ(want.width, 32);
                    EXPECT_EQ(want.height, 21);
                }
                size_t wrong_inside = 0, touched_outside = 0;
                for (int y = 0; y < g.height; ++y) {
                    for (size_t x = 0; x < stride; ++x) {
                        const uint8_t b = got[static_cast<size_t>(y) * stride + x];
                        const bool inside = y >= top && y < top + want.height &&
                                            x >= static_cast<size_t>(left) * bpp &&
                                            x < static_cast<size_t>(left + want.width) * bpp;
                        if (!inside) {
                            touched_outside += b != kUntouched;
                            continue;
                        }
                        const size_t px =
                            static_cast<size_t>(y - top) * static_cast<size_t>(want.width) * bpp +
                            x - static_cast<size_t>(left) * bpp;
                        wrong_inside += b != want.bytes[px];
                    }
                }
                EXPECT_EQ(wrong_inside, 0u);
                EXPECT_EQ(touched_outside, 0u);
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
