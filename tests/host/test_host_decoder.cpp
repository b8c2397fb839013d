// The host layer's decoding session: published attributes, pictures equal to the bare protocol,
// browser restore of disposal method 3, limits refused before allocating, the missing trailer,
// alignment and reuse of the blocks.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "gif_host.h"
#include "gif_source.h"
#include "host_fixtures.h"
#include "sample_animation.h"
#include "status_text.h"

namespace {

using gifhost::Decoder;
using gifhost::FrameInfo;
using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::MemorySource;
using gifhost::Options;
using gifhost::Rgb;
using hosttest::kBlack;
using hosttest::kBlue;
using hosttest::kGreen;
using hosttest::kRed;

// What open alone publishes, and what arrives later: the header's attributes are checked straight
// after open, the loop attributes only after the first frame, because in a GIF the loop extension
// comes after the header and the global table.
TEST(HostDecoder, SampleStreamAttributes) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    MemorySource src(gif);
    Decoder dec;
    ASSERT_EQ(dec.open(src, Options{}), 0);
    const gifhost::StreamInfo &s = dec.stream();
    EXPECT_STREQ(s.version, "89a");
    EXPECT_EQ(s.screen_width, 96);
    EXPECT_EQ(s.screen_height, 64);
    EXPECT_TRUE(s.global_table);
    EXPECT_EQ(s.global_entries, 16);
    EXPECT_EQ(s.background_index, 0);
    EXPECT_EQ(s.scale_factor, 1);
    EXPECT_EQ(dec.width(), 96);
    EXPECT_EQ(dec.height(), 64);
    ASSERT_EQ(dec.next_frame(), GIFD_FRAME_DONE);
    // A count of 0 reads as "forever" here because loop_extension is also true, so the two fields
    // have to be read together.
    EXPECT_EQ(dec.stream().loop_count, 0);
    EXPECT_TRUE(dec.stream().loop_extension);
    EXPECT_EQ(gifhost::loop_text(dec.stream()), "forever");
}

// Every published attribute of every frame, against what the encoder was told to write.
TEST(HostDecoder, SampleFrameAttributes) {
    // The stream is kept as a structure and encoded separately, so the expected values below are
    // the very ones the encoder received.
    GifStream stream = gifhost::sample_animation();
    hosttest::Decoded d = hosttest::host_decode(gifhost::encode_gif(stream), Options{});
    ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
    // Fatal on a mismatch, since the loop uses d.info's index to read stream.frames.
    ASSERT_EQ(d.info.size(), stream.frames.size());
    for (size_t i = 0; i < d.info.size(); ++i) {
        const GifFrame &want = stream.frames[i];
        const FrameInfo &got = d.info[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(got.number, static_cast<int32_t>(i));
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        // Without a fit the factor is 1, so the rectangle in the picture equals the one in the
        // stream.
        EXPECT_EQ(got.picture_left, want.left);
        EXPECT_EQ(got.picture_width, want.width);
        EXPECT_EQ(got.delay, want.delay);
        // Delays of 0 and 1 become 10 for the browser, while 2 and above are kept as they are;
        // got.delay still reports the raw value.
        EXPECT_EQ(got.browser_delay, want.delay <= 1 ? 10 : want.delay);
        EXPECT_EQ(got.disposal, want.disposal);
        EXPECT_EQ(got.transparent, want.transparent);
        // -1 stands for no transparent index, since 0 is a valid one.
        EXPECT_EQ(got.transparent_index, want.transparent ? want.transparent_index : -1);
        EXPECT_EQ(got.interlaced, want.interlaced);
        EXPECT_EQ(got.local_table, !want.local_table.empty());
        // Every local table in the sample has to keep 16 entries for this literal to hold.
        EXPECT_EQ(got.local_entries, want.local_table.empty() ? 0 : 16);
    }
}

// Where the session says a frame lies in the picture, under reduction and clipping, against
// rectangles worked out by hand: factor f = the larger of ceil(screen / fit) on each axis (1
// without a fit), picture = screen / f, rectangle = frame / f (truncating) cut at the picture's
// right and bottom edges, nothing for an offset of 32768 or more. The frame is drawn exactly
// there and nowhere else.
TEST(HostDecoder, PictureRectangleUnderReductionAndClipping) {
    // The rows below fill this by position: screen, fit and frame go in, then the factor, the
    // picture size and the rectangle expected. A reordered field would silently shift the values.
    struct Case {
        const char *name;
        uint16_t screen_w, screen_h, fit_w, fit_h;
        uint16_t left, top, width, height;
        int32_t factor, picture_w, picture_h;
        int32_t rect_left, rect_top, rect_w, rect_h;
    };
    // "quarter by the width" traced: ceil(100 / 33) = 4 beats ceil(80 / 80) = 1, so the picture is
    // 25 x 20. The frame's corner is 90 / 4 = 22 and 70 / 4 = 17; its size 30 / 4 = 7 by 40 / 4 =
    // 10 is cut to 25 - 22 = 3 by 20 - 17 = 3. An empty result is expected as four zeros, the
    // offset included.
    const Case cases[] = {
        {"full size", 100, 80, 0, 0, 10, 20, 30, 40, 1, 100, 80, 10, 20, 30, 40},
        {"full size, clipped", 100, 80, 0, 0, 90, 70, 30, 40, 1, 100, 80, 90, 70, 10, 10},
        {"full size, past the right edge", 100, 80, 0, 0, 100, 0, 10, 10, 1, 100, 80, 0, 0, 0, 0},
        {"offset 32768 or more", 100, 80, 0, 0, 40000, 0, 10, 10, 1, 100, 80, 0, 0, 0, 0},
        {"never enlarged", 50, 40, 200, 200, 5, 5, 10, 10, 1, 50, 40, 5, 5, 10, 10},
        {"half", 100, 80, 50, 40, 10, 20, 30, 40, 2, 50, 40, 5, 10, 15, 20},
        {"half, truncating", 100, 80, 50, 40, 11, 21, 31, 41, 2, 50, 40, 5, 10, 15, 20},
        {"quarter by the width", 100, 80, 33, 80, 90, 70, 30, 40, 4, 25, 20, 22, 17, 3, 3},
        {"quarter, smaller than a square", 100, 80, 30, 30, 0, 0, 3, 3, 4, 25, 20, 0, 0, 0, 0},
        {"third, clipped on both axes", 90, 60, 30, 30, 80, 50, 20, 20, 3, 30, 20, 26, 16, 4, 4},
        {"third by the height", 60, 90, 30, 30, 3, 6, 9, 12, 3, 20, 30, 1, 2, 3, 4},
    };
    // A grey that a red frame pixel cannot equal, so a pixel left undrawn and a pixel drawn by
    // mistake both show up.
    constexpr uint8_t kFill = 0x5A;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GifStream stream;
        stream.width = c.screen_w;
        stream.height = c.screen_h;
        stream.global_table = {kBlack, kRed};
        stream.frames = {hosttest::solid(c.left, c.top, c.width, c.height, 1)};
        Options o;
        o.fit_width = c.fit_w;
        o.fit_height = c.fit_h;
        o.fill = kFill;
        const std::vector<uint8_t> gif = gifhost::encode_gif(stream);
        MemorySource src(gif);
        Decoder dec;
        ASSERT_EQ(dec.open(src, o), 0);
        EXPECT_EQ(dec.stream().scale_factor, c.factor);
        // Both sizes are fatal checks because the copy of the picture below trusts them for its
        // length.
        ASSERT_EQ(dec.width(), c.picture_w);
        ASSERT_EQ(dec.height(), c.picture_h);
        FrameInfo f;
        ASSERT_EQ(dec.next_frame(&f), GIFD_FRAME_DONE);
        EXPECT_EQ(f.picture_left, c.rect_left);
        EXPECT_EQ(f.picture_top, c.rect_top);
        EXPECT_EQ(f.picture_width, c.rect_w);
        EXPECT_EQ(f.picture_height, c.rect_h);
        // Three bytes per pixel and no padding between rows: the options leave the output format
        // at its default, RGB888, which is also what hosttest::pixel reads.
        const std::vector<uint8_t> rgb(dec.picture(),
                                       dec.picture() + 3 * c.picture_w * c.picture_h);
        // Counted rather than checked pixel by pixel, so one misplaced rectangle gives one failure
        // instead of thousands.
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.picture_h; ++y) {
            for (int32_t x = 0; x < c.picture_w; ++x) {
                // Right and bottom edges are exclusive. With an empty rectangle this is false
                // everywhere, so the whole picture must still hold the fill.
                const bool inside = x >= c.rect_left && x < c.rect_left + c.rect_w &&
                                    y >= c.rect_top && y < c.rect_top + c.rect_h;
                const gifhost::Rgb p = hosttest::pixel(rgb, c.picture_w, x, y);
                const gifhost::Rgb want = inside ? kRed : gifhost::Rgb{kFill, kFill, kFill};
                if (p.r != want.r || p.g != want.g || p.b != want.b) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The session's picture equals the bare protocol's in every format, at full size and reduced,
// whatever the buffer sizes the source hands out.
TEST(HostDecoder, PictureEqualsBareProtocol) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    struct Fit {
        uint16_t w, h;
        int32_t width, height;
    };
    // The 30 x 30 fit gives factor 4, from ceil(96 / 30) = 4 against ceil(64 / 30) = 3, hence 24 x
    // 16 and not a picture 30 pixels wide.
    const Fit fits[] = {{0, 0, 96, 64}, {48, 32, 48, 32}, {30, 30, 24, 16}};
    // 0 is host_decode's default. With 1, every field longer than a byte is split between buffers;
    // with 7, the splits fall at shifting places within the blocks.
    const size_t chunks[] = {0, 1, 7};
    // Counting from one constant to the other relies on the output formats having consecutive
    // values.
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_BGR666; ++format) {
        for (const Fit &fit : fits) {
            // Decoded once per format and fit, outside the chunk loop, because the reference does
            // not depend on how the source cuts its data.
            hosttest::Reference ref = hosttest::reference_decode(gif, format, fit.w, fit.h);
            ASSERT_EQ(ref.status, GIFD_END_OF_STREAM);
            for (size_t chunk : chunks) {
                SCOPED_TRACE("format " + std::to_string(format) + " fit " + std::to_string(fit.w) +
                             " chunk " + std::to_string(chunk));
                // The fill stays at its default. The reference starts from zero bytes, so a pixel
                // that no frame draws is equal only if the default start is the same.
                Options o;
                o.output_format = format;
                o.fit_width = fit.w;
                o.fit_height = fit.h;
                hosttest::Decoded d = hosttest::host_decode(gif, o, chunk);
                EXPECT_EQ(d.status, GIFD_END_OF_STREAM);
                EXPECT_EQ(d.frames, 6);
                EXPECT_EQ(ref.width, fit.width);
                EXPECT_EQ(ref.height, fit.height);
                EXPECT_EQ(d.picture, ref.picture);
            }
        }
    }
}

// Frame 1 (disposal 3) covers part of a red screen with blue; frame 2 draws elsewhere. A browser
// shows red again where frame 1 was; the library alone leaves the blue.
TEST(HostDecoder, BrowserRestoresDisposalThreeAtFullAndReducedSize) {
    // The third frame is what makes the restore visible: a frame's disposal takes effect when the
    // next one is drawn, so without it frame 1's blue would still be the right answer.
    std::vector<uint8_t> gif = gifhost::encode_gif(
        hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1), hosttest::solid(2, 2, 4, 4, 2, 3),
                                hosttest::solid(7, 7, 1, 1, 3)}));
    struct Case {
        uint16_t fit;
        bool browser;
        int32_t x, y; // a picture pixel inside frame 1's rectangle
        Rgb want;
    };
    // With a fit of 4 the factor is 2 and frame 1's rectangle shrinks from (2, 2) 4 x 4 to (1, 1)
    // 2 x 2, so (1, 1) and (2, 2) are its corners. The pixel (7, 7) is the last frame's own, which
    // the restore must leave alone. It has no reduced counterpart, as 1 / 2 truncates to an empty
    // frame.
    const Case cases[] = {
        {0, false, 3, 3, kBlue}, {0, true, 3, 3, kRed}, {0, true, 7, 7, kGreen},
        {4, false, 1, 1, kBlue}, {4, true, 1, 1, kRed}, {4, true, 2, 2, kRed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("fit " + std::to_string(c.fit) + (c.browser ? " browser" : " library"));
        Options o;
        o.fit_width = o.fit_height = c.fit;
        o.browser_restore = c.browser;
        hosttest::Decoded d = hosttest::host_decode(gif, o);
        ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
        const int32_t width = c.fit ? 4 : 8;
        EXPECT_EQ(hosttest::pixel(d.picture, width, c.x, c.y), c.want);
    }
}

// A method-3 frame after a method-2 frame must come back as the picture looked after the
// background restore, not as it looked before it.
TEST(HostDecoder, BrowserRestoreAfterBackgroundRestore) {
    // Frame 1 is green on 0 to 3, frame 2 blue on 2 to 5, and they overlap on 2 to 3. A copy saved
    // before frame 1 was cleared would bring green back at (3, 3).
    std::vector<uint8_t> gif = gifhost::encode_gif(hosttest::small_stream(
        {hosttest::solid(0, 0, 8, 8, 1), hosttest::solid(0, 0, 4, 4, 3, 2),
         hosttest::solid(2, 2, 4, 4, 2, 3), hosttest::solid(7, 7, 1, 1, 3)}));
    Options o;
    o.browser_restore = true;
    hosttest::Decoded d = hosttest::host_decode(gif, o);
    ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
    EXPECT_EQ(hosttest::pixel(d.picture, 8, 0, 0), kBlack); // frame 1 cleared to background
    EXPECT_EQ(hosttest::pixel(d.picture, 8, 3, 3), kBlack); // under frame 2, already cleared
    EXPECT_EQ(hosttest::pixel(d.picture, 8, 5, 5), kRed);   // under frame 2, the red screen
}

// A huge picture or frame is refused with its own status, and nothing of that size is held.
TEST(HostDecoder, LimitsRefuseBeforeAllocating) {
    // The screen is only 8 x 8, so the picture is tiny and only the frame's size can cause the
    // refusal.
    GifStream big_frame = hosttest::small_stream({});
    GifFrame f;
    f.width = f.height = 30000; // 900 million pixels claimed, a few bytes of image data
    f.raw_image_data = {2, 2, 0x4C, 0x01, 0};
    big_frame.frames.push_back(f);
    const std::vector<uint8_t> sample = gifhost::sample_animation_bytes();
    // 18432 bytes, at the three bytes per pixel of the default RGB888.
    const size_t sample_picture = 96 * 64 * 3;
    struct Case {
        const char *name;
        std::vector<uint8_t> gif;
        gifhost::Limits limits;
        int32_t want;
    };
    // Limits takes the frame limit first, then the picture limit. The frame limit counts one byte
    // per pixel, so 96 * 64 - 1 = 6143 refuses a full-screen frame of 6144; the picture limit
    // counts output bytes. A size equal to the limit is accepted.
    const Case cases[] = {
        {"default frame limit", gifhost::encode_gif(big_frame), {}, gifhost::kErrFrameLimit},
        {"picture one byte over",
         sample,
         {gifhost::Limits::kDefault, sample_picture - 1},
         gifhost::kErrPictureLimit},
        {"picture exactly at the limit",
         sample,
         {gifhost::Limits::kDefault, sample_picture},
         GIFD_END_OF_STREAM},
        {"frame one byte over",
         sample,
         {96 * 64 - 1, gifhost::Limits::kDefault},
         gifhost::kErrFrameLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.limits = c.limits;
        MemorySource src(c.gif);
        Decoder dec;
        // decode_all both opens and decodes, so a refusal at either stage comes back in this one
        // status.
        int32_t status = gifhost::decode_all(dec, src, o, nullptr);
        EXPECT_EQ(status, c.want) << gifhost::status_text(status);
        // Holds for the accepted row too: 1 MiB leaves ample room for the 18432-byte picture, but
        // not for a frame claiming 900 million pixels.
        EXPECT_LT(dec.memory().bytes_held, 1u << 20);
    }
}

// A stream that stops between frames can be accepted as complete; one that stops inside a frame
// cannot, whatever the option says.
TEST(HostDecoder, MissingTrailer) {
    GifStream s = gifhost::sample_animation();
    s.trailer = false;
    const std::vector<uint8_t> no_trailer = gifhost::encode_gif(s);
    // Cut inside the last frame's image data: that frame is not complete.
    std::vector<uint8_t> cut = no_trailer;
    cut.resize(cut.size() - 10);
    struct Case {
        const char *name;
        // A reference: no_trailer and cut have to outlive the table.
        const std::vector<uint8_t> &gif;
        bool accept;
        int32_t want;
        int frames;
        bool missing;
    };
    // trailer_missing reports an absence that was accepted, so it stays false in the refused row
    // even though all 6 frames were decoded before the error.
    const Case cases[] = {
        {"accepted", no_trailer, true, GIFD_END_OF_STREAM, 6, true},
        {"refused", no_trailer, false, GIFD_ERR_TRUNCATED, 6, false},
        {"last frame cut", cut, true, GIFD_ERR_TRUNCATED, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.accept_missing_trailer = c.accept;
        MemorySource src(c.gif);
        Decoder dec;
        EXPECT_EQ(gifhost::decode_all(dec, src, o, nullptr), c.want);
        EXPECT_EQ(dec.frames_decoded(), c.frames);
        EXPECT_EQ(dec.trailer_missing(), c.missing);
    }
}

// Every block handed to the library suits any record (16 bytes or the platform's strictest).
TEST(HostDecoder, BlocksAreAligned) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    MemorySource src(gif);
    Decoder dec;
    // Counts the entries looked at, so that the test cannot pass with an empty block table or a
    // callback that never ran.
    int checked = 0;
    // Runs after each decoded frame, and returning true lets the decoding go on. Its checks are
    // EXPECT_ because a fatal ASSERT_ returns void and would not compile in a lambda returning
    // bool.
    auto aligned = [&](const Decoder &d) {
        const GIF_decoder_context &ctx = d.context();
        for (int i = 0; i < ctx.mem_count; ++i, ++checked) {
            uintptr_t a = reinterpret_cast<uintptr_t>(ctx.mem_blocks[i].base);
            EXPECT_NE(a, 0u) << "entry " << i;
            EXPECT_EQ(a % 16, 0u) << "entry " << i;
            EXPECT_EQ(a % alignof(max_align_t), 0u) << "entry " << i;
        }
        return true;
    };
    ASSERT_EQ(gifhost::decode_all(dec, src, Options{},
                                  [&](const Decoder &d, const FrameInfo &) { return aligned(d); }),
              GIFD_END_OF_STREAM);
    EXPECT_EQ(checked, 6 * 8 + 1); // 8 entries per frame (with the global table), one local table
}

// A second stream of the same sizes (or smaller) needs no new allocation.
TEST(HostDecoder, ReusesBlocksAcrossStreams) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    std::vector<uint8_t> small = gifhost::encode_gif(
        hosttest::small_stream({hosttest::solid(0, 0, 8, 8, 1), hosttest::solid(1, 1, 2, 2, 2)}));
    // Browser restore is on so that whatever memory it needs is part of the totals compared.
    Options o;
    o.browser_restore = true;
    Decoder dec;
    MemorySource src(gif);
    ASSERT_EQ(gifhost::decode_all(dec, src, o, nullptr), GIFD_END_OF_STREAM);
    const gifhost::MemoryStats first = dec.memory();
    // The small stream sits between two large ones on purpose: if it made the decoder release or
    // shrink its blocks, bytes_held would change, or the last pass would have to allocate again.
    for (const std::vector<uint8_t> *next : {&gif, &small, &gif}) {
        MemorySource again(*next);
        ASSERT_EQ(gifhost::decode_all(dec, again, o, nullptr), GIFD_END_OF_STREAM);
        EXPECT_EQ(dec.memory().allocations, first.allocations);
        EXPECT_EQ(dec.memory().bytes_held, first.bytes_held);
    }
}

// After a failed open the decoder counts as not open: next_frame answers kErrNotOpen and does not
// repeat the reason open gave.
TEST(HostDecoder, RefusalsBeforeAnyFrame) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    std::vector<uint8_t> not_gif(gif);
    // Exactly three bytes, without the literal's terminating zero, so the version after the
    // signature stays intact and the signature is the only thing wrong.
    memcpy(not_gif.data(), "PNG", 3);
    struct Case {
        const char *name;
        const std::vector<uint8_t> &gif;
        int32_t format;
        uint16_t fit_w, fit_h;
        int32_t want;
    };
    // A fit needs both sides: 0 x 0 means no fit, but 10 x 0 is an error and is not read as a
    // limit on the width alone.
    const Case cases[] = {
        {"unknown format", gif, 10, 0, 0, GIFD_ERR_OUTPUT_FORMAT},
        {"fit without a height", gif, GIF_OUT_RGB888, 10, 0, GIFD_ERR_TARGET_SIZE},
        {"bad signature", not_gif, GIF_OUT_RGB888, 0, 0, GIFD_ERR_SIGNATURE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.output_format = c.format;
        o.fit_width = c.fit_w;
        o.fit_height = c.fit_h;
        MemorySource src(c.gif);
        Decoder dec;
        EXPECT_EQ(dec.open(src, o), c.want);
        EXPECT_EQ(dec.next_frame(), gifhost::kErrNotOpen);
    }
}

// The two ways a stream finishes differ in what next_frame says afterwards: a normal end is
// reported again on every call, whereas an error is reported once and then gives way to
// kErrNotOpen.
TEST(HostDecoder, EndIsRepeatedAndFailureEndsTheStream) {
    std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    MemorySource src(gif);
    Decoder dec;
    ASSERT_EQ(gifhost::decode_all(dec, src, Options{}, nullptr), GIFD_END_OF_STREAM);
    EXPECT_TRUE(dec.ended());
    EXPECT_EQ(dec.next_frame(), GIFD_END_OF_STREAM);

    // Ten bytes take away the one-byte trailer and the nine before it, so the data stops short of
    // the last frame's end.
    std::vector<uint8_t> cut(gif.begin(), gif.end() - 10);
    MemorySource cut_src(cut);
    // The same decoder goes straight from an ended stream to a new one; decode_all opens it again.
    ASSERT_EQ(gifhost::decode_all(dec, cut_src, Options{}, nullptr), GIFD_ERR_TRUNCATED);
    EXPECT_EQ(dec.next_frame(), gifhost::kErrNotOpen);
}

// Before the first frame the picture holds the fill byte or the library's background colour.
TEST(HostDecoder, InitialFill) {
    // The frame covers only (0, 0) to (1, 1), so (5, 5) keeps the start colour while (1, 1) shows
    // that drawing still works.
    GifStream s = hosttest::small_stream({hosttest::solid(0, 0, 2, 2, 1)});
    // Gives the background a colour found nowhere else in the table; small_stream's own
    // background, index 0, is black.
    s.global_table[3] = {0x12, 0x34, 0x56};
    s.background = 3;
    std::vector<uint8_t> gif = gifhost::encode_gif(s);
    struct Case {
        bool background;
        Rgb want;
    };
    for (const Case &c : {Case{false, {0x7F, 0x7F, 0x7F}}, Case{true, {0x12, 0x34, 0x56}}}) {
        Options o;
        // Set in both cases, so the second also shows that fill_background takes precedence over
        // the fill byte.
        o.fill = 0x7F;
        o.fill_background = c.background;
        hosttest::Decoded d = hosttest::host_decode(gif, o);
        ASSERT_EQ(d.status, GIFD_END_OF_STREAM);
        EXPECT_EQ(hosttest::pixel(d.picture, 8, 5, 5), c.want);
        EXPECT_EQ(hosttest::pixel(d.picture, 8, 1, 1), kRed);
    }
}

} // namespace
