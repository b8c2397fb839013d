// The session's initial fill of the picture: skipped where an opaque first frame covering the
// picture hides it at full size, yet the picture after the first frame is byte for byte what a fill
// before that frame gives, whatever the frame (cut anywhere, interlaced, reduced, transparent, not
// covering, failing), in every output format, on hand-made streams and every corpus file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "test_session.h"

namespace {

using gifhost::Decoder;
using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::MemorySource;
using gifhost::Options;

constexpr uint8_t kFillByte = 0x5A;

// What a host sees after the first frame: the status of the call that drew it (or failed) and
// the picture then, and after the last frame.
struct Seen {
    int32_t open = 0;
    int32_t status = 0;
    std::vector<uint8_t> first;
    std::vector<uint8_t> last;
    bool transparent = false; // the library's flag for the first frame (the oracle only)
    size_t filled = 0;        // the session's filled_bytes() (the session only)
};

// The oracle, on the bare protocol: the picture filled before the first frame as the session
// always did before it learned to skip (every byte o.fill; with o.fill_background the
// library's restore over a pretend frame covering the screen, with `transparent`), then the
// frames.
Seen always_filled(const std::vector<uint8_t> &gif, const Options &o, bool transparent,
                   bool all_frames) {
    Seen r;
    testhost::Session s(gif);
    const bool fit = o.fit_width || o.fit_height;
    r.open = s.open(fit ? 1 : 0, o.fit_width, o.fit_height);
    if (r.open != GIFD_OK) return r;
    s.ctx.output_format = o.output_format;
    r.last.assign(static_cast<size_t>(s.ctx.scaled_width) * s.ctx.scaled_height *
                      testhost::bytes_per_pixel(o.output_format),
                  o.fill);
    if (o.fill_background) {
        GIF_decoder_context whole = s.ctx;
        whole.frame_left = whole.frame_top = 0;
        whole.frame_width = whole.screen_width;
        whole.frame_height = whole.screen_height;
        whole.transparent_flag = transparent ? 1 : 0;
        GIF_dispose_background(&whole, r.last.data());
    }
    for (int n = 0;; ++n) {
        r.status = s.next_frame();
        if (r.status == GIFD_OK) r.status = GIF_decode(&s.ctx, r.last.data());
        if (n == 0) {
            r.first = r.last;
            r.transparent = s.ctx.frame_number == 0 && s.ctx.transparent_flag != 0;
        }
        if (r.status != GIFD_FRAME_DONE || !all_frames) break;
    }
    return r;
}

Seen session(const std::vector<uint8_t> &gif, const Options &o, bool all_frames) {
    Seen r;
    MemorySource src(gif);
    Decoder dec;
    r.open = dec.open(src, o);
    if (r.open != 0) return r;
    for (int n = 0;; ++n) {
        r.status = dec.next_frame();
        if (n == 0) {
            r.first.assign(dec.picture(), dec.picture() + dec.picture_bytes());
            r.filled = dec.filled_bytes();
        }
        if (r.status != GIFD_FRAME_DONE || !all_frames) break;
    }
    r.last.assign(dec.picture(), dec.picture() + dec.picture_bytes());
    return r;
}

// The session against the oracle; returns the session's filled bytes (SIZE_MAX when the
// session refused the stream or a frame over its limits, which the oracle has no rule for).
size_t expect_like_always_filled(const std::vector<uint8_t> &gif, const Options &o,
                                 bool all_frames) {
    const Seen got = session(gif, o, all_frames);
    if (got.open >= gifhost::kErrOpen || got.status >= gifhost::kErrOpen) return SIZE_MAX;
    Seen want = always_filled(gif, o, false, all_frames);
    if (o.fill_background && o.fill_like_restore && want.transparent) {
        want = always_filled(gif, o, true, all_frames);
    }
    EXPECT_EQ(got.open, want.open);
    if (got.open != 0) return SIZE_MAX;
    EXPECT_EQ(got.status, want.status);
    EXPECT_TRUE(got.first == want.first) << "picture after the first frame";
    if (all_frames) {
        EXPECT_TRUE(got.last == want.last) << "picture after the last frame";
    }
    return got.filled;
}

// Fills, in every format, at full size and reduced by 2 and 3 (screens of 23 x 17).
struct Config {
    Options options;
    std::string name;
};
std::vector<Config> configs(bool every_fill) {
    struct Fit {
        uint16_t w, h;
        const char *name;
    };
    const Fit fits[] = {{0, 0, "full"}, {12, 9, "half"}, {8, 6, "third"}};
    struct Fill {
        bool background, like_restore;
        const char *name;
    };
    const Fill fills[] = {
        {true, false, "background"}, {false, false, "byte"}, {true, true, "like restore"}};
    std::vector<Config> out;
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_ARGB8888; ++format) {
        for (const Fit &fit : fits) {
            for (const Fill &fill : fills) {
                Config c;
                c.options.output_format = format;
                c.options.fit_width = fit.w;
                c.options.fit_height = fit.h;
                c.options.fill = kFillByte;
                c.options.fill_background = fill.background;
                c.options.fill_like_restore = fill.like_restore;
                c.name = "format " + std::to_string(format) + ", " + fit.name + ", " + fill.name;
                out.push_back(c);
                if (!every_fill) break;
            }
        }
    }
    return out;
}

// An index pattern with every colour of a 4-entry table and no long runs.
std::vector<uint8_t> pattern(uint16_t width, uint16_t height) {
    std::vector<uint8_t> v(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 5) % 4);
    return v;
}

GifFrame frame(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = pattern(width, height);
    f.subblock_size = 16; // many sub-blocks, so that cuts land between and inside them
    return f;
}

std::vector<uint8_t> stream(std::vector<GifFrame> frames) {
    GifStream s;
    s.width = 23;
    s.height = 17;
    s.global_table = {{10, 20, 30}, {200, 0, 0}, {0, 0, 250}, {0, 180, 0}};
    s.background = 2;
    s.frames = std::move(frames);
    return gifhost::encode_gif(s);
}

// Where the first frame's image data begins (its code size byte): after the header, the
// screen, the global table and the 10 descriptor bytes, for the streams made here.
size_t image_data_start(const std::vector<uint8_t> &gif) {
    const size_t global = (gif[10] & 0x80) ? size_t(3) << ((gif[10] & 7) + 1) : 0;
    size_t at = 13 + global;
    while (gif[at] == 0x21) { // extensions before the descriptor
        at += 2;
        while (gif[at] != 0) at += gif[at] + 1;
        ++at;
    }
    return at + 10;
}

enum Expect { kSkips, kFills };
// How much of the first frame the library draws: all of it, part, or nothing.
enum Drawn { kAll, kPart, kNothing };
struct Case {
    const char *name;
    std::vector<GifFrame> frames;
    Expect full; // whether the first frame hides the fill at full size (reduced it never does)
    Drawn drawn = kAll;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"opaque, covering", {frame(0, 0, 23, 17)}, kSkips});
    GifFrame interlaced = frame(0, 0, 23, 17);
    interlaced.interlaced = true;
    out.push_back({"interlaced, covering", {interlaced}, kSkips});
    out.push_back({"larger than the screen", {frame(0, 0, 30, 20)}, kSkips});
    // Its rectangle maps onto the whole picture at factors 2 and 3, not at full size (reduced,
    // the fill is made all the same: a square the code stream reaches in part blends with it).
    out.push_back({"covers the reduced picture only", {frame(1, 1, 22, 16)}, kFills});
    out.push_back({"not covering", {frame(2, 3, 15, 9)}, kFills});
    GifFrame keyed = frame(0, 0, 23, 17);
    keyed.has_gce = true;
    keyed.transparent = true;
    keyed.transparent_index = 1;
    out.push_back({"transparent", {keyed}, kFills});
    // A graphic control extension without transparency.
    GifFrame opaque_gce = frame(0, 0, 23, 17);
    opaque_gce.has_gce = true;
    opaque_gce.transparent_index = 1;
    out.push_back({"graphic control, opaque", {opaque_gce, frame(3, 3, 5, 5)}, kSkips});
    // The code stream ends (end code) before the frame is full: sequential and interlaced.
    GifFrame short_data = frame(0, 0, 23, 17);
    short_data.indices.resize(23 * 6 + 9);
    out.push_back({"code stream ends early", {short_data}, kSkips, kPart});
    GifFrame short_interlaced = short_data;
    short_interlaced.interlaced = true;
    out.push_back({"interlaced, code stream ends early", {short_interlaced}, kSkips, kPart});
    // An invalid code after two pixels: clear (4), 1, then 7 where 6 is the next free code.
    GifFrame bad_code = frame(0, 0, 23, 17);
    gifhost::CodeWriter codes;
    for (unsigned code : {4u, 1u, 1u, 7u}) codes.put(code, 3);
    bad_code.raw_image_data = gifhost::image_data(2, codes.finish());
    out.push_back({"invalid code", {bad_code}, kSkips, kPart});
    // Nothing drawn: a code size the library refuses.
    GifFrame bad_size = frame(0, 0, 23, 17);
    bad_size.min_code_size = 12;
    out.push_back({"invalid code size", {bad_size}, kSkips, kNothing});
    out.push_back({"no frame", {}, kFills, kNothing});
    return out;
}

bool reduced(const Options &o) { return o.fit_width != 0; }

// Whole streams: the pictures after the first and the last frame, and what was filled.
TEST(HostFill, PictureAsIfFilledFirst) {
    for (const Case &c : cases()) {
        const std::vector<uint8_t> gif = stream(c.frames);
        for (const Config &config : configs(true)) {
            SCOPED_TRACE(std::string(c.name) + ", " + config.name);
            const Options &o = config.options;
            const size_t filled = expect_like_always_filled(gif, o, true);
            // Reduced, a square the code stream reaches in part blends with the fill.
            const Expect expect = reduced(o) ? kFills : c.full;
            MemorySource src(gif);
            Decoder dec;
            ASSERT_EQ(dec.open(src, o), 0);
            const size_t picture = dec.picture_bytes();
            if (expect == kFills || c.drawn == kNothing) {
                EXPECT_EQ(filled, picture);
            } else if (c.drawn == kAll) {
                EXPECT_EQ(filled, 0u); // nothing is left to fill
            } else {
                EXPECT_GT(filled, 0u); // what the code stream did not reach
                EXPECT_LT(filled, picture);
            }
        }
    }
}

// Every cut of the first frame's image data, up to the whole stream: the pixels the code
// stream did not reach are filled, and only those.
TEST(HostFill, FirstFrameCutAnywhere) {
    for (const Case &c : cases()) {
        if (c.full == kFills) continue;
        const std::vector<uint8_t> gif = stream(c.frames);
        const std::vector<Config> all = configs(false);
        for (size_t cut = image_data_start(gif); cut <= gif.size(); ++cut) {
            const std::vector<uint8_t> part(gif.begin(), gif.begin() + cut);
            for (const Config &config : all) {
                SCOPED_TRACE(std::string(c.name) + ", " + config.name + ", cut at " +
                             std::to_string(cut));
                expect_like_always_filled(part, config.options, false);
            }
        }
    }
}

// The picture asked for before the first frame holds the fill; the alpha plane and a
// browser's restore keep their rules (the browser's view fills before the first frame).
TEST(HostFill, LookBeforeTheFirstFrameAndTheViews) {
    const std::vector<uint8_t> gif = stream({frame(0, 0, 23, 17)});
    Options o;
    o.fill = kFillByte;
    MemorySource src(gif);
    Decoder dec;
    ASSERT_EQ(dec.open(src, o), 0);
    const std::vector<uint8_t> before(dec.picture(), dec.picture() + dec.picture_bytes());
    EXPECT_EQ(before, std::vector<uint8_t>(dec.picture_bytes(), kFillByte));
    EXPECT_EQ(dec.filled_bytes(), dec.picture_bytes());
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    EXPECT_EQ(dec.filled_bytes(), dec.picture_bytes()); // made once, not again

    Options views = o;
    views.keep_alpha = true;
    views.fill_background = true;
    EXPECT_EQ(expect_like_always_filled(gif, views, true), 0u);
    views.browser_restore = true;
    MemorySource again(gif);
    ASSERT_EQ(dec.open(again, views), 0);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    EXPECT_EQ(dec.filled_bytes(), dec.picture_bytes());
}

// The byte halfway through the first frame's image data, found from its descriptor's offset
// by walking the sub-blocks; 0 when the stream ends before.
size_t middle_of_first_frame(const std::vector<uint8_t> &gif, int64_t descriptor) {
    if (descriptor < 0) return 0;
    size_t at = static_cast<size_t>(descriptor) + 10;
    if (at > gif.size()) return 0;
    const uint8_t packed = gif[at - 1];
    at += (packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : 0;
    const size_t start = at + 1; // after the code size byte
    at = start;
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1;
    const size_t end = at < gif.size() ? at : gif.size();
    return end > start ? start + (end - start) / 2 : 0;
}

// Every file of the corpus, whole and cut in the middle of its first frame's image data: the
// picture after the first frame in every format, at full size and reduced by 2.
TEST(HostFill, CorpusFilesAsIfFilledFirst) {
    const std::vector<std::string> files = testhost::corpus_files();
    if (files.empty()) GTEST_SKIP() << testhost::corpus_missing();
    int skipped = 0, files_compared = 0;
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> gif = testhost::read_file(path);
        if (gif.size() < 10) continue;
        // A fit to half the screen (rounded up, so the factor is 2 for odd sizes too).
        const uint16_t half_w = static_cast<uint16_t>(((gif[6] | gif[7] << 8) + 1) / 2);
        const uint16_t half_h = static_cast<uint16_t>(((gif[8] | gif[9] << 8) + 1) / 2);
        MemorySource src(gif);
        Decoder dec;
        gifhost::FrameInfo first;
        int64_t descriptor = -1;
        if (dec.open(src, Options{}) == 0) {
            dec.next_frame(&first);
            descriptor = first.offset >= 0 ? first.offset : dec.stop().offset;
            if (dec.filled_bytes() == 0) ++skipped;
        }
        std::vector<std::vector<uint8_t>> versions = {gif};
        const size_t middle = middle_of_first_frame(gif, descriptor);
        if (middle > 0) versions.emplace_back(gif.begin(), gif.begin() + middle);
        for (const std::vector<uint8_t> &version : versions) {
            for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_ARGB8888; ++format) {
                for (bool half : {false, true}) {
                    Options o;
                    o.output_format = format;
                    o.fill = kFillByte;
                    o.fill_background = format != GIF_OUT_RGB565; // one format by the byte
                    o.fill_like_restore = format == GIF_OUT_BGR888;
                    if (half) {
                        o.fit_width = half_w ? half_w : 1;
                        o.fit_height = half_h ? half_h : 1;
                    }
                    SCOPED_TRACE("format " + std::to_string(format) + (half ? ", half" : "") +
                                 (version.size() < gif.size() ? ", cut" : ""));
                    expect_like_always_filled(version, o, false);
                }
            }
        }
        ++files_compared;
    }
    EXPECT_GT(files_compared, 400);
    EXPECT_GT(skipped, 100); // most stills and many animations hide the fill
}

} // namespace
