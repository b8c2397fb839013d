// The stream facts: the screen from the query on, the loop extension as browsers take it, and
// the refusals of a call that changes nothing.
#include <gtest/gtest.h>

#include <cstddef>

#include "setup_streams.h"
#include "test_session.h"

namespace {

using setuptest::Bytes;
using setuptest::cat;

// An application extension with `id` (8 bytes) and `code` (3 bytes) whose first data
// sub-block is the 3-byte loop sub-block of `count`.
Bytes app_extension(const char *id, const char *code, uint16_t count) {
    // Extension introducer, application label and the length 11, which covers the 8 id bytes and 3
    // code bytes that follow. A shorter `id` or `code` would be read past its end.
    Bytes v = {0x21, 0xFF, 0x0B};
    v.insert(v.end(), id, id + 8);
    v.insert(v.end(), code, code + 3);
    // Sub-block length 3, sub-block id 1, the count low byte first, then the terminator: a count
    // of 7 gives 03 01 07 00 00.
    Bytes data = {0x03, 0x01, uint8_t(count), uint8_t(count >> 8), 0x00};
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// The extensions sit between the global table and the image descriptor. Packed byte 0x80 announces
// a two-entry table, so it must stay in step with table(2).
Bytes one_frame_stream(const Bytes &extensions) {
    return cat({setuptest::head(5, 3, 0x80),
                setuptest::table(2),
                extensions,
                setuptest::descriptor(0, 0, 1, 1),
                setuptest::image_data(),
                {0x3B}});
}

GIF_stream_info info_of(const GIF_decoder_context &ctx, int32_t *status) {
    GIF_stream_info info{};
    // The call checks the caller's size, so it is set first. On a refusal the returned record
    // still holds its zeros, which is why callers look at `status` too.
    info.size = sizeof(info);
    *status = GIF_get_stream_info(&ctx, &info);
    return info;
}

// Walks the whole stream and returns the facts at its end.
GIF_stream_info facts_at_end(const Bytes &gif) {
    testhost::Session s(gif);
    std::vector<uint8_t> picture;
    // The facts are asked for only after the end of the stream, when every extension has been
    // passed.
    EXPECT_EQ(s.decode_all(picture, GIF_OUT_RGB888), GIFD_END_OF_STREAM);
    int32_t status = -1;
    GIF_stream_info info = info_of(s.ctx, &status);
    EXPECT_EQ(status, GIFD_OK);
    return info;
}

TEST(StreamInfo, ScreenIsKnownRightAfterTheQuery) {
    testhost::Session s(one_frame_stream({}));
    int32_t status = -1;
    info_of(s.ctx, &status);
    EXPECT_EQ(status, GIFD_ERR_CALL_ORDER); // nothing queried yet
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    GIF_stream_info info = info_of(s.ctx, &status);
    ASSERT_EQ(status, GIFD_OK);
    EXPECT_EQ(info.screen_width, 5);
    EXPECT_EQ(info.screen_height, 3);
    EXPECT_EQ(info.has_loop_extension, 0);
}

// A count of 0 is expected both without an extension and for "forever"; only has_loop_extension
// tells the two apart.
struct LoopCase {
    const char *name;
    Bytes extensions;
    int32_t has_loop_extension;
    int32_t loop_count;
};

TEST(StreamInfo, LoopExtensionAsBrowsersTakeIt) {
    const LoopCase cases[] = {
        {"none", {}, 0, 0},
        {"netscape forever", setuptest::loop_extension(0), 1, 0},
        {"netscape five", setuptest::loop_extension(5), 1, 5},
        {"animexts", app_extension("ANIMEXTS", "1.0", 7), 1, 7},
        {"the last of two", cat({setuptest::loop_extension(50), setuptest::loop_extension(30)}), 1,
         30},
        {"another application", app_extension("XMP Data", "XMP", 4), 0, 0},
        {"wrong code", app_extension("NETSCAPE", "2.1", 4), 0, 0},
    };
    for (const LoopCase &c : cases) {
        SCOPED_TRACE(c.name);
        GIF_stream_info info = facts_at_end(one_frame_stream(c.extensions));
        EXPECT_EQ(info.screen_width, 5);
        EXPECT_EQ(info.has_loop_extension, c.has_loop_extension);
        EXPECT_EQ(info.loop_count, c.loop_count);
    }
}

TEST(StreamInfo, RefusalsWriteNothing) {
    testhost::Session s(one_frame_stream(setuptest::loop_extension(5)));
    ASSERT_EQ(s.open(), GIFD_OK);
    GIF_stream_info info{};
    EXPECT_EQ(GIF_get_stream_info(nullptr, &info), GIFD_ERR_NULL_BLOCK);
    EXPECT_EQ(GIF_get_stream_info(&s.ctx, nullptr), GIFD_ERR_NULL_BLOCK);
    // One byte under the minimum is the largest size that must be refused, and the -7 would show
    // any write to the record.
    info.size = GIF_STREAM_INFO_MIN_SIZE - 1;
    info.screen_width = -7;
    EXPECT_EQ(GIF_get_stream_info(&s.ctx, &info), GIFD_ERR_RECORD_SIZE);
    EXPECT_EQ(info.screen_width, -7);
    // Block 0 moved: the record is not where it was bound.
    void *bound = s.ctx.mem_blocks[0].base;
    s.ctx.mem_blocks[0].base = nullptr;
    // A valid size again, so that the null base alone explains the refusal. Once the base is put
    // back the same call succeeds: the refusal left nothing behind.
    info.size = sizeof(info);
    EXPECT_EQ(GIF_get_stream_info(&s.ctx, &info), GIFD_ERR_NULL_BLOCK);
    s.ctx.mem_blocks[0].base = bound;
    EXPECT_EQ(GIF_get_stream_info(&s.ctx, &info), GIFD_OK);
}

TEST(StreamInfo, ALargerRecordKeepsItsTail) {
    testhost::Session s(one_frame_stream({}));
    ASSERT_EQ(s.open(), GIFD_OK);
    // The tail stands for fields the library doesn't know. The size given covers it, so clearing
    // or filling the record by the caller's size would destroy the 0x5a5a.
    struct Larger {
        GIF_stream_info info;
        int32_t tail;
    } larger{};
    larger.info.size = sizeof(larger);
    larger.tail = 0x5a5a;
    ASSERT_EQ(GIF_get_stream_info(&s.ctx, &larger.info), GIFD_OK);
    EXPECT_EQ(larger.info.size, sizeof(larger)); // the caller's size is left as it was
    EXPECT_EQ(larger.info.screen_height, 3);
    EXPECT_EQ(larger.tail, 0x5a5a);
}

// The pixels a frame's code stream reached: all of a whole frame, the prefix of one whose code
// stream ends early (a 4x1 frame, one pixel coded, then the end code), none before a decode.
TEST(StreamInfo, PixelsTheLatestFrameDrew) {
    struct Case {
        const char *name;
        Bytes image_data;
        int32_t frame_width;
        int32_t drawn;
    };
    // In the second case the bytes 4C 01, read from the low bit up in 3-bit codes, are 4, 1, 5:
    // clear, one pixel of index 1, end. That draws 1 of the 4 pixels.
    const Case cases[] = {
        {"whole 1x1", setuptest::image_data(), 1, 1},
        {"one of four", {0x02, 0x02, 0x4C, 0x01, 0x00}, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes gif = cat({setuptest::head(5, 3, 0x80),
                               setuptest::table(2),
                               setuptest::descriptor(0, 0, uint16_t(c.frame_width), 1),
                               c.image_data,
                               {0x3B}});
        testhost::Session s(gif);
        ASSERT_EQ(s.open(), GIFD_OK);
        int32_t status = -1;
        EXPECT_EQ(info_of(s.ctx, &status).frame_pixels_decoded, 0);
        ASSERT_EQ(s.next_frame(), GIFD_OK);
        // The 5x3 screen at three bytes a pixel, 45 bytes; the session is opened without
        // reduction.
        std::vector<uint8_t> picture(5 * 3 * 3);
        s.ctx.output_format = GIF_OUT_RGB888;
        // A code stream that ends early still completes its frame; only the pixel count shows the
        // difference.
        ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
        EXPECT_EQ(info_of(s.ctx, &status).frame_pixels_decoded, c.drawn);
        EXPECT_EQ(status, GIFD_OK);
    }
}

// From inside the callback the record is busy.
int32_t asking_feed(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx);

// `ctx` must stay the first member: asking_feed casts the context pointer back to the whole
// session.
struct AskingSession {
    GIF_decoder_context ctx{};
    Bytes bytes;
    size_t pos = 0;
    // Stays -1 if the callback never asked, so the test cannot pass by accident.
    int32_t inner = -1;
};

int32_t asking_feed(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    AskingSession *s = reinterpret_cast<AskingSession *>(ctx);
    // The signature and screen descriptor take 13 bytes and the query stops there. A position
    // beyond 13 therefore means GIF_decoder_init is reading the global table, with its record
    // bound.
    if (s->ctx.state != nullptr && s->pos > 13) {
        GIF_stream_info info{};
        info.size = sizeof(info);
        s->inner = GIF_get_stream_info(ctx, &info);
    }
    *data = s->bytes.data() + s->pos;
    *size = s->pos < s->bytes.size() ? 1 : 0;
    // One byte a call, so the 6-byte table takes several callbacks. At the end the size is 0 with
    // a return of 0, which is end of input and not a failure.
    s->pos += size_t(*size);
    return 0;
}

TEST(StreamInfo, RefusedFromInsideTheCallback) {
    AskingSession s;
    s.bytes = one_frame_stream({});
    s.ctx.read_data = asking_feed;
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    std::vector<std::vector<uint64_t>> blocks;
    for (int i = 0; i < s.ctx.mem_count; ++i) {
        // 64-bit words give the state block its alignment, and the division plus one rounds up: 6
        // bytes get one word. Growing the outer vector moves the inner ones without moving their
        // data, so the bases already stored stay good.
        blocks.emplace_back(size_t(s.ctx.mem_blocks[i].size) / 8 + 1);
        s.ctx.mem_blocks[i].base = blocks.back().data();
    }
    // GIF_decoder_init reads the head again, so the input must restart from its first byte.
    s.pos = 0;
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
    // The refusal reaches only the inner call; the init around it has still succeeded.
    EXPECT_EQ(s.inner, GIFD_ERR_CALL_ORDER);
}

} // namespace
