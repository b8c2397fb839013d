// What a gifdec run tells and leaves, whatever happens around it: a stream without frames, a
// frame cut off right after its descriptor, a file that cannot be opened, the last comments,
// standard output that cannot be written, outputs written by concurrent runs or cut short by a
// full disk, and the memory of the whole run under --limit.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "gif_dec.h"
#include "gif_encoder.h"
#include "status_text.h"
#include "test_session.h"
#include "tool_runner.h"

namespace {

using tooltest::gifdec;
using tooltest::ScratchDir;

// GIF89a, 1 x 1, no colour table, the trailer.
const std::vector<uint8_t> kNoFrames = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3b};
// GIF89a, 2 x 2, a 2-entry table (black, white), an image descriptor and nothing more.
const std::vector<uint8_t> kCutAfterDescriptor = {
    'G', 'I',  'F',  '8',  '9',  'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0,
    0,   0xff, 0xff, 0xff, 0x2c, 0,   0, 0, 0, 2, 0,    2, 0, 0};

// gifdec through the shell with `redirect` after it (standard output elsewhere), from `dir`.
int gifdec_shell(const std::string &args, const std::string &redirect, const ScratchDir &dir) {
    const std::string cmd =
        "cd '" + dir.path() + "' && " + GIFDEC_TOOL + " " + args + " " + redirect + " 2>/dev/null";
    const int status = system(cmd.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files of `dir` whose name starts with a dot: the temporary names of unfinished outputs.
std::vector<std::string> hidden_files(const std::string &dir) {
    std::vector<std::string> out;
    for (const std::string &name : tooltest::list_dir(dir))
        if (name[0] == '.') out.push_back(name);
    return out;
}

gifhost::GifStream square_of(uint16_t side, uint8_t red) {
    gifhost::GifStream s;
    s.width = s.height = side;
    s.global_table = {{0, 0, 0}, {red, 128, 255}, {255, 255, 0}, {0, 255, 0}};
    gifhost::GifFrame f;
    f.width = f.height = side;
    uint32_t noise = 1; // a linear congruential sequence: pixels that compress badly
    for (size_t i = 0; i < size_t(side) * side; ++i) {
        noise = noise * 1664525u + 1013904223u;
        f.indices.push_back(static_cast<uint8_t>(noise >> 30));
    }
    s.frames.push_back(f);
    return s;
}

// A valid stream without frames decodes, says it has none and writes nothing; a range of
// frames still has to lie inside the stream.
TEST(GifdecOutcomes, StreamWithoutFrames) {
    ScratchDir dir;
    dir.write("none.gif", kNoFrames);
    for (const char *out : {"none.png", "frames"}) {
        SCOPED_TRACE(out);
        tooltest::Run r = gifdec({"decode", "none.gif", "-o", out}, dir);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("the stream has no frames"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(tooltest::file_exists(dir / "none.png"));
    tooltest::Run ranged = gifdec({"decode", "none.gif", "-o", "n.png", "--frames", "0"}, dir);
    EXPECT_EQ(ranged.exit_code, 1);
    EXPECT_NE(ranged.err.find("--frames reaches past the end"), std::string::npos);
}

// A frame whose file ends right after its descriptor drew nothing: its alpha is 0 everywhere,
// in every format and restore mode.
TEST(GifdecOutcomes, FrameCutAfterItsDescriptorShowsNothingDrawn) {
    ScratchDir dir;
    dir.write("cut.gif", kCutAfterDescriptor);
    for (const char *format : {"rgb888", "argb8888", "rgb565"}) {
        for (bool browser : {false, true}) {
            SCOPED_TRACE(std::string(format) + (browser ? " --browser" : ""));
            std::vector<std::string> args = {"decode",  "cut.gif",  "-o",  "c.png",
                                             "--alpha", "--format", format};
            if (browser) args.push_back("--browser");
            tooltest::Run r = gifdec(args, dir);
            EXPECT_EQ(r.exit_code, 1); // the file ends before its trailer
            tooltest::Png png = tooltest::read_png(dir / "c.png");
            ASSERT_TRUE(png.ok);
            ASSERT_EQ(png.rgba.size(), 16u);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(png.rgba[4 * i + 3], 0) << i;
        }
    }
}

// A file that cannot be opened is named with the system's reason, on standard error only;
// status 68's text names both alignments it stands for.
TEST(GifdecOutcomes, MessagesForWhatCannotBeRead) {
    ScratchDir dir;
    for (const char *command : {"info", "decode", "sheet"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "absent.gif"};
        if (std::string(command) != "info") args.insert(args.end(), {"-o", "o.png"});
        tooltest::Run r = gifdec(args, dir);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "gifdec: absent.gif: cannot open: No such file or directory\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_NE(gifhost::status_text(GIFD_ERR_ALIGNMENT)
                  .find("picture of 4-byte pixels is not "
                        "4-byte aligned"),
              std::string::npos);
}

// Comments after the last frame are labelled as after it, not before a frame that never comes.
TEST(GifdecOutcomes, CommentsAfterTheLastFrame) {
    gifhost::GifStream s = square_of(2, 0);
    for (int i = 0; i < 4; ++i) s.frames.push_back(s.frames[0]);
    s.trailer = false;
    std::vector<uint8_t> gif = gifhost::encode_gif(s);
    gifhost::ByteWriter comment;
    comment.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>{'e', 'n', 'd'});
    const std::vector<uint8_t> c = comment.take();
    gif.insert(gif.end(), c.begin(), c.end());
    gif.push_back(0x3b);
    ScratchDir dir;
    dir.write("five.gif", gif);
    tooltest::Run r = gifdec({"info", "five.gif"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("5 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("comment after frame 4: \"end\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("before frame 5"), std::string::npos) << r.out;
}

// Output that cannot be written is a failure: standard output on a full device.
TEST(GifdecOutcomes, StandardOutputWriteErrorsFail) {
    ScratchDir dir;
    dir.write("a.gif", gifhost::encode_gif(square_of(4, 9)));
    for (const char *args : {"info a.gif", "info --json a.gif", "--help", "--version"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(gifdec_shell(args, ">/dev/full", dir), 1);
        EXPECT_EQ(gifdec_shell(args, ">/dev/null", dir), 0);
    }
}

// Eight runs writing the same output at once: each succeeds and the file is whole, exactly one
// of the eight pictures; nothing temporary stays beside it.
TEST(GifdecOutcomes, ConcurrentRunsLeaveOneWholeFile) {
    ScratchDir dir;
    std::vector<std::vector<uint8_t>> wanted;
    std::string script;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        dir.write("x" + n + ".gif", gifhost::encode_gif(square_of(64, uint8_t(30 * i))));
        ASSERT_EQ(gifdec({"decode", "x" + n + ".gif", "-o", "alone" + n + ".png"}, dir).exit_code,
                  0);
        wanted.push_back(testhost::read_file(dir / ("alone" + n + ".png")));
        script += "(" + std::string(GIFDEC_TOOL) + " decode x" + n +
                  ".gif -o same.png >/dev/null 2>&1; echo $? >rc" + n + ") & ";
    }
    const std::string cmd = "cd '" + dir.path() + "' && { " + script + "wait; }";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (int i = 0; i < 8; ++i) {
        const std::vector<uint8_t> rc = testhost::read_file(dir / ("rc" + std::to_string(i)));
        EXPECT_EQ(std::string(rc.begin(), rc.end()), "0\n") << i;
    }
    const std::vector<uint8_t> got = testhost::read_file(dir / "same.png");
    int matches = 0;
    for (const std::vector<uint8_t> &w : wanted) matches += got == w;
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(hidden_files(dir.path()), std::vector<std::string>{});
}

// A write cut short (here by a file size limit, as a full disk would) fails and leaves neither
// the output nor its temporary name, for a PNG and for raw frames.
TEST(GifdecOutcomes, FailedWritesLeaveNoPartialFile) {
    ScratchDir dir;
    dir.write("big.gif", gifhost::encode_gif(square_of(256, 200)));
    const char *limited = "trap '' XFSZ; ulimit -f 2; ";
    struct Case {
        const char *args;
        const char *output; // the file that must not exist
        const char *folder; // where temporary names would stay
    };
    const Case cases[] = {
        {"decode big.gif -o out.png", "out.png", "."},
        {"decode big.gif -o frames --raw", "frames/frame-000.raw", "frames"},
        {"sheet big.gif -o sheet.png --cell 256x256", "sheet.png", "."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string cmd = "cd '" + dir.path() + "' && " + limited + GIFDEC_TOOL + " " +
                                c.args + " >/dev/null 2>&1";
        const int status = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_FALSE(tooltest::file_exists(dir / c.output));
        EXPECT_EQ(hidden_files(dir / c.folder), std::vector<std::string>{});
    }
}

// --limit bounds the memory of the whole run: a small file declaring a large screen is refused
// when the run would need more, and a run it accepts stays within it (the children's peak
// resident size; the sanitizers' own memory would hide it).
TEST(GifdecOutcomes, LimitBoundsTheWholeRun) {
    ScratchDir dir;
    auto screen_only = [](uint16_t side) {
        gifhost::GifStream s;
        s.width = s.height = side;
        s.global_table = {{0, 0, 0}, {255, 255, 255}};
        gifhost::GifFrame f;
        f.width = f.height = 1;
        f.indices = {1};
        s.frames.push_back(f);
        return gifhost::encode_gif(s);
    };
    dir.write("huge.gif", screen_only(4096)); // 64 MiB as ARGB8888 alone
    dir.write("large.gif", screen_only(1500));
    const std::vector<std::string> heavy = {"--format", "argb8888", "--alpha", "--browser"};
    auto run = [&](const char *file, std::vector<std::string> extra) {
        std::vector<std::string> args = {"decode", file, "-o", "out.png"};
        args.insert(args.end(), heavy.begin(), heavy.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return gifdec(args, dir);
    };
    tooltest::Run refused = run("huge.gif", {});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("larger than the picture size limit"), std::string::npos);
    EXPECT_EQ(run("large.gif", {"--limit", "32"}).exit_code, 1);
    // A sheet of many small frames: the sheet itself counts.
    gifhost::GifStream many = square_of(100, 50);
    for (int i = 0; i < 99; ++i) many.frames.push_back(many.frames[0]);
    dir.write("many.gif", gifhost::encode_gif(many));
    tooltest::Run sheet = gifdec({"sheet", "many.gif", "-o", "s.png", "--limit", "4"}, dir);
    EXPECT_EQ(sheet.exit_code, 1);
    EXPECT_NE(sheet.err.find("the sheet would take more than --limit"), std::string::npos)
        << sheet.err;
    EXPECT_EQ(gifdec({"sheet", "many.gif", "-o", "s.png", "--limit", "32"}, dir).exit_code, 0);
    ASSERT_EQ(run("large.gif", {}).exit_code, 0); // the default, 64 MiB
#if !defined(__SANITIZE_ADDRESS__)
    struct rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const long kib = usage.ru_maxrss; // Linux: KiB
    EXPECT_LE(kib, 64L * 1024) << "the run peaked at " << kib << " KiB";
#endif
}

} // namespace
