// gifdec's command line, its info output and its exit codes, driven as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_dec.h"
#include "sample_animation.h"
#include "tool_runner.h"

namespace {

using tooltest::count;
using tooltest::gifdec;
using tooltest::ScratchDir;

// The sample, the same without its trailer, cut inside frame 2, and a text file.
struct Inputs {
    ScratchDir dir;
    std::vector<uint8_t> sample = gifhost::sample_animation_bytes();
    std::string gif, no_trailer, cut, text;
    Inputs() {
        gif = dir.write("sample.gif", sample);
        no_trailer = dir.write("no-trailer.gif", {sample.begin(), sample.end() - 1});
        cut = dir.write("cut.gif", {sample.begin(), sample.begin() + 600});
        text = dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    }
};

TEST(GifdecUsage, WrongUsageExitsWithTwo) {
    Inputs in;
    struct Case {
        std::vector<std::string> args;
        const char *says;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"convert", in.gif}, "unknown command \"convert\""},
        {{"info"}, "info: no input file"},
        {{"decode", in.gif}, "decode needs -o"},
        {{"decode", in.gif, in.gif, "-o", "out"}, "decode takes one input file"},
        {{"decode", in.gif, "-o"}, "option -o needs a value"},
        {{"decode", in.gif, "-o", "out", "--format", "rgb999"}, "bad value for --format"},
        {{"decode", in.gif, "-o", "out", "--fit", "0x10"}, "bad value for --fit"},
        {{"decode", in.gif, "-o", "out", "--fit", "10by10"}, "bad value for --fit"},
        {{"decode", in.gif, "-o", "out", "--frames", "5-2"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", "x"}, "bad value for --frames"},
        {{"info", in.gif, "--raw"}, "option --raw is not one of info's"},
        {{"sheet", in.gif, "-o", "s.png", "--frames", "1"}, "option --frames is not one of sheet's"},
        {{"--version", "extra"}, "--version takes nothing else"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.args) line += " " + a;
        SCOPED_TRACE("gifdec" + line);
        tooltest::Run r = gifdec(c.args, in.dir);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_TRUE(tooltest::list_dir(in.dir / "out").empty()); // nothing was written
}

TEST(GifdecUsage, HelpAndVersion) {
    ScratchDir dir;
    tooltest::Run help = gifdec({"--help"}, dir);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: gifdec", 0), 0u);
    for (const char *word : {"info", "decode", "sheet", "--format", "--fit", "--raw", "--frames",
                             "--browser", "rgb555", "bgr666"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(gifdec({"decode", "--help"}, dir).out, help.out);
    tooltest::Run version = gifdec({"--version"}, dir);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string(GIFD_CodecVersionInfo()) + "\n");
}

TEST(GifdecInfo, SampleAsText) {
    Inputs in;
    tooltest::Run r = gifdec({"info", "sample.gif"}, in.dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    for (const char *line : {"sample.gif: GIF89a, 96 x 64, 6 frames",
                             "global colour table: 16 entries", "background index: 0",
                             "loop count: 0 (forever)"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    // Frame rows: number, position, size, delay, disposal, transparency, interlace, local table.
    for (const char *row : {"2    30    26    16     16  200 ms               previous   index 15"
                            "     no         16 entries",
                            "3    56    20    32     24  100 ms (stored 0)    none       -"
                            "            yes        -"}) {
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    }
}

TEST(GifdecInfo, JsonForSeveralFiles) {
    Inputs in;
    tooltest::Run r = gifdec({"info", "--json", "sample.gif", "notes.txt", "-"}, in.dir, in.gif);
    EXPECT_EQ(r.exit_code, 1); // notes.txt is no GIF
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_EQ(count(r.out, "{\"file\":"), 3);
    EXPECT_EQ(count(r.out, "\"ok\": true"), 2);
    EXPECT_NE(r.out.find("\"file\": \"notes.txt\", \"ok\": false, \"status\": 57, "
                         "\"message\": \"not a GIF file (bad signature)\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, "\"number\":"), 12);
    EXPECT_EQ(count(r.out, "\"loop\": \"forever\""), 2);
    EXPECT_NE(r.out.find("\"number\": 4, \"left\": 44, \"top\": 34, \"width\": 12, \"height\": 12, "
                         "\"delay\": 1, \"delay_ms\": 100, \"disposal\": 2, "
                         "\"disposal_name\": \"background\", \"transparent\": true, "
                         "\"transparent_index\": 15"),
              std::string::npos);
    EXPECT_NE(r.err.find("notes.txt: not a GIF file (bad signature) (status 57)"),
              std::string::npos);
}

// Exit 1 names the file, the frame and the status; frames decoded before a failure are on disk;
// a stream that only lacks its trailer is a success with a warning.
TEST(GifdecDecode, FailuresAndTheMissingTrailer) {
    Inputs in;
    struct Case {
        std::string file;
        int exit_code;
        const char *says;
        size_t files_written;
    };
    const Case cases[] = {
        {"notes.txt", 1, "notes.txt: not a GIF file (bad signature) (status 57)", 0},
        {"absent.gif", 1, "absent.gif: cannot open the input", 0},
        {"cut.gif", 1, "cut.gif: frame 2: the file ends before its trailer (status 63)", 2},
        {"no-trailer.gif", 0, "no-trailer.gif: warning: the stream has no trailer; it ends after 6",
         6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = "frames-" + c.file;
        tooltest::Run r = gifdec({"decode", c.file, "-o", out}, in.dir);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_NE(r.err.find(std::string("gifdec: ") + c.says), std::string::npos) << r.err;
        EXPECT_EQ(tooltest::list_dir(in.dir / out).size(), c.files_written);
    }
    // info and sheet report the same way.
    tooltest::Run info = gifdec({"info", "cut.gif"}, in.dir);
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_NE(info.out.find("cut.gif: GIF89a, 96 x 64, 2 frames"), std::string::npos);
    EXPECT_NE(info.err.find("cut.gif: frame 2: the file ends before its trailer"), std::string::npos);
    tooltest::Run sheet = gifdec({"sheet", "no-trailer.gif", "-o", "s.png"}, in.dir);
    EXPECT_EQ(sheet.exit_code, 0);
    EXPECT_NE(sheet.err.find("warning"), std::string::npos);
}

TEST(GifdecDecode, LimitRefusesLargePictures) {
    ScratchDir big_dir;
    gifhost::GifStream s;
    s.width = s.height = 2048; // 12 MiB as RGB888
    s.global_table = {{0, 0, 0}, {255, 255, 255}};
    s.frames.push_back(gifhost::GifFrame{});
    s.frames[0].width = s.frames[0].height = 1;
    s.frames[0].indices = {1};
    big_dir.write("big.gif", gifhost::encode_gif(s));
    tooltest::Run r = gifdec({"decode", "big.gif", "-o", "out", "--limit", "8"}, big_dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the picture is larger than the picture size limit"), std::string::npos);
    EXPECT_EQ(gifdec({"decode", "big.gif", "-o", "out", "--limit", "16"}, big_dir).exit_code, 0);
}

} // namespace
