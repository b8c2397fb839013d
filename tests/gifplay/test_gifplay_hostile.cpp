// gifplay against hostile arguments and files, as the library holds against hostile input:
// framebuffer sizes that wrap a 32-bit product, a framebuffer file that cannot be filled or is
// truncated while playing, a picture of no pixels, numbers out of range, and a small file that
// asks for a huge frame. Each ends with a message and a status, never a crash.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "gifplay_runner.h"
#include "test_session.h"

namespace {

using playtest::gifplay;
using playtest::kUntouched;
using playtest::PlayRun;
using playtest::quote;
using playtest::Scratch;

// A looping animation of two small frames on an 8 x 8 screen.
std::vector<uint8_t> looping_gif(uint16_t width = 8, uint16_t height = 8) {
    gifhost::GifStream s;
    s.width = width;
    s.height = height;
    s.global_table = {{0, 0, 0}, {255, 0, 0}};
    s.loop_count = 0;
    for (uint8_t index : {uint8_t(1), uint8_t(0)}) {
        gifhost::GifFrame f;
        f.width = f.height = 4;
        f.indices.assign(16, index);
        f.has_gce = true;
        f.delay = 5;
        s.frames.push_back(f);
    }
    return gifhost::encode_gif(s);
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// STRIDE x ROWS wraps a 32-bit size_t: 4097 rows of 1 MiB to 1 MiB (gifplay used to copy 2 GiB
// past such a mapping), 4096 rows to 0. The size is computed in 64 bits: over the default
// limit it is refused before the file is made, and on a 32-bit machine, where the limit allows
// it, as too large for the machine.
TEST(GifplayHostile, FramebufferSizeDoesNotWrap) {
    Scratch dir;
    const std::string gif = dir.write("loop.gif", looping_gif());
    const std::string fb = dir.file("fb");
    for (const char *geometry : {"64x4097:16:1048576", "64x4096:16:1048576"}) {
        SCOPED_TRACE(geometry);
        PlayRun r = gifplay(
            {"--fb", fb, "--fb-geometry", geometry, "--no-wait", "--max-frames", "2", gif}, dir);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("over the limit"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(fb));
        if (sizeof(void *) == 4) { // the limit raised to 1 TiB: nothing reserved either
            r = gifplay({"--fb", fb, "--fb-geometry", geometry, "--limit", "1048576", "--no-wait",
                         "--max-frames", "2", gif},
                        dir);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.err.find("does not fit this machine"), std::string::npos) << r.err;
            EXPECT_FALSE(exists(fb));
        }
    }
}

// A framebuffer file whose blocks cannot be reserved (here the process's file size limit, as
// a full filesystem would) is refused before it is mapped, so no store can meet a missing
// block (which raised SIGBUS).
TEST(GifplayHostile, FramebufferFileThatCannotBeFilled) {
    Scratch dir;
    const std::string gif = dir.write("loop.gif", looping_gif());
    const std::string fb = dir.file("fb");
    PlayRun r =
        gifplay({"--fb", fb, "--fb-geometry", "256x256:32", "--no-wait", "--max-frames", "2", gif},
                dir, "ulimit -f 16; "); // 8 KiB, for a framebuffer of 256 KiB
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot reserve"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The framebuffer file truncated by another program while gifplay plays: the next store into
// the mapping ends it with a message and exit status 1. The test truncates the file once the
// first frame is reported and reads on until gifplay ends; the bound on frames ends a player
// that failed to notice.
TEST(GifplayHostile, FramebufferFileTruncatedWhilePlaying) {
    Scratch dir;
    const std::string gif = dir.write("loop.gif", looping_gif());
    const std::string fb = dir.file("fb");
    const std::string err = dir.file("stderr");
    const std::string cmd =
        playtest::gifplay_command(
            {"--fb", fb, "--fb-geometry", "64x64:16", "--no-wait", "--max-frames", "100000", gif}) +
        " 2>" + quote(err) + " </dev/null";
    FILE *out = popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[128];
    int lines = 0;
    while (fgets(line, sizeof line, out)) {
        if (++lines == 1) {
            EXPECT_EQ(truncate(fb.c_str(), 0), 0);
        }
    }
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(lines, 100000);
    const std::vector<uint8_t> e = testhost::read_file(err);
    EXPECT_NE(std::string(e.begin(), e.end()).find("can no longer be written"), std::string::npos);
}

// A 640 x 480 animation on a 1 x 1 framebuffer: reduced by 640 the picture has no rows. It plays
// every frame, writes nothing, and does it without undefined behaviour (the sanitizer build runs it
// too).
TEST(GifplayHostile, PictureOfNoPixels) {
    Scratch dir;
    const std::string gif = dir.write("wide.gif", looping_gif(640, 480));
    for (const char *geometry : {"1x1:16", "1x1:32"}) {
        SCOPED_TRACE(geometry);
        const size_t bytes = geometry[4] == '1' ? 2 : 4;
        const std::string fb = dir.write("fb", std::vector<uint8_t>(bytes, kUntouched));
        PlayRun r = gifplay({"--fb", fb, "--fb-geometry", geometry, "--no-wait", "--max-frames",
                             "3", "--buffers", gif},
                            dir);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.rfind("frame 0 delay 50\nframe 1 delay 50\nframe 0 delay 50\n", 0), 0u)
            << r.out;
        EXPECT_NE(r.out.find("saved rectangle 0 bytes"), std::string::npos) << r.out;
        EXPECT_EQ(testhost::read_file(fb), std::vector<uint8_t>(bytes, kUntouched));
    }
}

// Numbers out of range, signs, spaces and malformed values are wrong usage: refused before
// anything is touched.
TEST(GifplayHostile, NumbersOutOfRangeAreRefused) {
    Scratch dir;
    const std::string gif = dir.write("loop.gif", looping_gif());
    const std::string fb = dir.file("fb");
    const std::vector<std::vector<std::string>> bad = {
        {"--max-frames", "99999999999999999999"},
        {"--max-frames", "2147483648"},
        {"--max-frames", "-1"},
        {"--max-frames", "+3"},
        {"--max-frames", " 3"},
        {"--limit", "0"},
        {"--limit", "1048577"},
        {"--limit", "99999999999999999999"},
        {"--background", "12345"},
        {"--background", "1234567"},
        {"--background", "GG0000"},
        {"--background", "-12345"},
        {"--fb-geometry", "99999999999999999999x8:16"},
        {"--fb-geometry", "8x8:16:99999999999999999999"},
        {"--fb-geometry", "8x8:16:1048577"},
        {"--fb-geometry", "32768x8:16"},
        {"--fb-geometry", "8x32768:16"},
        {"--fb-geometry", "+8x8:16"},
        {"--fb-geometry", "8x-8:16"},
        {"--fb-geometry", "8x8:016x"},
    };
    for (const std::vector<std::string> &option : bad) {
        SCOPED_TRACE(option[0] + " " + option[1]);
        std::vector<std::string> args = {"--fb", fb, "--no-wait", "--max-frames", "2"};
        if (option[0] != "--fb-geometry") args.insert(args.end(), {"--fb-geometry", "8x8:16"});
        args.insert(args.end(), option.begin(), option.end());
        args.push_back(gif);
        EXPECT_EQ(gifplay(args, dir).exit_code, 2);
        EXPECT_FALSE(exists(fb));
    }
    // The largest values accepted.
    PlayRun r = gifplay({"--fb", fb, "--fb-geometry", "8x8:16:1048576", "--limit", "1048576",
                         "--background", "fFfFfF", "--no-wait", "--max-frames", "2147483647",
                         dir.write("once.gif", gifhost::encode_gif([] {
                                       gifhost::GifStream s;
                                       s.width = s.height = 2;
                                       s.global_table = {{0, 0, 0}, {255, 255, 255}};
                                       gifhost::GifFrame f;
                                       f.width = f.height = 2;
                                       f.indices = {1, 1, 1, 1};
                                       s.frames = {f};
                                       return s;
                                   }()))},
                        dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "frame 0 delay 100\n");
}

// A file of a few dozen bytes whose frame claims 32767 x 32767 pixels asks for a 1 GiB index
// buffer: refused within the default limit of 64 MiB before it is allocated (the blocks held
// stay small, by gifplay's own report). --limit moves the bound both ways.
TEST(GifplayHostile, LimitBoundsWhatAFileMayAllocate) {
    auto claimed = [](uint16_t side) {
        gifhost::GifStream s;
        s.width = s.height = side;
        s.global_table = {{0, 0, 0}, {255, 255, 255}};
        gifhost::GifFrame f;
        f.width = f.height = side;
        f.raw_image_data = {2, 2, 0x4C, 0x01, 0}; // a few pixels of image data
        s.frames = {f};
        return gifhost::encode_gif(s);
    };
    Scratch dir;
    const std::string fb = dir.file("fb");
    const std::vector<uint8_t> huge = claimed(32767);
    EXPECT_LT(huge.size(), 48u);
    struct Case {
        const char *what;
        uint16_t side;
        const char *limit; // nullptr: the default
        int exit_code;
    };
    const Case cases[] = {
        {"1 GiB claimed, the default limit", 32767, nullptr, 1},
        {"4 MB claimed, a limit of 1 MiB", 2000, "1", 1},
        {"4 MB claimed, a limit of 8 MiB", 2000, "8", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string gif = dir.write("claim.gif", claimed(c.side));
        std::vector<std::string> args = {"--fb",     fb,          "--fb-geometry",
                                         "16x16:16", "--no-wait", "--buffers"};
        if (c.limit) args.insert(args.end(), {"--limit", c.limit});
        args.push_back(gif);
        PlayRun r = gifplay(args, dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.exit_code == 1) {
            EXPECT_NE(r.err.find("--limit"), std::string::npos) << r.err;
            const size_t at = r.out.find("blocks ");
            ASSERT_NE(at, std::string::npos) << r.out;
            EXPECT_LT(std::stoull(r.out.substr(at + 7)), 1ull << 20) << r.out;
        }
    }
}

} // namespace
