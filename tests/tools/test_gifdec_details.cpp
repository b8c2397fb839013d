// gifdec's finer points: never-reached pixels in the alpha views, the stored delay beside the
// library's, the last loop extension, comments, where a damaged file stopped, output names
// that promise another file type, and the library's memory requests (info --memory).
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gif_dec.h"
#include "gif_encoder.h"
#include "sample_animation.h"
#include "test_session.h"
#include "tool_runner.h"

namespace {

using tooltest::gifdec;
using tooltest::ScratchDir;

// A 4 x 1 screen whose one frame codes a single pixel and then the end code.
const std::vector<uint8_t> kShortCodeStream = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x01, 0x00, 0x81, 0x00, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4c, 0x01, 0x00, 0x3b};

// Pixels the code stream never reached are not drawn: alpha 0 in both alpha views.
TEST(GifdecDetails, NeverReachedPixelsAreTransparent) {
    ScratchDir dir;
    dir.write("short.gif", kShortCodeStream);
    for (bool browser : {false, true}) {
        SCOPED_TRACE(browser);
        std::vector<std::string> args = {"decode", "short.gif", "-o", "out", "--alpha"};
        if (browser) args.push_back("--browser");
        tooltest::Run r = gifdec(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        tooltest::Png png = tooltest::read_png(dir / "out/frame-000.png");
        ASSERT_TRUE(png.ok);
        ASSERT_EQ(png.rgba.size(), 16u);
        EXPECT_EQ(png.rgba[1], 255); // the coded pixel: index 1, green, opaque
        EXPECT_EQ(png.rgba[3], 255);
        for (int x = 1; x < 4; ++x) EXPECT_EQ(png.rgba[4 * x + 3], 0) << x;
    }
}

gifhost::GifFrame square(uint8_t index, bool has_gce, uint16_t delay) {
    gifhost::GifFrame f;
    f.width = f.height = 4;
    f.indices.assign(16, index);
    f.has_gce = has_gce;
    f.delay = delay;
    return f;
}

// Stored delay or null, the library's delay and the browser's; the last of two loop extensions;
// comments with the frame they come before, in the text and the JSON.
TEST(GifdecDetails, StoredDelaysLoopsAndComments) {
    gifhost::GifStream s;
    s.width = s.height = 4;
    s.global_table = {{0, 0, 0}, {255, 0, 0}};
    s.loop_count = 50;
    s.comments = {"made \"here\""};
    s.frames = {square(1, true, 30), square(0, false, 0)};
    gifhost::ByteWriter comment;
    comment.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>{'t', 'w', 'o', '\n'});
    s.frames[1].raw_before = gifhost::loop_extension_bytes(30);
    const std::vector<uint8_t> c = comment.take();
    s.frames[1].raw_before.insert(s.frames[1].raw_before.end(), c.begin(), c.end());
    ScratchDir dir;
    dir.write("a.gif", gifhost::encode_gif(s));
    tooltest::Run j = gifdec({"info", "--json", "a.gif"}, dir);
    ASSERT_EQ(j.exit_code, 0) << j.err;
    for (const char *want :
         {"\"loop_extension\": true, \"loop_count\": 30, \"loop\": \"30 more times\"",
          "\"number\": 0, \"left\": 0, \"top\": 0, \"width\": 4, \"height\": 4, \"delay\": 30, "
          "\"library_delay\": 30, \"browser_delay\": 30,",
          "\"number\": 1, \"left\": 0, \"top\": 0, \"width\": 4, \"height\": 4, \"delay\": null, "
          "\"library_delay\": 10, \"browser_delay\": 10,",
          "\"comments\": [{\"before_frame\": 0, \"text\": \"made \\\"here\\\"\", \"cut\": false}, "
          "{\"before_frame\": 1, \"text\": \"two\\u000a\", \"cut\": false}], \"comment_count\": 2",
          "\"stopped\": null"}) {
        EXPECT_NE(j.out.find(want), std::string::npos) << want << "\n" << j.out;
    }
    tooltest::Run t = gifdec({"info", "a.gif"}, dir);
    ASSERT_EQ(t.exit_code, 0);
    for (const char *want :
         {"loop count: 30 (30 more times)", "comment before frame 0: \"made \"here\"\"",
          "comment before frame 1: \"two\\x0a\"", "100 ms (none stored)"}) {
        EXPECT_NE(t.out.find(want), std::string::npos) << want << "\n" << t.out;
    }
}

// A damaged file: the frames before the damage, then where and why it stopped, on standard
// output as text and as JSON; the exit status stays 1.
TEST(GifdecDetails, DamagedFileSaysWhereItStopped) {
    gifhost::GifStream s;
    s.width = s.height = 4;
    s.global_table = {{0, 0, 0}, {255, 0, 0}};
    s.frames = {square(1, true, 5), square(0, true, 5), square(1, true, 5)};
    s.frames[2].raw_image_data = {12, 1, 0, 0}; // an LZW minimum code size the library refuses
    const std::vector<uint8_t> gif = gifhost::encode_gif(s);
    ScratchDir dir;
    dir.write("bad.gif", gif);
    tooltest::Run t = gifdec({"info", "bad.gif"}, dir);
    EXPECT_EQ(t.exit_code, 1);
    const size_t table = t.out.find("      1     0     0");
    const size_t stopped =
        t.out.find("  stopped in frame 2's image data (image descriptor at byte ");
    ASSERT_NE(stopped, std::string::npos) << t.out;
    EXPECT_LT(table, stopped);
    EXPECT_NE(t.out.find("(status 61)", stopped), std::string::npos) << t.out;
    tooltest::Run j = gifdec({"info", "--json", "bad.gif"}, dir);
    EXPECT_EQ(j.exit_code, 1);
    EXPECT_NE(j.out.find("\"stopped\": {\"where\": \"frame 2's image data (image descriptor at "
                         "byte "),
              std::string::npos)
        << j.out;
    EXPECT_NE(j.out.find("\"frame\": 2, \"offset\": "), std::string::npos);
    EXPECT_NE(j.out.find("\"status\": 61, "), std::string::npos);
    EXPECT_NE(j.out.find("\"frames_before\": 2}"), std::string::npos);
    // The offset is the image separator's.
    const size_t at = j.out.find("\"offset\": ");
    ASSERT_NE(at, std::string::npos);
    const long offset = strtol(j.out.c_str() + at + 10, nullptr, 10);
    ASSERT_GT(offset, 0);
    ASSERT_LT(static_cast<size_t>(offset), gif.size());
    EXPECT_EQ(gif[static_cast<size_t>(offset)], 0x2C);
    // Not even the header: the reason on standard output too.
    dir.write("text.gif", {'h', 'i'});
    tooltest::Run h = gifdec({"info", "text.gif"}, dir);
    EXPECT_EQ(h.exit_code, 1);
    EXPECT_NE(h.out.find("text.gif: stopped in the header"), std::string::npos) << h.out;
}

// Output names: sheet writes PNG only, decode refuses another image type and writes one PNG
// (the last frame of the range) for a name ending in .png.
TEST(GifdecDetails, OutputNamesSayPng) {
    ScratchDir dir;
    dir.write("sample.gif", gifhost::sample_animation_bytes());
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"sheet", "sample.gif", "-o", "s.jpg"},
          std::vector<std::string>{"sheet", "sample.gif", "-o", "sheet"},
          std::vector<std::string>{"decode", "sample.gif", "-o", "f.gif"},
          std::vector<std::string>{"decode", "sample.gif", "-o", "x.png", "--raw"}}) {
        SCOPED_TRACE(args[3]);
        tooltest::Run r = gifdec(args, dir);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_FALSE(tooltest::file_exists(dir / args[3]));
    }
    ASSERT_EQ(gifdec({"decode", "sample.gif", "-o", "all"}, dir).exit_code, 0);
    ASSERT_EQ(gifdec({"decode", "sample.gif", "-o", "last.PNG"}, dir).exit_code, 0);
    ASSERT_EQ(gifdec({"decode", "sample.gif", "-o", "third.png", "--frames", "0-2"}, dir).exit_code,
              0);
    const tooltest::Png last = tooltest::read_png(dir / "last.PNG");
    const tooltest::Png third = tooltest::read_png(dir / "third.png");
    ASSERT_TRUE(last.ok && third.ok);
    EXPECT_EQ(last.rgb, tooltest::read_png(dir / "all/frame-005.png").rgb);
    EXPECT_EQ(third.rgb, tooltest::read_png(dir / "all/frame-002.png").rgb);
    EXPECT_NE(third.rgb, last.rgb);
}

struct Requested {
    bool opened = false;
    size_t stream = 0, frame_peak = 0, picture = 0;
};

// What the library requests, read off the memory table by a bare host of the protocol.
Requested requests_of(const std::vector<uint8_t> &gif, uint16_t fit_w, uint16_t fit_h,
                      int32_t format) {
    Requested q;
    testhost::Session s(gif);
    s.ctx.output_format = format;
    const int32_t opened = s.open(fit_w ? 1 : 0, fit_w, fit_h);
    // A failed query leaves the zeroed table: nothing was requested. An init that fails after
    // it leaves the stream requests standing.
    for (int i = 0; i < s.ctx.mem_count; ++i) {
        q.stream += static_cast<size_t>(s.ctx.mem_blocks[i].size);
    }
    q.opened = q.stream > 0;
    if (opened != GIFD_OK) return q;
    const int first = s.first_frame_entry();
    q.picture = static_cast<size_t>(s.ctx.scaled_width) * static_cast<size_t>(s.ctx.scaled_height) *
                static_cast<size_t>(testhost::bytes_per_pixel(format));
    std::vector<uint8_t> picture(q.picture ? q.picture : 1);
    for (;;) {
        const int32_t status = s.next_frame();
        // A failed frame query leaves the table as it was: the sum is then one already seen.
        size_t frame = 0;
        for (int i = first; i < s.ctx.mem_count; ++i) {
            frame += static_cast<size_t>(s.ctx.mem_blocks[i].size);
        }
        q.frame_peak = std::max(q.frame_peak, frame);
        if (status != GIFD_OK || GIF_decode(&s.ctx, picture.data()) != GIFD_FRAME_DONE) break;
    }
    return q;
}

// The "memory" object of `file` in info's JSON: false when there is none.
bool memory_of(const std::string &json, const std::string &file, size_t figures[4]) {
    const size_t at = json.find("{\"file\": \"" + file + "\"");
    if (at == std::string::npos) return false;
    const size_t next = json.find("{\"file\": ", at + 1);
    const size_t m = json.find("\"memory\": {", at);
    if (m == std::string::npos || m > next) return false;
    return sscanf(json.c_str() + m,
                  "\"memory\": {\"stream\": %zu, \"frame_peak\": %zu, \"picture\": %zu, "
                  "\"total\": %zu}",
                  &figures[0], &figures[1], &figures[2], &figures[3]) == 4;
}

// info --memory gives exactly what the library requests, for every corpus file, at full size
// and fitted; the text says the same.
TEST(GifdecDetails, MemoryEqualsTheRequestsOnTheCorpus) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) {
        GTEST_SKIP() << testhost::corpus_missing();
    }
    std::vector<std::string> files;
    for (const char *sub : {"valid", "malformed"}) {
        for (const std::string &name : tooltest::list_dir(corpus + "/" + sub)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) {
                files.push_back(corpus + "/" + sub + "/" + name);
            }
        }
    }
    ASSERT_FALSE(files.empty());
    struct Setting {
        uint16_t fit_w, fit_h;
        int32_t format;
        std::vector<std::string> args;
    };
    const Setting settings[] = {
        {0, 0, GIF_OUT_RGB888, {}},
        {100, 80, GIF_OUT_RGB565, {"--fit", "100x80", "--format", "rgb565"}},
    };
    ScratchDir dir;
    for (const Setting &st : settings) {
        SCOPED_TRACE(st.fit_w);
        std::vector<std::string> args = {"info", "--json", "--memory"};
        args.insert(args.end(), st.args.begin(), st.args.end());
        args.insert(args.end(), files.begin(), files.end());
        tooltest::Run r = gifdec(args, dir);
        ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
        int compared = 0;
        for (const std::string &f : files) {
            SCOPED_TRACE(f);
            const Requested want =
                requests_of(testhost::read_file(f), st.fit_w, st.fit_h, st.format);
            size_t got[4] = {0, 0, 0, 0};
            const bool has = memory_of(r.out, f, got);
            EXPECT_EQ(has, want.opened);
            if (!has || !want.opened) continue;
            EXPECT_EQ(got[0], want.stream);
            // A picture beyond gifdec's own size limit is refused before any frame request.
            const size_t entry = r.out.find("{\"file\": \"" + f + "\"");
            const bool over_limit =
                r.out.compare(r.out.find("\"status\": ", entry), 16, "\"status\": 1006,") == 0;
            if (!over_limit) {
                EXPECT_EQ(got[1], want.frame_peak);
            }
            EXPECT_EQ(got[2], want.picture);
            EXPECT_EQ(got[3], got[0] + got[1] + got[2]);
            ++compared;
        }
        EXPECT_GT(compared, 300);
    }
    // The words say the same as the figures.
    const std::string one = files.front();
    const Requested q = requests_of(testhost::read_file(one), 0, 0, GIF_OUT_RGB888);
    if (q.opened) {
        tooltest::Run t = gifdec({"info", "--memory", one}, dir);
        auto grouped = [](size_t n) {
            std::string d = std::to_string(n), out;
            for (size_t i = 0; i < d.size(); ++i) {
                if (i && (d.size() - i) % 3 == 0) out += ',';
                out += d[i];
            }
            return out;
        };
        const std::string want =
            "memory (full size, rgb888): " + grouped(q.stream + q.frame_peak + q.picture) +
            " bytes in all: " + grouped(q.stream) + " for the stream (blocks 0 and 1), " +
            grouped(q.frame_peak) + " for the largest frame's blocks, " + grouped(q.picture) +
            " for the picture";
        EXPECT_NE(t.out.find(want), std::string::npos) << want << "\n" << t.out;
    }
}

} // namespace
