// What gifdec says a file holds and what a viewer would show: the loop extension as stored,
// frames the file breaks off in, the alpha plane of a browser's view, the starting colour,
// the contact sheet's cells; driven as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "tool_runner.h"

namespace {

using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;
using tooltest::gifdec;
using tooltest::ScratchDir;

const Rgb kBlack = {0, 0, 0}, kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kGreen = {0, 255, 0};
constexpr uint8_t kClear = 3; // the transparent index of the fixtures (green otherwise)

// An 8 x 8 screen with the colours black, red, blue, green; background index 0.
GifStream screen(std::vector<GifFrame> frames) {
    GifStream s;
    s.width = s.height = 8;
    s.global_table = {kBlack, kRed, kBlue, kGreen};
    s.frames = std::move(frames);
    return s;
}

GifFrame solid(int left, int top, int width, int height, uint8_t index, uint8_t disposal,
               bool transparent = false) {
    GifFrame f = gifhost::frame_at(left, top, width, height,
                                   std::vector<uint8_t>(size_t(width) * height, index));
    f.has_gce = true;
    f.disposal = disposal;
    f.transparent = transparent;
    f.transparent_index = kClear;
    f.delay = 5;
    return f;
}

// A 4 x 4 frame at (2, 2): its top-left 2 x 2 pixels transparent, the rest blue.
GifFrame holed_blue() {
    GifFrame f = solid(2, 2, 4, 4, 2, 1, true);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) f.indices[size_t(y) * 4 + x] = kClear;
    }
    return f;
}

// An application extension of the given name with one data sub-block.
std::vector<uint8_t> raw_app_extension(const char *name, std::vector<uint8_t> first) {
    gifhost::ByteWriter w;
    w.u8(0x21).u8(0xFF).u8(11).text(name).sub_blocks(first);
    return w.take();
}

TEST(GifdecLoop, SaysWhatTheFileHolds) {
    ScratchDir dir;
    struct Case {
        const char *name;
        int loop;                    // -1: no loop extension written by the encoder
        std::vector<uint8_t> before; // raw blocks before the first frame
        const char *text, *json;
    };
    const Case cases[] = {
        {"none.gif",
         -1,
         {},
         "loop count: no loop extension (plays once)",
         "\"loop_extension\": false, \"loop_count\": null, "
         "\"loop\": \"no loop extension (plays once)\""},
        {"forever.gif",
         0,
         {},
         "loop count: 0 (forever)",
         "\"loop_extension\": true, \"loop_count\": 0, \"loop\": \"forever\""},
        {"three.gif",
         3,
         {},
         "loop count: 3 (3 more times)",
         "\"loop_extension\": true, \"loop_count\": 3, \"loop\": \"3 more times\""},
        {"once-more.gif",
         1,
         {},
         "loop count: 1 (1 more time)",
         "\"loop_extension\": true, \"loop_count\": 1, \"loop\": \"1 more time\""},
        // An XMP-like extension after the loop one: the library publishes 0, the file says 5.
        {"then-xmp.gif", 5, raw_app_extension("XMP DataXMP", {1, 2, 3, 4}),
         "loop count: 5 (5 more times)", "\"loop_count\": 5, \"loop\": \"5 more times\""},
        {"animexts.gif", -1, raw_app_extension("ANIMEXTS1.0", {1, 7, 0}),
         "loop count: 7 (7 more times)", "\"loop_count\": 7,"},
        // Not a loop sub-block (id 2): no loop extension.
        {"other-id.gif", -1, raw_app_extension("NETSCAPE2.0", {2, 7, 0}),
         "no loop extension (plays once)", "\"loop_extension\": false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GifStream s = screen({solid(0, 0, 8, 8, 1, 0), solid(0, 0, 2, 2, 2, 0)});
        s.loop_count = c.loop;
        s.frames[0].raw_before = c.before;
        dir.write(c.name, gifhost::encode_gif(s));
        tooltest::Run text = gifdec({"info", c.name}, dir);
        EXPECT_EQ(text.exit_code, 0) << text.err;
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
        tooltest::Run json = gifdec({"info", "--json", c.name}, dir);
        EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
    }
}

// The first frame's image data breaks off: its decoded rows are written, the rest shows the
// starting colour, and the exit status says the file is damaged.
TEST(GifdecPartial, DamagedFirstFrameIsWritten) {
    ScratchDir dir;
    GifStream s = screen({solid(0, 0, 8, 8, 1, 0)});
    // Red and blue noise (no black), which LZW cannot shrink much.
    for (uint8_t &i : s.frames[0].indices = gifhost::noise_indices(8, 8, 2, 7)) i += 1;
    s.frames[0].subblock_size = 2;
    std::vector<uint8_t> whole = gifhost::encode_gif(s);
    // Cut inside the image data: everything up to a few code bytes.
    GifStream header_only = screen({});
    header_only.trailer = false;
    const size_t header = gifhost::encode_gif(header_only).size();
    // Three whole sub-blocks of two code bytes, then the file ends.
    const size_t cut_at = header + 8 /*GCE*/ + 10 /*descriptor*/ + 1 /*code size*/ + 3 * 3;
    dir.write("cut.gif", {whole.begin(), whole.begin() + cut_at});
    // A code beyond the table as the second code: a bad code after one red pixel.
    GifStream bad = screen({solid(0, 0, 8, 8, 1, 0)});
    gifhost::CodeWriter codes;
    codes.put(4, 3); // clear
    codes.put(1, 3); // red
    codes.put(7, 3); // the next free entry is 6
    bad.frames[0].raw_image_data = gifhost::image_data(2, codes.finish());
    dir.write("bad-code.gif", gifhost::encode_gif(bad));

    struct Case {
        const char *file;
        int status;
        const char *message;
    };
    for (const Case &c : {Case{"cut.gif", 63, "the file ends before its trailer"},
                          Case{"bad-code.gif", 65, "invalid LZW code in the image data"}}) {
        SCOPED_TRACE(c.file);
        const std::string status = "status " + std::to_string(c.status);
        tooltest::Run r = gifdec({"decode", c.file, "-o", "out"}, dir);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find("1 frame written"), std::string::npos) << r.out;
        EXPECT_NE(
            r.out.find("frame-000.png (partial: " + std::string(c.message) + ", " + status + ")"),
            std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("frame 0: " + std::string(c.message) + " (" + status + ")"),
                  std::string::npos)
            << r.err;
        tooltest::Png png = tooltest::read_png(dir / "out/frame-000.png");
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.rgb[1], 0); // the first pixel decoded: red or blue, not black
        EXPECT_EQ(png.rgb[0] + png.rgb[2], 255);
        const size_t last = 3 * 63; // never reached: the background entry, black
        EXPECT_EQ(png.rgb[last], 0);
        EXPECT_EQ(png.rgb[last + 1], 0);

        tooltest::Run info = gifdec({"info", c.file}, dir);
        EXPECT_EQ(info.exit_code, 1);
        EXPECT_NE(info.out.find("1 frame (frame 0 partial)"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("(partial: " + std::string(c.message)), std::string::npos);
        tooltest::Run json = gifdec({"info", "--json", c.file}, dir);
        EXPECT_NE(json.out.find("\"partial\": true, \"status\": " + std::to_string(c.status)),
                  std::string::npos)
            << json.out;
        EXPECT_EQ(gifdec({"sheet", c.file, "-o", "s.png"}, dir).exit_code, 1);
        EXPECT_TRUE(tooltest::read_png(dir / "s.png").ok);
    }
}

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream &operator<<(std::ostream &os, const Rgba &p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

Rgba rgba_at(const tooltest::Png &png, int x, int y) {
    const uint8_t *p = &png.rgba[4 * (size_t(y) * png.width + x)];
    return {p[0], p[1], p[2], p[3]};
}

const Rgba kNone = {0, 0, 0, 0}; // transparent (over the background entry, black)
const Rgba kOpaqueRed = {255, 0, 0, 255}, kOpaqueBlue = {0, 0, 255, 255},
           kOpaqueGreen = {0, 255, 0, 255}, kOpaqueBlack = {0, 0, 0, 255};

// Frame 0 green over rows 0 to 5 (rows 6 and 7 never drawn), frame 1 red 4 x 4 at (0, 0)
// with the disposal under test, frame 2 blue 4 x 4 at (2, 2) with a transparent 2 x 2 corner.
// The last picture, pixel by pixel where it matters.
TEST(GifdecAlpha, BrowserViewOfEachDisposal) {
    ScratchDir dir;
    struct Probe {
        int x, y;
        Rgba want;
    };
    struct Case {
        uint8_t disposal;
        bool browser;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Keep: red stays, also under frame 2's transparent corner.
        {1,
         true,
         {{1, 1, kOpaqueRed},
          {2, 2, kOpaqueRed},
          {3, 3, kOpaqueRed},
          {4, 4, kOpaqueBlue},
          {6, 1, kOpaqueGreen},
          {7, 7, kNone},
          {0, 6, kNone}}},
        // Background: the red rectangle becomes transparent, and shows through the corner.
        {2,
         true,
         {{1, 1, kNone},
          {2, 2, kNone},
          {3, 3, kNone},
          {4, 4, kOpaqueBlue},
          {6, 1, kOpaqueGreen},
          {7, 7, kNone}}},
        // Previous: green comes back, and shows through the corner.
        {3,
         true,
         {{1, 1, kOpaqueGreen},
          {2, 2, kOpaqueGreen},
          {3, 3, kOpaqueGreen},
          {4, 4, kOpaqueBlue},
          {7, 7, kNone}}},
        // The library's own composition: it paints a disposal-2 rectangle with the
        // background entry, and leaves a disposal-3 frame in the picture.
        {2,
         false,
         {{1, 1, kOpaqueBlack}, {2, 2, kOpaqueBlack}, {4, 4, kOpaqueBlue}, {7, 7, kNone}}},
        {3, false, {{1, 1, kOpaqueRed}, {2, 2, kOpaqueRed}, {4, 4, kOpaqueBlue}, {7, 7, kNone}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal) + (c.browser ? " browser" : ""));
        GifStream s =
            screen({solid(0, 0, 8, 6, 3, 1), solid(0, 0, 4, 4, 1, c.disposal), holed_blue()});
        dir.write("anim.gif", gifhost::encode_gif(s));
        std::vector<std::string> args = {"decode", "anim.gif", "-o", "out", "--alpha"};
        if (c.browser) args.push_back("--browser");
        tooltest::Run r = gifdec(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        tooltest::Png png = tooltest::read_png(dir / "out/frame-002.png");
        ASSERT_TRUE(png.ok);
        EXPECT_TRUE(png.has_alpha);
        for (const Probe &p : c.probes) {
            EXPECT_EQ(rgba_at(png, p.x, p.y), p.want) << "at " << p.x << "," << p.y;
        }
        // After frame 0 only its rows are drawn.
        tooltest::Png first = tooltest::read_png(dir / "out/frame-000.png");
        EXPECT_EQ(rgba_at(first, 0, 0), kOpaqueGreen);
        EXPECT_EQ(rgba_at(first, 7, 7), kNone);
    }
}

// Without alpha the picture starts in the colour the library restores to: for a first frame
// with a transparent colour that is the library's default, as its disposal-2 restore shows.
TEST(GifdecFill, NeverDrawnMatchesRestored) {
    ScratchDir dir;
    GifStream s = screen({solid(0, 0, 4, 4, 1, 2, true), solid(7, 7, 1, 1, 2, 0)});
    dir.write("t.gif", gifhost::encode_gif(s));
    ASSERT_EQ(gifdec({"decode", "t.gif", "-o", "out"}, dir).exit_code, 0);
    tooltest::Png png = tooltest::read_png(dir / "out/frame-001.png");
    ASSERT_TRUE(png.ok);
    EXPECT_FALSE(png.has_alpha);
    const uint8_t *restored = &png.rgb[3 * (1 * 8 + 1)];
    const uint8_t *never = &png.rgb[3 * (5 * 8 + 5)];
    EXPECT_EQ(std::vector<uint8_t>(restored, restored + 3), std::vector<uint8_t>(never, never + 3));
    EXPECT_EQ(std::vector<uint8_t>(never, never + 3), (std::vector<uint8_t>{236, 233, 216}));
    // Without transparency: the background entry (index 2, blue) everywhere not drawn.
    GifStream b = screen({solid(0, 0, 4, 4, 1, 2), solid(7, 7, 1, 1, 3, 0)});
    b.background = 2;
    dir.write("b.gif", gifhost::encode_gif(b));
    ASSERT_EQ(gifdec({"decode", "b.gif", "-o", "outb"}, dir).exit_code, 0);
    tooltest::Png pb = tooltest::read_png(dir / "outb/frame-001.png");
    for (int at : {1 * 8 + 1, 5 * 8 + 5}) {
        EXPECT_EQ(std::vector<uint8_t>(&pb.rgb[3 * at], &pb.rgb[3 * at + 3]),
                  (std::vector<uint8_t>{0, 0, 255}));
    }
}

// GIF frames fit a palette: the PNG is written with one.
TEST(GifdecOutputFormat, PalettePngWhenColoursFit) {
    ScratchDir dir;
    dir.write("t.gif", gifhost::encode_gif(screen({solid(0, 0, 8, 8, 1, 0)})));
    ASSERT_EQ(gifdec({"decode", "t.gif", "-o", "out"}, dir).exit_code, 0);
    tooltest::Png png = tooltest::read_png(dir / "out/frame-000.png");
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.palette);
    // More than 256 colours: true colour. Two frames side by side, each with a local table of
    // 256 colours of its own, make 512.
    GifStream many;
    many.width = 32;
    many.height = 16;
    for (int half = 0; half < 2; ++half) {
        GifFrame f = gifhost::frame_at(half * 16, 0, 16, 16, std::vector<uint8_t>(256));
        for (int i = 0; i < 256; ++i) f.indices[i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 256; ++i) {
            f.local_table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(half * 128),
                                     static_cast<uint8_t>(255 - i)});
        }
        many.frames.push_back(f);
    }
    dir.write("many.gif", gifhost::encode_gif(many));
    ASSERT_EQ(gifdec({"decode", "many.gif", "-o", "outm"}, dir).exit_code, 0);
    tooltest::Png last = tooltest::read_png(dir / "outm/frame-001.png");
    ASSERT_TRUE(last.ok);
    EXPECT_FALSE(last.palette);
    EXPECT_EQ(last.rgb[3 * 16], 0); // second frame, first pixel: (0, 128, 255)
    EXPECT_EQ(last.rgb[3 * 16 + 1], 128);
    EXPECT_EQ(last.rgb[3 * 16 + 2], 255);
}

// A frame far right of the screen: the stored 65535 is shown, not -1. A still image has no
// delay in the table and a null browser delay in JSON.
TEST(GifdecInfo, StoredValuesAndStillImages) {
    ScratchDir dir;
    GifStream far = screen({solid(0, 0, 8, 8, 1, 0), solid(65535, 40000, 1, 1, 2, 0)});
    far.frames[1].delay = 1; // browsers show 0 and 1 as 10
    dir.write("far.gif", gifhost::encode_gif(far));
    tooltest::Run r = gifdec({"info", "far.gif"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("    1 65535 40000     1      1  100 ms (stored 1)"), std::string::npos)
        << r.out;
    tooltest::Run j = gifdec({"info", "--json", "far.gif"}, dir);
    EXPECT_NE(j.out.find("\"left\": 65535, \"top\": 40000"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"delay\": 1, \"library_delay\": 1, \"browser_delay\": 10,"),
              std::string::npos)
        << j.out;

    GifStream still = screen({solid(0, 0, 8, 8, 1, 0)});
    still.frames[0].delay = 0;
    dir.write("still.gif", gifhost::encode_gif(still));
    tooltest::Run t = gifdec({"info", "still.gif"}, dir);
    EXPECT_NE(t.out.find("    0     0     0     8      8  -      "), std::string::npos) << t.out;
    EXPECT_EQ(t.out.find(" ms"), std::string::npos) << t.out;
    tooltest::Run sj = gifdec({"info", "--json", "still.gif"}, dir);
    EXPECT_NE(sj.out.find("\"delay\": 0, \"library_delay\": 0, \"browser_delay\": null,"),
              std::string::npos)
        << sj.out;
}

// The sheet reduces each frame to fit its cell: 160 x 160 by default, --cell to change.
TEST(GifdecSheet, CellsFitTheCellSize) {
    ScratchDir dir;
    GifStream big;
    big.width = 400;
    big.height = 300;
    big.global_table = {kBlack, kRed};
    for (int i = 0; i < 5; ++i) {
        big.frames.push_back(
            gifhost::frame_at(0, 0, 400, 300, std::vector<uint8_t>(400 * 300, i & 1)));
    }
    dir.write("big.gif", gifhost::encode_gif(big));
    struct Case {
        std::vector<std::string> extra;
        uint32_t picture_w, picture_h;
    };
    // Factor 3 fits 160 x 160 (133 x 100); factor 1 fits 400 x 300 itself.
    for (const Case &c : {Case{{}, 133, 100}, Case{{"--cell", "400x300"}, 400, 300},
                          Case{{"--cell", "50x1000"}, 50, 37}}) {
        std::vector<std::string> args = {"sheet", "big.gif", "-o", "s.png"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        tooltest::Run r = gifdec(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        tooltest::Png png = tooltest::read_png(dir / "s.png");
        ASSERT_TRUE(png.ok);
        // Three columns, two rows; a cell is at least as wide as "#4 655350ms" (65 pixels).
        const uint32_t cell_w = c.picture_w > 65 ? c.picture_w : 65;
        EXPECT_EQ(png.width, 3 * (cell_w + 4) + 4);
        EXPECT_EQ(png.height, 2 * (c.picture_h + 11 + 4) + 4);
    }
    // Standard input is read once and gives the same sheet.
    ASSERT_EQ(gifdec({"sheet", "big.gif", "-o", "file.png"}, dir).exit_code, 0);
    tooltest::Run piped = gifdec({"sheet", "-", "-o", "piped.png"}, dir, dir / "big.gif");
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(tooltest::read_png(dir / "piped.png").rgb, tooltest::read_png(dir / "file.png").rgb);
}

// Messages that carry the system's reason and the path.
TEST(GifdecErrors, SystemReasons) {
    ScratchDir dir;
    dir.write("t.gif", gifhost::encode_gif(screen({solid(0, 0, 8, 8, 1, 0)})));
    dir.write("plain-file", {1});
    struct Case {
        std::vector<std::string> args;
        const char *says;
    };
    const Case cases[] = {
        {{"info", "absent.gif"}, "absent.gif: cannot open: No such file or directory\n"},
        {{"decode", "absent.gif", "-o", "o"}, "absent.gif: cannot open: No such file"},
        {{"info", "."}, ".: reading the input failed: Is a directory"},
        {{"decode", "t.gif", "-o", "plain-file"},
         "cannot create the directory plain-file: Not a directory"},
        {{"decode", "t.gif", "-o", "plain-file/sub"},
         "cannot create the directory plain-file/sub: Not a directory"},
        {{"decode", "t.gif", "-o", ".", "--raw"}, ""}, // an existing directory is fine
        {{"sheet", "t.gif", "-o", "absent-dir/s.png"},
         "absent-dir/s.png: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        tooltest::Run r = gifdec(c.args, dir);
        if (!*c.says) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(std::string("gifdec: ") + c.says), std::string::npos) << r.err;
    }
}

} // namespace
