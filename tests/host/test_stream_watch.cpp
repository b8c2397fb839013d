// The host layer's view of the stream: the loop extension from the library's stream facts;
// what the library does not publish (the version, each frame's graphic control as stored, its
// code size and place, comments); partial frames, where a stream stopped, the alpha plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "host_fixtures.h"
#include "stream_watch.h"

namespace {

using gifhost::ByteWriter;
using gifhost::GifStream;
using gifhost::StreamWatch;

std::vector<uint8_t> app_extension(const char *name, std::vector<uint8_t> first) {
    ByteWriter w;
    w.u8(0x21).u8(0xFF).u8(11).text(name).sub_blocks(first);
    return w.take();
}

// The session's loop facts are the library's: the last loop extension, as browsers take it.
// The watch, fed whole or a byte at a time, still finds every frame.
TEST(StreamWatch, LoopExtensionFromTheLibrary) {
    struct Case {
        const char *what;
        int loop; // the encoder's NETSCAPE2.0 extension, -1 for none
        std::vector<uint8_t> before_first, before_second;
        bool has_loop;
        uint16_t count;
    };
    ByteWriter comment;
    comment.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>(300, 'N'));
    const Case cases[] = {
        {"none", -1, {}, {}, false, 0},
        {"forever", 0, {}, {}, true, 0},
        {"twice more", 2, {}, {}, true, 2},
        {"largest", 65535, {}, {}, true, 65535},
        {"ANIMEXTS1.0", -1, app_extension("ANIMEXTS1.0", {1, 9, 1}), {}, true, 265},
        {"the last one counts", 4, {}, app_extension("NETSCAPE2.0", {1, 9, 0}), true, 9},
        {"after the first frame", -1, {}, app_extension("NETSCAPE2.0", {1, 9, 0}), true, 9},
        {"other names are no loop", -1, app_extension("XMP DataXMP", {1, 9, 0}), {}, false, 0},
        {"sub-block id 2 is no loop", -1, app_extension("NETSCAPE2.0", {2, 9, 0}), {}, false, 0},
        {"short sub-block", -1, app_extension("NETSCAPE2.0", {1, 9}), {}, false, 0},
        // Bytes that look like a loop extension inside a comment are skipped as data.
        {"inside a comment", -1,
         [] {
             ByteWriter w;
             std::vector<uint8_t> fake = app_extension("NETSCAPE2.0", {1, 3, 0});
             w.u8(0x21).u8(0xFE).sub_blocks(fake);
             return w.take();
         }(),
         comment.data(), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GifStream s = hosttest::small_stream(
            {hosttest::solid(0, 0, 8, 8, 1), hosttest::solid(0, 0, 2, 2, 2)});
        s.loop_count = c.loop;
        s.frames[0].raw_before = c.before_first;
        s.frames[1].raw_before = c.before_second;
        const std::vector<uint8_t> gif = gifhost::encode_gif(s);
        for (size_t chunk : {gif.size(), size_t(1), size_t(7)}) {
            StreamWatch w;
            for (size_t at = 0; at < gif.size(); at += chunk) {
                w.feed(gif.data() + at, std::min(chunk, gif.size() - at));
            }
            EXPECT_STREQ(w.version(), "89a");
            EXPECT_EQ(w.descriptors(), 2) << chunk;
        }
        gifhost::MemorySource src(gif);
        gifhost::Decoder dec;
        ASSERT_EQ(dec.open(src, gifhost::Options{}), 0);
        ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
        ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
        ASSERT_EQ(dec.next_frame(), GIFD_END_OF_STREAM);
        EXPECT_EQ(dec.stream().loop_extension, c.has_loop);
        EXPECT_EQ(dec.stream().loop_count, c.count);
    }
}

// Each frame's graphic control as stored (none, or its delay), its code size and place, and the
// comments between the blocks, whole or fed in pieces (pieces that cut the image data's
// sub-blocks anywhere, and ones holding several); the session hands them on per frame.
TEST(StreamWatch, FramesAndComments) {
    gifhost::GifFrame bare = hosttest::solid(0, 0, 2, 2, 2);
    bare.has_gce = false;
    gifhost::GifFrame timed = hosttest::solid(0, 0, 8, 8, 1);
    timed.delay = 7;
    gifhost::GifFrame wide = hosttest::solid(0, 0, 2, 2, 3);
    wide.min_code_size = 5;
    // Image data of many sub-blocks: indices that hardly repeat.
    std::vector<uint8_t> noise(60 * 60);
    uint32_t seed = 5;
    for (uint8_t &index : noise) {
        seed = seed * 1103515245u + 12345u;
        index = static_cast<uint8_t>(seed >> 16) & 3;
    }
    const gifhost::GifFrame noisy = gifhost::frame_at(0, 0, 60, 60, noise);
    ByteWriter c1, c2, c3;
    c1.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>{'h', 'i'});
    c2.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>(300, 'x'));
    c3.u8(0x21).u8(0xFE).sub_blocks(std::vector<uint8_t>{'y', 'o'});
    timed.raw_before = c1.data();
    wide.raw_before = c2.data();
    bare.raw_before = c3.data();
    GifStream s = hosttest::small_stream({timed, noisy, bare, wide});
    s.width = s.height = 60;
    const std::vector<uint8_t> gif = gifhost::encode_gif(s);
    ASSERT_GT(gif.size(), 800u); // the noisy frame's data is several sub-blocks
    for (size_t chunk : {gif.size(), size_t(1), size_t(5), size_t(254), size_t(256), size_t(600)}) {
        SCOPED_TRACE(chunk);
        StreamWatch w;
        for (size_t at = 0; at < gif.size(); at += chunk) {
            w.feed(gif.data() + at, std::min(chunk, gif.size() - at));
        }
        ASSERT_EQ(w.descriptors(), 4);
        EXPECT_TRUE(w.frame(0)->graphic_control);
        EXPECT_EQ(w.frame(0)->delay, 7);
        EXPECT_FALSE(w.frame(2)->graphic_control);
        EXPECT_EQ(w.frame(3)->min_code_size, 5);
        EXPECT_EQ(w.frame(4), nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(gif[w.frame(i)->offset], 0x2C);
        ASSERT_EQ(w.comments().size(), 3u);
        EXPECT_EQ(w.comments()[0].text, "hi");
        EXPECT_EQ(w.comments()[0].before_frame, 0);
        EXPECT_EQ(w.comments()[1].text, "yo");
        EXPECT_EQ(w.comments()[1].before_frame, 2);
        EXPECT_EQ(w.comments()[2].text, std::string(300, 'x'));
        EXPECT_EQ(w.comments()[2].before_frame, 3);
    }
    hosttest::Decoded d = hosttest::host_decode(gif, gifhost::Options{});
    ASSERT_EQ(d.info.size(), 4u);
    EXPECT_EQ(d.info[0].stored_delay, 7);
    EXPECT_EQ(d.info[0].browser_delay, 7);
    EXPECT_EQ(d.info[2].stored_delay, -1);
    EXPECT_FALSE(d.info[2].graphic_control);
    EXPECT_EQ(d.info[2].delay, 10); // what the library publishes for a frame without one
    EXPECT_EQ(d.info[2].browser_delay, 10);
}

// A stream that fails says where: the step, the frame and its descriptor's place.
TEST(StreamWatch, WhereTheStreamStopped) {
    GifStream s =
        hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1), hosttest::solid(0, 0, 2, 2, 2)});
    s.frames[1].raw_image_data = {12, 1, 0, 0}; // a code size the library refuses
    const std::vector<uint8_t> gif = gifhost::encode_gif(s);
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    ASSERT_EQ(dec.open(src, gifhost::Options{}), 0);
    EXPECT_EQ(dec.stop().step, gifhost::Step::kNone);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    ASSERT_EQ(dec.next_frame(), GIFD_ERR_CODE_SIZE);
    EXPECT_EQ(dec.stop().step, gifhost::Step::kImageData);
    EXPECT_EQ(dec.stop().status, GIFD_ERR_CODE_SIZE);
    EXPECT_EQ(dec.stop().frame, 1);
    ASSERT_GE(dec.stop().offset, 0);
    EXPECT_EQ(gif[static_cast<size_t>(dec.stop().offset)], 0x2C);
    EXPECT_EQ(gifhost::stop_text(dec.stop()), "frame 1's image data (image descriptor at byte " +
                                                  std::to_string(dec.stop().offset) + ")");
    const std::vector<uint8_t> cut(gif.begin(), gif.begin() + 8);
    gifhost::MemorySource src2(cut);
    EXPECT_EQ(dec.open(src2, gifhost::Options{}), GIFD_ERR_TRUNCATED);
    EXPECT_EQ(dec.stop().step, gifhost::Step::kOpen);
}

TEST(StreamWatch, LoopText) {
    gifhost::StreamInfo s;
    EXPECT_EQ(gifhost::loop_text(s), "no loop extension (plays once)");
    s.loop_extension = true;
    EXPECT_EQ(gifhost::loop_text(s), "forever");
    s.loop_count = 1;
    EXPECT_EQ(gifhost::loop_text(s), "1 more time");
    s.loop_count = 40;
    EXPECT_EQ(gifhost::loop_text(s), "40 more times");
}

// A stream that is no GIF, or stops making sense, leaves the watch quiet; it never reads past
// what it was given.
TEST(StreamWatch, GivesUpOnNonsense) {
    std::vector<uint8_t> junk(1000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
    StreamWatch w;
    w.feed(junk.data(), junk.size());
    EXPECT_EQ(w.descriptors(), 0);
    GifStream s = hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1)});
    s.frames[0].raw_before = {0x77}; // no block: the library's own rule applies from here
    s.loop_count = -1;
    std::vector<uint8_t> gif = gifhost::encode_gif(s);
    std::vector<uint8_t> tail = app_extension("NETSCAPE2.0", {1, 5, 0});
    gif.insert(gif.end() - 1, tail.begin(), tail.end());
    StreamWatch w2;
    w2.feed(gif.data(), gif.size());
    EXPECT_EQ(w2.descriptors(), 0);
}

// A frame the stream breaks off in comes back marked partial, with what decoded drawn.
TEST(HostPartialFrame, TruncatedAndBadCode) {
    GifStream s = hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1)});
    for (uint8_t &i : s.frames[0].indices = gifhost::noise_indices(8, 8, 2, 3)) i += 1;
    s.frames[0].subblock_size = 2;
    const std::vector<uint8_t> whole = gifhost::encode_gif(s);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 60);
    GifStream bad = hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1)});
    gifhost::CodeWriter codes;
    codes.put(4, 3);
    codes.put(1, 3);
    codes.put(7, 3);
    bad.frames[0].raw_image_data = gifhost::image_data(2, codes.finish());
    const std::vector<uint8_t> bad_gif = gifhost::encode_gif(bad);
    struct Case {
        const std::vector<uint8_t> *gif;
        int32_t status;
    };
    for (const Case &c : {Case{&cut, GIFD_ERR_TRUNCATED}, Case{&bad_gif, GIFD_ERR_LZW_CODE}}) {
        SCOPED_TRACE(c.status);
        gifhost::MemorySource src(*c.gif);
        gifhost::Decoder dec;
        ASSERT_EQ(dec.open(src, gifhost::Options{}), 0);
        gifhost::FrameInfo f;
        EXPECT_EQ(dec.next_frame(&f), c.status);
        EXPECT_TRUE(f.partial);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.number, 0);
        EXPECT_EQ(f.width, 8);
        EXPECT_EQ(dec.frames_decoded(), 0);
        EXPECT_NE(hosttest::pixel({dec.picture(), dec.picture() + dec.picture_bytes()}, 8, 0, 0),
                  hosttest::kBlack);
        // The stream is over: the next call fails and describes no frame.
        EXPECT_EQ(dec.next_frame(&f), gifhost::kErrNotOpen);
        EXPECT_FALSE(f.partial);
        EXPECT_EQ(f.number, -1);
    }
    // A failure before any image data is no partial frame.
    GifStream code_size = hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1)});
    code_size.frames[0].raw_image_data = {12, 1, 0, 0};
    const std::vector<uint8_t> gif = gifhost::encode_gif(code_size);
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    ASSERT_EQ(dec.open(src, gifhost::Options{}), 0);
    gifhost::FrameInfo f;
    EXPECT_EQ(dec.next_frame(&f), GIFD_ERR_CODE_SIZE);
    EXPECT_FALSE(f.partial);
    EXPECT_EQ(f.number, -1);
}

// The alpha plane: drawn pixels opaque, transparent ones keep what was under them; reduced,
// the visible rectangle counts as drawn; a partial frame's unreached pixels are not drawn.
TEST(HostAlpha, PlaneFollowsTheFrames) {
    gifhost::GifFrame holed = hosttest::solid(2, 2, 4, 4, 2, 1);
    holed.transparent = true;
    holed.transparent_index = 3;
    holed.indices[0] = 3;
    GifStream s = hosttest::small_stream({hosttest::solid(0, 0, 4, 4, 1, 1), holed});
    const std::vector<uint8_t> gif = gifhost::encode_gif(s);
    gifhost::Options o;
    o.keep_alpha = true;
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    ASSERT_EQ(dec.open(src, o), 0);
    ASSERT_NE(dec.alpha(), nullptr);
    EXPECT_EQ(dec.alpha()[0], 0);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    const uint8_t *a = dec.alpha();
    EXPECT_EQ(a[0], 255);         // frame 0
    EXPECT_EQ(a[2 * 8 + 2], 255); // frame 1's transparent corner over frame 0
    EXPECT_EQ(a[5 * 8 + 5], 255); // frame 1
    EXPECT_EQ(a[6 * 8 + 6], 0);   // never drawn
    EXPECT_EQ(a[1 * 8 + 6], 0);

    o.fit_width = o.fit_height = 4; // factor 2
    gifhost::MemorySource src2(gif);
    ASSERT_EQ(dec.open(src2, o), 0);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    EXPECT_EQ(dec.alpha()[1 * 4 + 1], 255);
    EXPECT_EQ(dec.alpha()[3 * 4 + 3], 0);

    // A code stream that ends before the frame is full (a 4 x 1 screen, one coded pixel, then
    // the end code): the pixels it never reached are not drawn, with and without the browser's
    // restore.
    const std::vector<uint8_t> short_code = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x01, 0x00, 0x81, 0x00, 0x00, 0xff,
        0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4c, 0x01, 0x00, 0x3b};
    for (bool browser : {false, true}) {
        SCOPED_TRACE(browser);
        gifhost::Options so;
        so.keep_alpha = true;
        so.browser_restore = browser;
        gifhost::MemorySource ssrc(short_code);
        ASSERT_EQ(dec.open(ssrc, so), 0);
        ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
        const uint8_t want[4] = {255, 0, 0, 0};
        EXPECT_EQ(std::vector<uint8_t>(dec.alpha(), dec.alpha() + 4),
                  std::vector<uint8_t>(want, want + 4));
    }

    // Interlaced and ended after three rows in stream order (display rows 0, 4 and 2): only
    // those rows are drawn.
    gifhost::GifFrame rows = hosttest::solid(0, 0, 8, 8, 1);
    rows.interlaced = true;
    rows.indices.resize(24);
    const std::vector<uint8_t> three_rows = gifhost::encode_gif(hosttest::small_stream({rows}));
    gifhost::MemorySource isrc(three_rows);
    gifhost::Options io;
    io.keep_alpha = true;
    ASSERT_EQ(dec.open(isrc, io), 0);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    for (int y = 0; y < 8; ++y) {
        const uint8_t want = (y == 0 || y == 2 || y == 4) ? 255 : 0;
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dec.alpha()[y * 8 + x], want) << x << "," << y;
    }

    // Transparent pixels of an interlaced frame at full size, whose rows the library keeps in
    // stream order in the index buffer: the plane is the sequential frame's.
    std::vector<std::vector<uint8_t>> planes;
    for (bool interlaced : {false, true}) {
        gifhost::GifFrame keyed = hosttest::solid(0, 0, 8, 8, 1);
        keyed.interlaced = interlaced;
        keyed.transparent = true;
        keyed.transparent_index = 3;
        for (int y = 1; y < 8; ++y) keyed.indices[static_cast<size_t>(y) * 8 + y] = 3;
        const std::vector<uint8_t> keyed_gif = gifhost::encode_gif(hosttest::small_stream({keyed}));
        gifhost::MemorySource ksrc(keyed_gif);
        ASSERT_EQ(dec.open(ksrc, io), 0);
        ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
        planes.emplace_back(dec.alpha(), dec.alpha() + 64);
    }
    EXPECT_EQ(planes[1], planes[0]);
    EXPECT_EQ(planes[0][1 * 8 + 1], 0);
    EXPECT_EQ(planes[0][1 * 8 + 2], 255);

    // Not asked for: no plane.
    gifhost::MemorySource src3(gif);
    ASSERT_EQ(dec.open(src3, gifhost::Options{}), 0);
    EXPECT_EQ(dec.alpha(), nullptr);
}

// The starting colour follows the library's restore of the first frame: its default colour
// when that frame is transparent, the background entry otherwise.
TEST(HostFill, LikeTheRestoreOfTheFirstFrame) {
    const gifhost::Rgb kDefault = {236, 233, 216}, kEntry = {0x12, 0x34, 0x56};
    struct Case {
        bool first_transparent, like_restore;
        gifhost::Rgb want;
    };
    for (const Case &c : {Case{true, true, kDefault}, Case{true, false, kEntry},
                          Case{false, true, kEntry}, Case{false, false, kEntry}}) {
        SCOPED_TRACE(std::to_string(c.first_transparent) + std::to_string(c.like_restore));
        gifhost::GifFrame first = hosttest::solid(0, 0, 2, 2, 1);
        first.transparent = c.first_transparent;
        first.transparent_index = 2;
        GifStream s = hosttest::small_stream({first, hosttest::solid(6, 6, 2, 2, 1)});
        s.global_table[3] = kEntry;
        s.background = 3;
        gifhost::Options o;
        o.fill_background = true;
        o.fill_like_restore = c.like_restore;
        hosttest::Decoded d = hosttest::host_decode(gifhost::encode_gif(s), o);
        ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
        EXPECT_EQ(hosttest::pixel(d.picture, 8, 4, 4), c.want);
        EXPECT_EQ(hosttest::pixel(d.picture, 8, 0, 0), hosttest::kRed);
    }
}

} // namespace
