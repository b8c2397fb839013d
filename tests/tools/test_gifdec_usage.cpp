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
    // Initialised before the constructor body runs, which slices it to build the damaged files.
    std::vector<uint8_t> sample = gifhost::sample_animation_bytes();
    // What dir.write returns for each file, usable as an argument or as the file for standard
    // input.
    std::string gif, no_trailer, cut, text;
    Inputs() {
        gif = dir.write("sample.gif", sample);
        // A GIF's trailer is a single byte, so dropping the last byte removes just that and leaves
        // every frame whole.
        no_trailer = dir.write("no-trailer.gif", {sample.begin(), sample.end() - 1});
        // The 600 is tied to the sample's encoding: it has to fall after frame 1 and inside frame
        // 2. If the sample changes size, this offset and the tests that expect "frame 2" must be
        // checked again.
        cut = dir.write("cut.gif", {sample.begin(), sample.begin() + 600});
        text = dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    }
};

TEST(GifdecUsage, WrongUsageExitsWithTwo) {
    Inputs in;
    // The arguments after the program name, and a part of the message that must appear on standard
    // error.
    struct Case {
        std::vector<std::string> args;
        const char *says;
    };
    // Where a row names an input, the file is valid, so the complaint can only be about the
    // command line. Several values are nearly right: "0x1234" and "-12345" have the six characters
    // a colour needs but are not six hex digits, and 99999999999 is all digits but exceeds 32
    // bits. The ARGB8888 row also shows that the message gives the format's name in lower case.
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
        {{"decode", in.gif, "-o", "out", "--frames", "1-2-3"}, "bad value for --frames: \"1-2-3\""},
        {{"decode", in.gif, "-o", "out", "--frames", "+1"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", "1,2"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", " 1"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", "-"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", ""}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--frames", "99999999999"}, "bad value for --frames"},
        {{"decode", in.gif, "-o", "out", "--format", "rgb 565"}, "bad value for --format"},
        {{"decode", in.gif, "-o", "out", "--limit", "0"}, "bad value for --limit"},
        {{"decode", in.gif, "-o", "out", "--raw", "--alpha"}, "--alpha writes PNGs"},
        {{"decode", in.gif, "-o", "out", "--cell", "10x10"},
         "option --cell is not one of decode's"},
        {{"sheet", in.gif, "-o", "s.png", "--cell", "0x10"}, "bad value for --cell"},
        {{"sheet", in.gif, "-o", "s.png", "--cell", "160"}, "bad value for --cell"},
        {{"sheet", in.gif, "-o", "s.png", "--fit", "10x10"}, "option --fit is not one of sheet's"},
        {{"info", in.gif, "--alpha"}, "option --alpha is not one of info's"},
        {{"info", in.gif, "--bogus"}, "option --bogus is not one of info's"},
        {{"info", in.gif, "--raw"}, "option --raw is not one of info's"},
        {{"sheet", in.gif, "-o", "s.png", "--frames", "1"},
         "option --frames is not one of sheet's"},
        {{"--version", "extra"}, "--version takes nothing else"},
        {{"decode", in.gif, "-o", "out", "--background", "12345"}, "bad value for --background"},
        {{"decode", in.gif, "-o", "out", "--background", "1234567"}, "bad value for --background"},
        {{"decode", in.gif, "-o", "out", "--background", "0x1234"}, "bad value for --background"},
        {{"decode", in.gif, "-o", "out", "--background", "-12345"}, "bad value for --background"},
        {{"sheet", in.gif, "-o", "s.png", "--background", "zz0000"}, "bad value for --background"},
        {{"decode", in.gif, "-o", "out", "--background", "102030", "--format", "ARGB8888"},
         "--background does not go with argb8888"},
        {{"info", in.gif, "--background", "102030"}, "option --background is not one of info's"},
    };
    for (const Case &c : cases) {
        // Only for the trace. An empty argument shows up as nothing but an extra space.
        std::string line;
        for (const std::string &a : c.args) line += " " + a;
        SCOPED_TRACE("gifdec" + line);
        tooltest::Run r = gifdec(c.args, in.dir);
        // Code 2 is kept for wrong usage; a file that cannot be read or decoded gives 1. These are
        // expectations, not assertions, so one bad row does not stop the others.
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // The decode rows with an -o value all name this one directory, so a single look after the
    // loop covers them. It relies on list_dir giving an empty list for a directory that was never
    // made.
    EXPECT_TRUE(tooltest::list_dir(in.dir / "out").empty()); // nothing was written
}

// Format names in any case; a frame range past the end exits 1 naming the frame count.
TEST(GifdecUsage, FormatCaseAndRangesPastTheEnd) {
    Inputs in;
    EXPECT_EQ(gifdec({"decode", in.gif, "-o", "upper", "--format", "RGB565"}, in.dir).exit_code, 0);
    EXPECT_EQ(gifdec({"decode", in.gif, "-o", "mixed", "--format", "Bgr888"}, in.dir).exit_code, 0);
    struct Case {
        const char *range;
        size_t written; // frames that exist are still written
    };
    // With frames 0 to 5, "6" is the first number past the end. "4-6" still writes 4 and 5, and
    // "-9" writes all six, yet both exit 1 because their upper end is not there. An open "6-"
    // fails too, since its start is missing.
    for (const Case &c :
         {Case{"6", 0}, Case{"6-", 0}, Case{"60-70", 0}, Case{"4-6", 2}, Case{"-9", 6}}) {
        SCOPED_TRACE(c.range);
        // Its own directory per range, because the number of files in it is checked below.
        const std::string out = std::string("past") + c.range;
        tooltest::Run r = gifdec({"decode", in.gif, "-o", out, "--frames", c.range}, in.dir);
        EXPECT_EQ(r.exit_code, 1);
        // The same message for each range: it reports what the file has, which is known only once
        // the stream has been read to its end.
        EXPECT_NE(r.err.find("--frames reaches past the end: the file has 6 frames (0 to 5)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(tooltest::list_dir(in.dir / out).size(), c.written);
    }
}

TEST(GifdecUsage, HelpAndVersion) {
    ScratchDir dir;
    tooltest::Run help = gifdec({"--help"}, dir);
    EXPECT_EQ(help.exit_code, 0);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(help.out.rfind("usage: gifdec", 0), 0u);
    for (const char *word :
         {"info", "decode", "sheet", "--format", "--fit", "--raw", "--frames", "--browser",
          "--alpha", "--cell WxH", "default 160x160", "rgb555", "bgr666", "\"N\"", "\"A-B\"",
          "\"A-\"", "\"-B\"", "past the last frame is an error", "in any case"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // Help wins over the checks on the rest of the line: without it, this decode has no input and
    // no -o, which is wrong usage.
    EXPECT_EQ(gifdec({"decode", "--help"}, dir).out, help.out);
    tooltest::Run version = gifdec({"--version"}, dir);
    EXPECT_EQ(version.exit_code, 0);
    // Holds only while the tool's major version is 0.
    EXPECT_EQ(version.out.rfind("gifdec 0.", 0), 0u) << version.out; // the tool's own version
    // The expected text is asked from the library at run time, so a new library version needs no
    // change here. The line breaks on both sides make it match a whole line.
    EXPECT_NE(version.out.find("\nlibrary: " + std::string(GIFD_CodecVersionInfo()) + "\n"),
              std::string::npos)
        << version.out;
}

TEST(GifdecInfo, SampleAsText) {
    Inputs in;
    // A relative name, found because the tool runs in the scratch directory. The output repeats
    // the name as given, which keeps the expected text free of the directory's path.
    tooltest::Run r = gifdec({"info", "sample.gif"}, in.dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    for (const char *line :
         {"sample.gif: GIF89a, 96 x 64, 6 frames", "global colour table: 16 entries",
          "background index: 0", "loop count: 0 (forever)"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    // Frame rows: number, position, size, delay, disposal, transparency, interlace, local table.
    for (const char *row : {"2    30    26    16     16  200 ms               previous   index 15"
                            "     no         16 entries",
                            "3    56    20    32     24  100 ms (stored 0)    none       -"
                            "            yes        -"}) {
        // The spaces count, so a changed column width breaks these rows. Frame 3 stores a delay of
        // 0 and is shown with the 100 ms a browser would wait, the stored value beside it.
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    }
}

TEST(GifdecInfo, JsonForSeveralFiles) {
    Inputs in;
    // The sample comes twice, by name and through standard input, with a file that is no GIF
    // between them. That shows a failure does not end the run.
    tooltest::Run r = gifdec({"info", "--json", "sample.gif", "notes.txt", "-"}, in.dir, in.gif);
    EXPECT_EQ(r.exit_code, 1); // notes.txt is no GIF
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_EQ(count(r.out, "{\"file\":"), 3);
    EXPECT_EQ(count(r.out, "\"ok\": true"), 2);
    EXPECT_NE(r.out.find("\"file\": \"notes.txt\", \"ok\": false, \"status\": 57, "
                         "\"message\": \"not a GIF file (bad signature)\""),
              std::string::npos)
        << r.out;
    // Two readable inputs with 6 frames each; the text file adds none.
    EXPECT_EQ(count(r.out, "\"number\":"), 12);
    EXPECT_EQ(count(r.out, "\"loop\": \"forever\""), 2);
    // The stored delay and what a browser waits, in hundredths of a second.
    EXPECT_NE(
        r.out.find("\"number\": 4, \"left\": 44, \"top\": 34, \"width\": 12, \"height\": 12, "
                   "\"delay\": 1, \"library_delay\": 1, \"browser_delay\": 10, \"disposal\": 2, "
                   "\"disposal_name\": \"background\", \"transparent\": true, "
                   "\"transparent_index\": 15"),
        std::string::npos);
    // The failure is reported on standard error as well as in the JSON, for a user who sends the
    // output to a file.
    EXPECT_NE(r.err.find("notes.txt: not a GIF file (bad signature) (status 57)"),
              std::string::npos);
}

// Exit 1 names the file, the frame and the status; frames decoded before a failure are on disk,
// the broken one as far as it decoded; a stream that only lacks its trailer is a success with a
// warning.
TEST(GifdecDecode, FailuresAndTheMissingTrailer) {
    Inputs in;
    struct Case {
        std::string file;
        int exit_code;
        // Without the "gifdec: " prefix, which the check below puts in front. It pins the start of
        // the message, not all of it.
        const char *says;
        // For cut.gif this is 3: frames 0 and 1 whole, and frame 2 with what was decoded before
        // the data ended.
        size_t files_written;
    };
    const Case cases[] = {
        {"notes.txt", 1, "notes.txt: not a GIF file (bad signature) (status 57)", 0},
        {"absent.gif", 1, "absent.gif: cannot open: No such file or directory", 0},
        {"cut.gif", 1, "cut.gif: frame 2: the file ends before its trailer (status 63)", 3},
        {"no-trailer.gif", 0, "no-trailer.gif: warning: the stream has no trailer; it ends after 6",
         6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string out = "frames-" + c.file; // a directory: no dot that reads as a file type
        // Turns "frames-cut.gif" into "frames-cut-gif". The index is valid only because every file
        // name in the table has a dot.
        out[out.rfind('.')] = '-';
        tooltest::Run r = gifdec({"decode", c.file, "-o", out}, in.dir);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_NE(r.err.find(std::string("gifdec: ") + c.says), std::string::npos) << r.err;
        EXPECT_EQ(tooltest::list_dir(in.dir / out).size(), c.files_written);
    }
    // info and sheet report the same way.
    tooltest::Run info = gifdec({"info", "cut.gif"}, in.dir);
    EXPECT_EQ(info.exit_code, 1);
    // The partial frame is included in the count, which agrees with the three files decode writes.
    EXPECT_NE(info.out.find("cut.gif: GIF89a, 96 x 64, 3 frames (frame 2 partial)"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.err.find("cut.gif: frame 2: the file ends before its trailer"),
              std::string::npos);
    tooltest::Run sheet = gifdec({"sheet", "no-trailer.gif", "-o", "s.png"}, in.dir);
    EXPECT_EQ(sheet.exit_code, 0);
    // A missing trailer leaves the exit code at 0 here too, so the message is the only sign of it.
    EXPECT_NE(sheet.err.find("warning"), std::string::npos);
}

TEST(GifdecDecode, LimitRefusesLargePictures) {
    ScratchDir big_dir;
    gifhost::GifStream s;
    s.width = s.height = 2048; // 12 MiB as RGB888
    s.global_table = {{0, 0, 0}, {255, 255, 255}};
    s.frames.push_back(gifhost::GifFrame{});
    // A single pixel on a large screen: the file stays tiny, and what the limit has to refuse is
    // the size of the decoded picture, not of the input. The index list needs width * height
    // entries, here one.
    s.frames[0].width = s.frames[0].height = 1;
    s.frames[0].indices = {1};
    big_dir.write("big.gif", gifhost::encode_gif(s));
    // --limit bounds the whole run (the picture and what the PNG output holds beside it).
    tooltest::Run r = gifdec({"decode", "big.gif", "-o", "out", "--limit", "8"}, big_dir);
    // The value 8 is valid but less than the 12 MiB picture needs, so this is a failed run with
    // code 1, not wrong usage as with "--limit 0".
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the picture is larger than the picture size limit"), std::string::npos);
    // The same file passes with 64, which proves that the limit caused the refusal and not the
    // file.
    EXPECT_EQ(gifdec({"decode", "big.gif", "-o", "out", "--limit", "64"}, big_dir).exit_code, 0);
}

} // namespace
