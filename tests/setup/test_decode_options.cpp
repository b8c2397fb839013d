// The decode options (GIF_set_decode_options), the frame facts (GIF_get_frame_info) and the
// status texts: call order, record sizes, refusals that change nothing, the library's own copy
// of the options, the stride and the default colour through GIF_decode and
// GIF_dispose_background, and the disposal-3 recipe of the header on a frame 2 then 3 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../decode/decode_rig.h"
#include "gif_encoder.h"
#include "library_statuses.h"
#include "record/stream_state.h"
#include "setup_streams.h"
#include "status_text.h"
#include "test_session.h"

namespace {

using setuptest::Bytes;
using setuptest::cat;

// Frames carry indices, not colours, so a table's order decides what they paint. Two tables below
// list green, red, blue, grey as indices 0 to 3, and later checks spell the results out in bytes:
// 0, 200, 0 for green and 255, 0, 0 for red.
const gifhost::Rgb kGreen = {0, 200, 0};
const gifhost::Rgb kRed = {255, 0, 0};
const gifhost::Rgb kBlue = {0, 0, 255};
const gifhost::Rgb kGrey = {90, 90, 90};

// Sets the size field to the full record so that a test reaches the checks behind the size check;
// tests of the size itself overwrite it afterwards. Stride 0 asks for packed rows. The values are
// positional, so they depend on the record's field order: size, stride, colour, flags.
GIF_decode_options options(int32_t stride = 0, uint32_t colour = 0xECE9D8u, uint32_t flags = 0) {
    return {sizeof(GIF_decode_options), stride, colour, flags};
}

// Both frames are one pixel, at (0, 0) and (1, 1). The packed byte 0x80 announces a global table
// of two entries. The shared image data holds the 3-bit codes 4 (clear), 0 and 5 (end), so each
// frame paints entry 0, whose R, G, B are 0, 1, 2. At three bytes per pixel a packed row of this
// screen is 18 bytes.
Bytes two_frames() {
    return cat({setuptest::head(6, 4, 0x80),
                setuptest::table(2),
                setuptest::descriptor(0, 0, 1, 1),
                setuptest::image_data(),
                setuptest::descriptor(1, 1, 1, 1),
                setuptest::image_data(),
                {0x3B}});
}

// The stored options, for "nothing changed" checks.
Bytes stored(const GIF_decoder_context &ctx) {
    // Reads through the state pointer, so the context must have been through a successful
    // GIF_decoder_init. Comparing the whole record also catches a refusal that had already stored
    // one of its fields.
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&ctx.state->options);
    return Bytes(p, p + sizeof(ctx.state->options));
}

// Walks one context through its stages and makes the same call at each one. The order matters:
// every step forward changes the answer expected from the next call.
TEST(DecodeOptions, ValidFromASuccessfulInitOn) {
    GIF_decode_options o = options();
    EXPECT_EQ(GIF_set_decode_options(nullptr, &o), GIFD_ERR_NULL_BLOCK);
    testhost::Session s(two_frames());
    // This context is not initialised either, yet the missing record is what gets reported: the
    // null check comes before the call-order check.
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, nullptr), GIFD_ERR_NULL_BLOCK);
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_ERR_CALL_ORDER); // never initialised
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_ERR_CALL_ORDER); // queried only
    ASSERT_EQ(s.open(), GIFD_OK);
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_OK);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_OK); // between frames
    std::vector<uint8_t> picture;
    // Needs a session of its own, run to the trailer, because the first one stops between its
    // frames.
    testhost::Session whole(two_frames());
    ASSERT_EQ(whole.decode_all(picture, GIF_OUT_RGB888), GIFD_END_OF_STREAM);
    EXPECT_EQ(GIF_set_decode_options(&whole.ctx, &o), GIFD_OK); // once the stream is over
}

// The record's size field tells the library how much of it the host knows. Anything below the
// minimum is refused with nothing stored, and anything larger is accepted for its known part.
TEST(DecodeOptions, RecordSizeAsTheStreamFacts) {
    testhost::Session s(two_frames());
    ASSERT_EQ(s.open(), GIFD_OK);
    s.ctx.output_format = GIF_OUT_RGB888;
    // Taken after the init, so it holds the library's default options. The refused records carry
    // another colour, 0x123456, which would show up in the comparison if it were stored.
    const Bytes before = stored(s.ctx);
    // The last value is one byte short of the minimum, the largest size that still has to be
    // refused.
    for (uint32_t size : {0u, 4u, GIF_DECODE_OPTIONS_MIN_SIZE - 1}) {
        GIF_decode_options o = options(0, 0x123456u);
        o.size = size;
        EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_ERR_RECORD_SIZE) << size;
        EXPECT_EQ(stored(s.ctx), before);
    }
    // A later, larger record: its tail is not read.
    struct Larger {
        // The known part has to be the first member: the call receives its address, and the size
        // set below then spans the tail as well.
        GIF_decode_options known;
        uint32_t later[4];
    } larger = {options(0, 0x123456u), {0xFFFFFFFFu, 1, 2, 3}};
    larger.known.size = sizeof(larger);
    EXPECT_EQ(GIF_set_decode_options(&s.ctx, &larger.known), GIFD_OK);
    // The colour is kept as B, G, R bytes: 0x123456 becomes 0x56, 0x34, 0x12, so index 2 is the
    // red byte. Finding it there shows that the larger record was applied and not merely
    // tolerated.
    EXPECT_EQ(s.ctx.state->options.default_bgr[2], 0x12);
}

// One call with the context's output format at that moment, since the smallest stride allowed
// depends on the format. The status is the exact one expected, GIFD_OK included.
struct RefusalCase {
    const char *name;
    int32_t format;
    int32_t stride; // the screen is 6 pixels wide
    uint32_t flags;
    int32_t status;
};

TEST(DecodeOptions, RefusedValuesChangeNothing) {
    // With four rows, a stride of INT32_MAX needs 3 * 2147483647 + 18 = 6442450959 bytes. That
    // does not fit a 32-bit size_t but does fit a 64-bit one, so the expected status depends on
    // the platform.
    const bool narrow = sizeof(size_t) == 4;
    // For a width of 6 the packed rows are 18 bytes in the 3-byte formats, 12 in the 565 ones and
    // 24 in the 4-byte ones. Strides just around these limits are tried, and the 4-byte formats
    // also need a multiple of 4: 28 passes, 26 does not. An unknown format only matters when there
    // is a stride to measure against it; with stride 0 the call succeeds.
    const RefusalCase cases[] = {
        {"negative stride", GIF_OUT_RGB888, -18, 0, GIFD_ERR_OPTION},
        {"below the packed row", GIF_OUT_RGB888, 17, 0, GIFD_ERR_OPTION},
        {"the packed row", GIF_OUT_RGB888, 18, 0, GIFD_OK},
        {"a byte more", GIF_OUT_RGB888, 19, 0, GIFD_OK},
        {"565 packed", GIF_OUT_RGB565, 12, 0, GIFD_OK},
        {"565 below", GIF_OUT_BGR565, 11, 0, GIFD_ERR_OPTION},
        {"xrgb not a multiple of 4", GIF_OUT_XRGB8888, 26, 0, GIFD_ERR_OPTION},
        {"argb not a multiple of 4", GIF_OUT_ARGB8888, 25, 0, GIFD_ERR_OPTION},
        {"argb a word more", GIF_OUT_ARGB8888, 28, 0, GIFD_OK},
        {"xrgb below", GIF_OUT_XRGB8888, 20, 0, GIFD_ERR_OPTION},
        {"beyond the address space", GIF_OUT_RGB888, INT32_MAX, 0,
         narrow ? GIFD_ERR_OPTION : GIFD_OK},
        {"unknown format with a stride", 10, 18, 0, GIFD_ERR_OUTPUT_FORMAT},
        {"unknown format, packed", 10, 0, 0, GIFD_OK},
        {"transparent as black", GIF_OUT_RGB888, 0, GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK,
         GIFD_OK},
        {"low memory (reserved)", GIF_OUT_RGB888, 0, GIF_OPTION_LOW_MEMORY, GIFD_ERR_OPTION},
        {"an unknown bit", GIF_OUT_RGB888, 0, 0x80000000u, GIFD_ERR_OPTION},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own stream, so options accepted in one case cannot be the starting
        // point of the next.
        testhost::Session s(two_frames());
        ASSERT_EQ(s.open(), GIFD_OK);
        // Has to be set before the call, because the stride is checked against the format the
        // context holds at that time.
        s.ctx.output_format = c.format;
        const Bytes before = stored(s.ctx);
        // The colour differs from the default, so a refusal for the stride or the flags that had
        // stored the colour first would be noticed.
        GIF_decode_options o = options(c.stride, 0x010203u, c.flags);
        EXPECT_EQ(GIF_set_decode_options(&s.ctx, &o), c.status);
        if (c.status != GIFD_OK) {
            EXPECT_EQ(stored(s.ctx), before);
        }
    }
}

// An animation of 12 x 10 for the stride: an opaque first frame, a transparent frame disposed
// to background (restore of the default colour), a frame at odd offsets clipped at the screen.
Bytes striding_animation() {
    gifhost::GifStream s;
    s.width = 12;
    s.height = 10;
    s.global_table = {kGreen, kRed, kBlue, kGrey};
    std::vector<uint8_t> ramp(120);
    // 7 * i modulo 4 runs 0, 3, 2, 1 and starts over, so neighbouring pixels always differ and a
    // row written a pixel too far along does not match.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7 % 4);
    s.frames.push_back(gifhost::frame_at(0, 0, 12, 10, ramp));
    gifhost::GifFrame keyed = gifhost::frame_at(2, 1, 7, 6, std::vector<uint8_t>(42, 1));
    // Every third index is the transparent one. The frame is 7 wide, not a multiple of 3, so the
    // holes shift from row to row: x = 0, 3, 6 in the first row and x = 2, 5 in the second.
    for (size_t i = 0; i < keyed.indices.size(); i += 3) keyed.indices[i] = 3;
    keyed.has_gce = true;
    keyed.transparent = true;
    keyed.transparent_index = 3;
    // The restore this asks for takes place when the next frame is decoded, which is why a third
    // frame has to follow.
    keyed.disposal = 2;
    s.frames.push_back(keyed);
    // From (5, 3) a 9 x 9 frame would reach column 14 and row 12; on the 12 x 10 screen 7 x 7
    // pixels of it remain.
    s.frames.push_back(gifhost::frame_at(5, 3, 9, 9, std::vector<uint8_t>(81, 2)));
    return gifhost::encode_gif(s);
}

// Every format and factor: the picture at a stride holds the packed picture's rows, and its
// bytes between rows keep the fill, after every frame.
TEST(DecodeOptions, StrideInEveryFormatAndFactor) {
    const Bytes gif = striding_animation();
    // Counts through the format constants, so they must be consecutive between these two.
    for (int32_t format = GIF_OUT_RGB888; format <= GIF_OUT_ARGB8888; ++format) {
        for (int32_t factor : {1, 2, 3}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", factor " + std::to_string(factor));
            decoderig::Options o;
            o.format = format;
            o.scale = factor > 1;
            // Rounds up, so that the target size leads to the wanted factor: factor 3 gives 4 x 4
            // and factor 2 gives 6 x 5. The factor really chosen is asserted after the packed run.
            o.out_width = static_cast<uint16_t>((12 + factor - 1) / factor);
            o.out_height = static_cast<uint16_t>((10 + factor - 1) / factor);
            // The reference run, without options. The same settings are then run again with only
            // the stride added, so a difference between the two pictures can only come from the
            // stride.
            const decoderig::Run packed = decoderig::run(gif, o);
            ASSERT_EQ(packed.end_status, GIFD_END_OF_STREAM);
            ASSERT_EQ(packed.factor, factor);
            const size_t bpp = static_cast<size_t>(testhost::bytes_per_pixel(format));
            const size_t row = static_cast<size_t>(packed.width) * bpp;
            // The 4-byte formats accept only multiples of 4, hence 8. The gap of 3 makes the
            // stride odd for the 565 formats, for example 24 + 3 = 27 bytes at factor 1.
            const size_t gap = bpp == 4 ? 8 : 3;
            o.set_options = true;
            o.options.picture_stride = static_cast<int32_t>(row + gap);
            const decoderig::Run strided = decoderig::run(gif, o);
            ASSERT_EQ(strided.end_status, GIFD_END_OF_STREAM);
            ASSERT_EQ(strided.frames.size(), packed.frames.size());
            EXPECT_TRUE(strided.guards_intact);
            for (size_t f = 0; f < packed.frames.size(); ++f) {
                const std::vector<uint8_t> &want = packed.frames[f].picture;
                const std::vector<uint8_t> &got = strided.frames[f].picture;
                // No gap follows the last row. RGB888 at factor 1 takes 39 * 9 + 36 = 387 bytes,
                // and the intact guards show that nothing was written past that end.
                ASSERT_EQ(got.size(), (row + gap) * (packed.height - 1) + row);
                for (int32_t y = 0; y < packed.height; ++y) {
                    const uint8_t *at = got.data() + y * (row + gap);
                    EXPECT_TRUE(std::equal(at, at + row, want.data() + y * row))
                        << "frame " << f << " row " << y;
                    // The last row is left out because the buffer ends with it; looking for a gap
                    // there would read beyond the picture.
                    if (y + 1 < packed.height) {
                        EXPECT_TRUE(std::all_of(at + row, at + row + gap,
                                                [&](uint8_t b) { return b == o.fill; }))
                            << "frame " << f << " gap after row " << y;
                    }
                }
            }
        }
    }
}

// The host may rewrite its record after the call: only another call changes the options.
TEST(DecodeOptions, TheLibraryKeepsItsOwnCopy) {
    testhost::Session s(two_frames());
    ASSERT_EQ(s.open(), GIFD_OK);
    s.ctx.output_format = GIF_OUT_RGB888;
    // Two bytes more than the packed row of 18, so bytes 18 and 19 of each row but the last belong
    // to no pixel.
    GIF_decode_options o = options(20, 0x0A0B0Cu);
    ASSERT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_OK);
    const Bytes kept = stored(s.ctx);
    // Neither this stride nor these flags would be accepted by the call. If the library went back
    // to the host's record, the decodes below would fail or use other rows.
    o.picture_stride = 1;
    o.flags = 0xFFFFFFFFu;
    o.default_color = 0;
    EXPECT_EQ(stored(s.ctx), kept);
    // Three full strides and one packed row, 78 bytes: the smallest block that holds four rows at
    // stride 20.
    testhost::GuardedBlock picture(20 * 3 + 18);
    std::fill(picture.data(), picture.data() + picture.size(), 0x11);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
    EXPECT_TRUE(picture.guards_intact());
    // Frame 1 at (1, 1): row 1 starts at byte 20.
    EXPECT_NE(picture.data()[20 + 3], 0x11);
    // With packed rows this byte would be the first one of row 1. At stride 20 it lies in the gap,
    // and the fill has to survive both frames.
    EXPECT_EQ(picture.data()[18], 0x11); // between rows 0 and 1
}

// A stride accepted for one format does not suit a wider one set afterwards: GIF_decode refuses
// (nothing written, the call repeatable), GIF_dispose_background does nothing.
TEST(DecodeOptions, AStrideTheFormatOutgrewIsRefused) {
    testhost::Session s(two_frames());
    ASSERT_EQ(s.open(), GIFD_OK);
    s.ctx.output_format = GIF_OUT_RGB565;
    // 12 bytes is exactly the packed row in RGB565. RGB888 needs 18, so the stored stride becomes
    // too small once the format changes.
    GIF_decode_options o = options(12);
    ASSERT_EQ(GIF_set_decode_options(&s.ctx, &o), GIFD_OK);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    // Large enough for packed rows of the widest format, 96 bytes, so a write that should not
    // happen would stay inside the vector and be seen as a changed byte.
    std::vector<uint8_t> picture(6 * 4 * 4, 0x33);
    s.ctx.output_format = GIF_OUT_RGB888;
    EXPECT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_ERR_OPTION);
    // The copy shares the state record, and with it the stored options, while its frame rectangle
    // can be widened without disturbing s.ctx. Covering the whole screen gives the restore
    // something to fill, and the picture is the only place where the outcome shows.
    GIF_decoder_context whole = s.ctx;
    whole.frame_left = whole.frame_top = 0;
    whole.frame_width = 6;
    whole.frame_height = 4;
    GIF_dispose_background(&whole, picture.data());
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0x33; }));
    // Back to the format the stride was accepted for. The same frame now decodes without a new
    // query or setup, so the refused call had used up none of its data.
    s.ctx.output_format = GIF_OUT_RGB565;
    EXPECT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
}

// Disposal 2 of a transparent frame, and GIF_dispose_background, fill with default_color in
// formats 0..8 (0xECE9D8 until set); GIF_OUT_ARGB8888 restores to transparent whatever it is.
TEST(DecodeOptions, DefaultColourOfTheRestore) {
    gifhost::GifStream st;
    st.width = 4;
    st.height = 2;
    st.global_table = {kGreen, kRed};
    // Index 0 is transparent and (0, 0) has index 1, so that pixel is painted red first. The
    // second frame is a single pixel at (3, 1), so what (0, 0) holds afterwards comes from the
    // restore alone.
    gifhost::GifFrame keyed = gifhost::frame_at(0, 0, 2, 2, {1, 0, 1, 1});
    keyed.has_gce = true;
    keyed.transparent = true;
    keyed.transparent_index = 0;
    keyed.disposal = 2;
    st.frames = {keyed, gifhost::frame_at(3, 1, 1, 1, {1})};
    const Bytes gif = gifhost::encode_gif(st);
    struct Want {
        bool set;
        uint32_t colour;
        int32_t format;
        std::vector<uint8_t> pixel; // of (0, 0) after frame 1
    };
    // The default 0xECE9D8 reads 236, 233, 216 in decimal. The BGR888 case has its bytes reversed,
    // and white in RGB565 is 0xFF twice whatever the byte order. The XRGB8888 pixel is left empty
    // here and filled in inside the loop, since its bytes depend on the machine.
    const Want wants[] = {
        {false, 0, GIF_OUT_RGB888, {236, 233, 216}},
        {true, 0x000000u, GIF_OUT_RGB888, {0, 0, 0}},
        {true, 0x102030u, GIF_OUT_BGR888, {0x30, 0x20, 0x10}},
        {true, 0xFF102030u, GIF_OUT_RGB888, {0x10, 0x20, 0x30}}, // top byte ignored
        {true, 0xFFFFFFu, GIF_OUT_RGB565, {0xFF, 0xFF}},
        {true, 0x102030u, GIF_OUT_XRGB8888, {}},
        {true, 0x102030u, GIF_OUT_ARGB8888, {0, 0, 0, 0}},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE("format " + std::to_string(w.format) + " colour " + std::to_string(w.colour));
        decoderig::Options o;
        o.format = w.format;
        // When this is false the options call is left out, and the colour 0 in the record must not
        // appear: the first case would then read black.
        o.set_options = w.set;
        o.options.default_color = w.colour;
        const decoderig::Run r = decoderig::run(gif, o);
        ASSERT_EQ(r.end_status, GIFD_END_OF_STREAM);
        const std::vector<uint8_t> &after = r.frames[1].picture;
        std::vector<uint8_t> pixel = w.pixel;
        // The pixel is one 32-bit word in native byte order with the top byte 0xFF. Copying the
        // word's bytes gives the right expectation on little-endian and big-endian machines alike.
        if (w.format == GIF_OUT_XRGB8888) {
            const uint32_t word = 0xFF102030u;
            pixel.resize(4);
            std::memcpy(pixel.data(), &word, 4);
        }
        EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + pixel.size()), pixel);
    }
}

// ---- Frame facts ------------------------------------------------------------------------------

GIF_frame_info facts(const GIF_decoder_context &ctx, int32_t *status, uint32_t size = 0) {
    // Filled with 0xEE before the call, so a caller can tell a field that was written from one
    // that was left alone. The record is returned on a refusal too, with the status handed back
    // separately; size 0 stands for the full record.
    GIF_frame_info info;
    std::memset(&info, 0xEE, sizeof(info));
    info.size = size != 0 ? size : sizeof(info);
    *status = GIF_get_frame_info(&ctx, &info);
    return info;
}

// Follows the facts through the whole life of a frame: refused until GIF_decoder_init_frame
// succeeds, unchanged by the decode, refused again as soon as the next frame is queried.
TEST(FrameInfo, ValidFromTheFrameSetupToTheNextQuery) {
    int32_t status = 0;
    EXPECT_EQ(GIF_get_frame_info(nullptr, nullptr), GIFD_ERR_NULL_BLOCK);
    testhost::Session s(two_frames());
    facts(s.ctx, &status);
    EXPECT_EQ(status, GIFD_ERR_CALL_ORDER);
    ASSERT_EQ(s.open(), GIFD_OK);
    facts(s.ctx, &status);
    EXPECT_EQ(status, GIFD_ERR_CALL_ORDER); // no frame set up
    ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_OK);
    facts(s.ctx, &status);
    EXPECT_EQ(status, GIFD_ERR_CALL_ORDER); // queried, not set up
    s.allocate(s.first_frame_entry());
    ASSERT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_OK);
    GIF_frame_info before = facts(s.ctx, &status);
    ASSERT_EQ(status, GIFD_OK);
    EXPECT_EQ(before.width, 1);
    EXPECT_EQ(before.scale_factor, 1);
    ASSERT_EQ(setuptest::skip_image_data(&s.ctx), GIFD_OK);
    GIF_frame_info after = facts(s.ctx, &status);
    EXPECT_EQ(status, GIFD_OK);
    // Compares raw bytes, which works because both records started from the same 0xEE fill. The
    // decode in between also set the output format, so the facts do not depend on it.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // The query alone ends the validity of the old facts, before any setup of the second frame.
    ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_OK);
    facts(s.ctx, &status);
    EXPECT_EQ(status, GIFD_ERR_CALL_ORDER);
}

TEST(FrameInfo, RecordSizeAsTheStreamFacts) {
    testhost::Session s(two_frames());
    ASSERT_EQ(s.open(), GIFD_OK);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    int32_t status = 0;
    GIF_frame_info small = facts(s.ctx, &status, GIF_FRAME_INFO_MIN_SIZE - 1);
    EXPECT_EQ(status, GIFD_ERR_RECORD_SIZE);
    EXPECT_EQ(small.left, static_cast<int32_t>(0xEEEEEEEEu)); // nothing written
    GIF_frame_info full = facts(s.ctx, &status, GIF_FRAME_INFO_MIN_SIZE);
    EXPECT_EQ(status, GIFD_OK);
    // The 0xEE fill is gone, so a record of exactly the minimum size is written this far. The
    // value is 0 because no earlier frame left a restore behind.
    EXPECT_EQ(full.restore_height, 0);
    EXPECT_EQ(sizeof(GIF_frame_info), GIF_FRAME_INFO_MIN_SIZE);
}

// A 2-then-3 file of 8 x 6 reduced by 2: an opaque grey screen, a red square at (2, 2)
// disposed to background (green, entry 0), a blue square on the same place with disposal 3,
// then a pixel elsewhere. Browsers show green where the squares were after the third frame.
Bytes two_then_three(bool at_odd_place) {
    gifhost::GifStream st;
    st.width = 8;
    st.height = 6;
    st.global_table = {kGreen, kRed, kBlue, kGrey};
    st.background = 0;
    // The odd place makes the mapping round: 3 / 2 is 1, the same reduced column as 2 / 2. It also
    // pushes the square over the edge, since 3 + 4 = 7 exceeds the height of 6.
    const int at = at_odd_place ? 3 : 2;
    gifhost::GifFrame red = gifhost::frame_at(at, at, 4, 4, std::vector<uint8_t>(16, 1));
    red.has_gce = true;
    red.disposal = 2;
    gifhost::GifFrame blue = gifhost::frame_at(at, at, 4, 4, std::vector<uint8_t>(16, 2));
    blue.has_gce = true;
    blue.disposal = 3;
    // The last frame covers only the corner pixel of the reduced picture, away from the squares.
    // It is there so that the picture can be judged after one more frame has followed the
    // disposal-3 one.
    st.frames = {gifhost::frame_at(0, 0, 8, 6, std::vector<uint8_t>(48, 3)), red, blue,
                 gifhost::frame_at(0, 0, 2, 2, {1, 1, 1, 1})};
    return gifhost::encode_gif(st);
}

// Plays the host's side of disposal 3: apply a pending restore, save the rectangle, decode, copy
// the rectangle back. Leaving out the first step must give a visibly different result, which shows
// that the order is part of the recipe.
TEST(FrameInfo, DisposalThreeRecipe) {
    for (const bool odd : {false, true}) {
        for (const bool apply_pending : {true, false}) {
            SCOPED_TRACE(std::string(odd ? "odd place" : "even place") +
                         (apply_pending ? "" : ", pending restore not applied first"));
            testhost::Session s(two_then_three(odd));
            ASSERT_EQ(s.open(1, 4, 3), GIFD_OK);
            ASSERT_EQ(s.ctx.state->scale_factor, 2);
            s.ctx.output_format = GIF_OUT_RGB888;
            const size_t row = 4 * 3;
            std::vector<uint8_t> picture(row * 3, 0);
            std::vector<GIF_frame_info> seen;
            // Ends on any status but GIFD_OK, so an early failure would look like the end of the
            // stream; the count of four frames checked after the loop tells them apart.
            while (s.next_frame() == GIFD_OK) {
                int32_t status = 0;
                const GIF_frame_info f = facts(s.ctx, &status);
                ASSERT_EQ(status, GIFD_OK);
                seen.push_back(f);
                std::vector<uint8_t> saved;
                if (f.disposal_method == 3) {
                    // The restore has to come before the save. Otherwise the saved pixels still
                    // show the red square, and copying them back after GIF_decode undoes the
                    // restore which that call carries out itself.
                    if (f.restore_pending && apply_pending) {
                        GIF_dispose_background(&s.ctx, picture.data());
                    }
                    for (int32_t y = 0; y < f.picture_height; ++y) {
                        // The rectangle is in reduced pixels, so it indexes the picture directly:
                        // (1, 1) is byte 1 * 12 + 1 * 3 = 15.
                        const uint8_t *at =
                            &picture[(f.picture_top + y) * row + f.picture_left * 3];
                        saved.insert(saved.end(), at, at + f.picture_width * 3);
                    }
                }
                ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
                if (f.disposal_method == 3) {
                    const uint8_t *from = saved.data();
                    for (int32_t y = 0; y < f.picture_height; ++y, from += f.picture_width * 3) {
                        std::copy(from, from + f.picture_width * 3,
                                  &picture[(f.picture_top + y) * row + f.picture_left * 3]);
                    }
                }
            }
            ASSERT_EQ(seen.size(), 4u);
            // The facts: the blue frame's rectangle and the red one's restore, mapped by 2
            // (2 / 2 and 3 / 2 are 1, 4 / 2 = 2), clipped to the 4 x 3 picture.
            for (const GIF_frame_info &f : {seen[1], seen[2]}) {
                EXPECT_EQ(f.picture_left, 1);
                EXPECT_EQ(f.picture_top, 1);
                EXPECT_EQ(f.picture_width, 2);
                EXPECT_EQ(f.picture_height, 2);
            }
            // The frame before the red one asked for no disposal. The red frame's own restore
            // becomes pending only for its successor.
            EXPECT_EQ(seen[1].restore_pending, 0);
            EXPECT_EQ(seen[2].restore_pending, 1);
            EXPECT_EQ(seen[2].restore_left, 1);
            EXPECT_EQ(seen[2].restore_top, 1);
            EXPECT_EQ(seen[2].restore_width, 2);
            EXPECT_EQ(seen[2].restore_height, 2);
            EXPECT_EQ(seen[3].restore_pending, 0); // disposal 3 is the host's
            EXPECT_EQ(seen[2].scale_factor, 2);
            // Where the squares were: green when the pending restore came first, red (frame 1
            // shown again) when it did not.
            const uint8_t *inside = &picture[1 * row + 1 * 3];
            const std::vector<uint8_t> colour(inside, inside + 3);
            if (apply_pending) {
                EXPECT_EQ(colour, (std::vector<uint8_t>{0, 200, 0}));
            } else {
                EXPECT_EQ(colour, (std::vector<uint8_t>{255, 0, 0}));
            }
        }
    }
}

// Restoring twice is restoring once: the recipe's restore before GIF_decode's own.
TEST(FrameInfo, DisposeBackgroundTwiceIsOnce) {
    testhost::Session s(two_then_three(true));
    ASSERT_EQ(s.open(), GIFD_OK);
    s.ctx.output_format = GIF_OUT_RGB565;
    std::vector<uint8_t> once(8 * 6 * 2, 0x44);
    // Stops after the red frame, whose disposal 2 has not been carried out yet, so the context
    // still describes the rectangle to restore.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(s.next_frame(), GIFD_OK);
        ASSERT_EQ(GIF_decode(&s.ctx, once.data()), GIFD_FRAME_DONE);
    }
    std::vector<uint8_t> twice = once;
    GIF_dispose_background(&s.ctx, once.data());
    GIF_dispose_background(&s.ctx, twice.data());
    GIF_dispose_background(&s.ctx, twice.data());
    EXPECT_EQ(once, twice);
}

// ---- From inside the callback -------------------------------------------------------------

struct AskingSession {
    // The context must stay the first member: the callback receives only the context pointer and
    // casts it back to the whole session. The two statuses keep -1 until the callback has made its
    // calls.
    GIF_decoder_context ctx{};
    Bytes bytes;
    size_t pos = 0;
    int32_t options_inside = -1;
    int32_t facts_inside = -1;
};

int32_t asking_feed(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    AskingSession *s = reinterpret_cast<AskingSession *>(ctx);
    // The query runs without a state record and is passed over by the first condition. The second
    // waits until the 13-byte head has been handed out, so the calls are made while
    // GIF_decoder_init is still reading the global table.
    if (s->ctx.state != nullptr && s->pos > 13) {
        GIF_decode_options o = options();
        s->options_inside = GIF_set_decode_options(ctx, &o);
        GIF_frame_info info{};
        info.size = sizeof(info);
        s->facts_inside = GIF_get_frame_info(ctx, &info);
    }
    *data = s->bytes.data() + s->pos;
    *size = s->pos < s->bytes.size() ? 1 : 0;
    // One byte per call makes the library come back in the middle of the table. Once the bytes run
    // out the size is 0, which reports the end of input without an error.
    s->pos += size_t(*size);
    return 0;
}

TEST(DecodeOptions, RefusedFromInsideTheCallback) {
    AskingSession s;
    s.bytes = two_frames();
    s.ctx.read_data = asking_feed;
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    std::vector<std::vector<uint64_t>> blocks;
    for (int i = 0; i < s.ctx.mem_count; ++i) {
        // 64-bit elements give an alignment of 8, and the extra one rounds the size up and keeps
        // the pointer non-null for a request of 0 bytes. When the outer vector grows, the inner
        // ones are moved with their storage, so bases already handed over stay valid.
        blocks.emplace_back(size_t(s.ctx.mem_blocks[i].size) / 8 + 1);
        s.ctx.mem_blocks[i].base = blocks.back().data();
    }
    // The query has consumed bytes, and the init reads the stream again from its beginning.
    s.pos = 0;
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
    EXPECT_EQ(s.options_inside, GIFD_ERR_CALL_ORDER);
    EXPECT_EQ(s.facts_inside, GIFD_ERR_CALL_ORDER);
}

// ---- Status texts -------------------------------------------------------------------------------

TEST(LibraryStatusText, EveryListedStatusHasItsOwnText) {
    const auto &listed = testhost::kLibraryStatuses;
    // The shared text for unlisted values, against which the listed ones are told apart.
    const std::string unknown = GIF_status_text(-12345);
    std::vector<std::string> texts;
    for (int32_t status : listed) {
        const char *text = GIF_status_text(status);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text), unknown) << status;
        EXPECT_FALSE(std::string(text).empty());
        // Compares pointers, not characters: a caller may keep the pointer, as later calls do not
        // replace it.
        EXPECT_EQ(text, GIF_status_text(status)); // the same constant every time
        // The host layer's text is the library's.
        EXPECT_EQ(gifhost::status_text(status), text);
        texts.push_back(text);
    }
    // Sorting brings equal texts together, so one pass over neighbours finds two statuses that
    // share a text.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
    // Values between and far outside the listed ones, and the failure code of the test's own feed,
    // which the library does not know either.
    for (int32_t other : {2, 50, 73, INT32_MIN, INT32_MAX, testhost::kFeedFailure}) {
        ASSERT_NE(GIF_status_text(other), nullptr);
        EXPECT_EQ(unknown, GIF_status_text(other)) << other;
    }
}

} // namespace
