// What gifdec writes: PNGs that read back (with libpng) as the library's picture after each
// frame, raw picture bytes, frame ranges, standard input, the contact sheet; real files.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "gif_host.h"
#include "gif_source.h"
#include "pixel_expand.h"
#include "sample_animation.h"
#include "test_session.h"
#include "tool_runner.h"

namespace {

using tooltest::gifdec;
using tooltest::ScratchDir;

// Copies rather than pointers, because the decoder whose picture they come from is a local of
// library_frames and is gone when the vector is returned.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes; // in the session's format
    std::vector<uint8_t> rgb;
};

// The library's picture after every frame, through the host layer, starting (as gifdec's does)
// in the library's background colour.
std::vector<Picture> library_frames(const std::vector<uint8_t> &gif, gifhost::Options o) {
    // These two are set here whatever the caller chose, so each expected picture starts from the
    // same fill. The options come in by value, which leaves the caller's own copy unchanged.
    o.fill_background = true;
    o.fill_like_restore = true;
    std::vector<Picture> frames;
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    // The callback runs once per frame while the decoder still holds that frame's picture, so both
    // copies have to be taken inside it. Returning true lets decoding go on to the next frame.
    gifhost::decode_all(dec, src, o, [&](const gifhost::Decoder &d, const gifhost::FrameInfo &) {
        Picture p;
        p.width = d.width();
        p.height = d.height();
        p.bytes.assign(d.picture(), d.picture() + d.picture_bytes());
        // The middle argument counts pixels, not bytes, and needs p.bytes filled first. A 96 x 64
        // picture in RGB565 has 12288 bytes at 2 per pixel, so 6144 pixels are converted.
        p.rgb = gifhost::to_rgb888(d.picture(),
                                   p.bytes.size() / gifhost::bytes_per_pixel(o.output_format),
                                   o.output_format);
        frames.push_back(std::move(p));
        return true;
    });
    return frames;
}

// Must match the names gifdec gives its files: frame 7 as a PNG is "frame-007.png", and a number
// above 999 simply takes more digits. The longest 64-bit number has 20 digits, so with a
// three-letter extension the name needs 31 bytes including its end, which fits.
std::string frame_name(size_t i, const char *ext) {
    char name[32];
    snprintf(name, sizeof name, "frame-%03zu.%s", i, ext);
    return name;
}

// Every frame's PNG equals the library's picture, for formats, fits and browser restore.
TEST(GifdecOutput, PngsEqualTheLibraryPicture) {
    ScratchDir dir;
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    dir.write("sample.gif", gif);
    // The format name goes to gifdec and the code to the library, so both must mean the same
    // format in each row. A fit of 0 means that no --fit is passed.
    struct Case {
        const char *format;
        int32_t code;
        uint16_t fit;
        bool browser;
    };
    const Case cases[] = {
        {"rgb888", GIF_OUT_RGB888, 0, false}, {"rgb565", GIF_OUT_RGB565, 0, true},
        {"bgr555", GIF_OUT_BGR555, 0, false}, {"rgb666", GIF_OUT_RGB666, 48, false},
        {"bgr888", GIF_OUT_BGR888, 30, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " fit " + std::to_string(c.fit) +
                     (c.browser ? " browser" : ""));
        // All cases write into the same directory and replace the same six names. The exit code is
        // therefore asserted before anything is read, or PNGs left by the case before could be
        // compared.
        std::vector<std::string> args = {"decode", "sample.gif", "-o", "out", "--format", c.format};
        if (c.fit)
            args.insert(args.end(), {"--fit", std::to_string(c.fit) + "x" + std::to_string(c.fit)});
        if (c.browser) args.push_back("--browser");
        ASSERT_EQ(gifdec(args, dir).exit_code, 0);
        gifhost::Options o;
        o.output_format = c.code;
        // Mirrors the square box given on the command line, such as "48x48" for a fit of 48; 0
        // stays at 0 for both.
        o.fit_width = o.fit_height = c.fit;
        o.browser_restore = c.browser;
        const std::vector<Picture> want = library_frames(gif, o);
        ASSERT_EQ(want.size(), 6u);
        // One file per frame and nothing else. With the frame count asserted just above, an empty
        // result on both sides cannot pass as a match.
        ASSERT_EQ(tooltest::list_dir(dir / "out").size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            tooltest::Png png = tooltest::read_png(dir / ("out/" + frame_name(i, "png")));
            ASSERT_TRUE(png.ok) << i;
            // The expected size is the one the library reports after fitting, which need not fill
            // the square box when the picture is not square.
            EXPECT_EQ(png.width, static_cast<uint32_t>(want[i].width));
            EXPECT_EQ(png.height, static_cast<uint32_t>(want[i].height));
            EXPECT_EQ(png.rgb, want[i].rgb) << "frame " << i;
        }
    }
}

// Vector equality checks the length too, so a header or padding in a raw file would fail. Each
// BGR565 file of this 96 x 64 animation is 96 * 64 * 2 = 12288 bytes.
TEST(GifdecOutput, RawIsThePictureBytes) {
    ScratchDir dir;
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    dir.write("sample.gif", gif);
    ASSERT_EQ(
        gifdec({"decode", "sample.gif", "-o", "raw", "--raw", "--format", "bgr565"}, dir).exit_code,
        0);
    gifhost::Options o;
    o.output_format = GIF_OUT_BGR565;
    const std::vector<Picture> want = library_frames(gif, o);
    ASSERT_EQ(tooltest::list_dir(dir / "raw").size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(testhost::read_file(dir / ("raw/" + frame_name(i, "raw"))), want[i].bytes) << i;
    }
}

// Frames count from 0 and both ends of a range are included. An open end runs to the first or last
// frame, and files keep the frame's number in the animation: "4-" gives 004 and 005, not 000 and
// 001.
TEST(GifdecOutput, FrameRanges) {
    ScratchDir dir;
    dir.write("sample.gif", gifhost::sample_animation_bytes());
    struct Case {
        const char *range;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"1-2", {"frame-001.png", "frame-002.png"}},
        {"4-", {"frame-004.png", "frame-005.png"}},
        {"-1", {"frame-000.png", "frame-001.png"}},
        {"3", {"frame-003.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        // A directory for each case keeps the listings apart. The prefix also stops the range "-1"
        // from giving a directory name that starts with a dash.
        const std::string out = std::string("range") + c.range;
        ASSERT_EQ(gifdec({"decode", "sample.gif", "-o", out, "--frames", c.range}, dir).exit_code,
                  0);
        // The comparison is ordered, so it relies on list_dir returning names in ascending order,
        // as the expected lists are written.
        EXPECT_EQ(tooltest::list_dir(dir / out), c.files);
    }
}

TEST(GifdecOutput, StandardInput) {
    ScratchDir dir;
    const std::string gif = dir.write("sample.gif", gifhost::sample_animation_bytes());
    // The third argument is the path of the file fed to the tool as standard input; "-" tells the
    // tool to read it.
    tooltest::Run r = gifdec({"decode", "-", "-o", "piped"}, dir, gif);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("<stdin>: 96 x 64 rgb888, 6 frames written to piped"), std::string::npos);
    ASSERT_EQ(gifdec({"decode", "sample.gif", "-o", "direct"}, dir).exit_code, 0);
    // Whole files are compared, not just pixels, so the PNG writer has to give the same bytes for
    // the same picture on both runs.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(testhost::read_file(dir / ("piped/" + frame_name(i, "png"))),
                  testhost::read_file(dir / ("direct/" + frame_name(i, "png"))));
    }
}

// Six 96 x 64 frames: rows of three cells, 4 pixels apart, each picture over an 11-pixel label.
TEST(GifdecOutput, SheetPlacesEveryFrame) {
    ScratchDir dir;
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    dir.write("sample.gif", gif);
    tooltest::Run r = gifdec({"sheet", "sample.gif", "-o", "sheet.png"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    tooltest::Png png = tooltest::read_png(dir / "sheet.png");
    ASSERT_TRUE(png.ok);
    // Three cells of 96 pixels, each followed by a gap of 4, plus the gap at the left edge: 304.
    // The height works the same way with the label added: 2 * 79 + 4 = 162.
    EXPECT_EQ(png.width, 3u * (96 + 4) + 4);
    EXPECT_EQ(png.height, 2u * (64 + 11 + 4) + 4);
    const std::vector<Picture> want = library_frames(gif, gifhost::Options{});
    for (size_t i = 0; i < want.size(); ++i) {
        // Top-left corner of the picture in its cell. Frame 4 is in column 1 of row 1, so it
        // starts at x = 104, y = 83.
        const size_t x0 = 4 + (i % 3) * 100, y0 = 4 + (i / 3) * 79;
        for (size_t y = 0; y < 64; ++y) {
            // Compared row by row because the strides differ: a sheet row is 304 pixels long, a
            // picture row 96. The assertion stops at the first wrong row instead of reporting
            // every later one.
            ASSERT_EQ(
                memcmp(&png.rgb[3 * ((y0 + y) * png.width + x0)], &want[i].rgb[3 * y * 96], 3 * 96),
                0)
                << "frame " << i << " row " << y;
        }
    }
    // The label strip of frame 0 holds light text pixels.
    size_t lit = 0;
    for (size_t y = 4 + 64; y < 4 + 64 + 11; ++y) {
        // Counts pixels whose red byte is exactly 240, so another text colour or smoother glyph
        // edges would change the count. The strip has 96 * 11 = 1056 pixels, and more than 20 lit
        // ones are enough.
        for (size_t x = 4; x < 100; ++x) lit += png.rgb[3 * (y * png.width + x)] == 240;
    }
    EXPECT_GT(lit, 20u);
}

// Real animations: the JSON agrees with the corpus manifest, and decoding matches the library.
TEST(GifdecOutput, CorpusFiles) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    ScratchDir dir;
    struct Case {
        const char *file;
        const char *screen; // as in the JSON
        int frames;
        int loop_count;
    };
    const Case cases[] = {
        {"valid/giflib-welcome2.gif", "\"screen_width\": 290, \"screen_height\": 48", 6, 1000},
        {"valid/giflib-fire.gif", "\"screen_width\": 30, \"screen_height\": 60", 33, 0},
        {"valid/gdkpixbuf-aero.gif", "\"screen_width\": 350, \"screen_height\": 189", 56, 0},
        {"valid/libvips-cogs.gif", "\"screen_width\": 85, \"screen_height\": 77", 5, 32760},
        {"valid/gifsuite-dispose-restore-previous.gif", "\"screen_width\": 2, \"screen_height\": 2",
         5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpus + "/" + c.file;
        tooltest::Run r = gifdec({"info", "--json", path}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(c.screen), std::string::npos) << r.out;
        EXPECT_EQ(tooltest::count(r.out, "\"number\":"), c.frames);
        // The closing comma pins the whole number; without it an expected 0 would also match any
        // longer number that starts with 0, and 100 would match 1000.
        EXPECT_NE(r.out.find("\"loop_count\": " + std::to_string(c.loop_count) + ","),
                  std::string::npos);

        // The directory is shared by all cases and keeps the files of longer animations: after the
        // one with 56 frames, a 5-frame file replaces only the first five. So the test opens a
        // frame by name and does not count files.
        ASSERT_EQ(gifdec({"decode", path, "-o", "real", "--browser"}, dir).exit_code, 0);
        gifhost::Options o;
        o.browser_restore = true;
        const std::vector<Picture> want = library_frames(testhost::read_file(path), o);
        ASSERT_EQ(want.size(), static_cast<size_t>(c.frames));
        // Safe from wrapping below zero, because the size was just asserted equal to a count of at
        // least 5. The last frame is chosen since it builds on the frames before it.
        const size_t last = want.size() - 1;
        tooltest::Png png = tooltest::read_png(dir / ("real/" + frame_name(last, "png")));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.rgb, want[last].rgb);
    }
}

// Every corpus file in one run: gifdec reports each one and never crashes.
TEST(GifdecOutput, WholeCorpusWithoutCrashing) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    ScratchDir dir;
    std::vector<std::string> args = {"info", "--json"};
    for (const char *sub : {"valid", "malformed"}) {
        for (const std::string &name : tooltest::list_dir(corpus + "/" + sub)) {
            args.push_back(corpus + "/" + sub + "/" + name);
        }
    }
    tooltest::Run r = gifdec(args, dir);
    // Malformed files make 1 a normal result here. Any other code, such as one from a crash or
    // from wrong usage (2), fails.
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
    // The 2 stands for "info" and "--json"; each remaining argument is a file that must have its
    // own JSON object, even when it cannot be decoded.
    EXPECT_EQ(tooltest::count(r.out, "{\"file\":"), static_cast<int>(args.size()) - 2);
    // A failure message for every file that is not ok, a warning for every missing trailer.
    EXPECT_EQ(tooltest::count(r.out, "\"ok\": false") +
                  tooltest::count(r.out, "\"trailer_missing\": true"),
              tooltest::count(r.err, "gifdec: "));
    // Checked apart from the sum above, so a lost warning cannot be hidden by an extra failure
    // message.
    EXPECT_EQ(tooltest::count(r.out, "\"trailer_missing\": true"),
              tooltest::count(r.err, ": warning: the stream has no trailer"));
}

} // namespace
