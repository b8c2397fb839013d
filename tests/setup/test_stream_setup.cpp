// Stream setup: the stream-level request, the binding of the stream blocks, the published
// screen attributes and the reduction factor.
#include <gtest/gtest.h>

#include <cstring>

#include "record/stream_state.h"
#include "setup_streams.h"

using namespace gif_dec;

using namespace setuptest;
using testhost::GuardedBlock;
using testhost::kFeedFailure;
using testhost::Session;

namespace {

const size_t kWhole = SIZE_MAX;

// A table full of leftovers, so that what a query writes or leaves shows.
void fill_table(GIF_decoder_context &ctx) {
    // The stream query asks for 1 or 2 entries with null bases, so a count of 5 and non-null bases
    // cannot pass for something it wrote.
    ctx.mem_count = 5;
    for (GIF_mem_block &e : ctx.mem_blocks) e = {0x5555, 7, 7, &ctx};
}

} // namespace

TEST(VersionText, IsConstantAndNeedsNoContext) {
    const char *text = GIFD_CodecVersionInfo();
    EXPECT_STREQ(text, "QUORVEL_GIFD_ARM11_00.03.00  build on Nov 19 2008 13:07:38");
    EXPECT_EQ(GIFD_CodecVersionInfo(), text);
}

TEST(StreamQuery, RequestsTheStateAndTheGlobalTable) {
    struct Case {
        uint8_t packed;
        int32_t mem_count;
        int32_t table_bytes;
    };
    const Case cases[] = {{0x00, 1, 0}, {0x7F, 1, 0}, {0x80, 2, 6}, {0x83, 2, 48}, {0xF7, 2, 768}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.packed));
        Session s(cat({head(10, 20, c.packed), table(256), {0x3B}}), 1);
        fill_table(s.ctx);
        Bytes before = snapshot(s.ctx);
        ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
        EXPECT_EQ(s.feed.pos, 13u);
        EXPECT_EQ(s.ctx.state, nullptr);
        EXPECT_EQ(s.ctx.mem_count, c.mem_count);
        for (int i = 0; i < c.mem_count; ++i) {
            const GIF_mem_block &e = s.ctx.mem_blocks[i];
            EXPECT_EQ(e.size, i == 0 ? int32_t(GIF_STREAM_BLOCK_BYTES) : c.table_bytes);
            EXPECT_EQ(e.attr1, 0);
            EXPECT_EQ(e.attr2, 2);
            EXPECT_EQ(e.base, nullptr);
        }
        // Nothing else changed but the screen size: the entries beyond, the tenth, and every
        // other field.
        EXPECT_EQ(s.ctx.screen_width, 10);
        EXPECT_EQ(s.ctx.screen_height, 20);
        GIF_decoder_context expected;
        std::memcpy(&expected, before.data(), sizeof(expected));
        expected.mem_count = c.mem_count;
        expected.screen_width = 10;
        expected.screen_height = 20;
        std::memcpy(expected.mem_blocks, s.ctx.mem_blocks, sizeof(GIF_mem_block) * c.mem_count);
        expected.state = nullptr;
        EXPECT_EQ(snapshot(s.ctx), snapshot(expected));
    }
}

TEST(StreamQuery, RefusalsLeaveTheTableAndTakeOnlyWhatWasNeeded) {
    struct Case {
        const char *name;
        Bytes bytes;
        long fail_at;
        int32_t status;
        // Bytes delivered when the call gives up. Each field is checked as soon as it is read, so
        // a bad signature costs 6 bytes, a bad width 8 and a bad height 10.
        size_t taken;
    };
    const Case cases[] = {
        {"GIF88a", head(1, 1, 0, "GIF88a"), -1, GIFD_ERR_SIGNATURE, 6},
        {"gif89a", head(1, 1, 0, "gif89a"), -1, GIFD_ERR_SIGNATURE, 6},
        {"GIF89b", head(1, 1, 0, "GIF89b"), -1, GIFD_ERR_SIGNATURE, 6},
        {"width 0", head(0, 1, 0), -1, GIFD_ERR_WIDTH, 8},
        {"height 32768", head(1, 0x8000, 0), -1, GIFD_ERR_HEIGHT, 10},
        {"empty input", {}, -1, GIFD_ERR_TRUNCATED, 0},
        {"input ends in the descriptor",
         [] {
             Bytes v = head(1, 1, 0);
             v.resize(11);
             return v;
         }(),
         -1, GIFD_ERR_TRUNCATED, 11},
        {"host failure", head(1, 1, 0), 9, kFeedFailure, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.bytes, 1);
        s.feed.fail_at = c.fail_at;
        fill_table(s.ctx);
        // Any non-null address will do, as this test only compares it; it shows that the query
        // clears ctx.state even when it fails.
        GIF_decoder_context *marker = &s.ctx;
        s.ctx.state = reinterpret_cast<gif_stream_state *>(marker);
        Bytes before = snapshot(s.ctx);
        EXPECT_EQ(GIF_query_dec_mem(&s.ctx), c.status);
        EXPECT_EQ(s.feed.pos, c.taken);
        EXPECT_EQ(s.ctx.state, nullptr); // the call's own record is gone
        // Put back so that the snapshot comparison covers the fields other than state, whose
        // change was checked just above.
        s.ctx.state = reinterpret_cast<gif_stream_state *>(marker);
        EXPECT_EQ(snapshot(s.ctx), before);
    }
}

TEST(StreamInit, ReadsTheHeadAgainAndTheGlobalTable) {
    // The packed byte's fields as the screen descriptor lays them out, worked out by hand:
    // bit 7 the table flag (published as 128), bits 6-4 the colour resolution, bit 3 the sort
    // flag (published as 8), bits 2-0 the table size.
    struct Case {
        uint8_t packed;
        int entries;
        uint8_t flag, resolution, sort, size;
    };
    const Case cases[] = {
        {0x00, 0, 0, 0, 0, 0}, {0x80, 2, 128, 0, 0, 0}, {0xF7, 256, 128, 7, 0, 7},
        {0x2B, 0, 0, 2, 8, 3}, {0x9A, 8, 128, 1, 8, 2}, {0x7F, 0, 0, 7, 8, 7},
    };
    for (const Case &c : cases) {
        for (size_t chunk : {size_t{1}, size_t{5}, kWhole}) {
            SCOPED_TRACE(testing::Message() << int(c.packed) << ", chunk " << chunk);
            Session s(cat({head(300, 200, c.packed, "GIF87a", 9, 0x31), table(c.entries), {0x3B}}),
                      chunk);
            s.ctx.frame_number = 77;
            s.ctx.disposal_method = 2;
            ASSERT_EQ(s.open(), GIFD_OK);
            EXPECT_EQ(s.taken(), 13u + 3 * c.entries);
            EXPECT_EQ(static_cast<void *>(s.ctx.state), s.ctx.mem_blocks[0].base);
            EXPECT_EQ(s.ctx.screen_width, 300);
            EXPECT_EQ(s.ctx.screen_height, 200);
            EXPECT_EQ(s.ctx.gct_flag, c.flag);
            EXPECT_EQ(s.ctx.gct_size, c.size);
            EXPECT_EQ(s.ctx.gct_sort, c.sort);
            EXPECT_EQ(s.ctx.color_resolution, c.resolution);
            EXPECT_EQ(s.ctx.color_resolution_copy, c.resolution);
            EXPECT_EQ(s.ctx.background_index, 9);
            EXPECT_EQ(s.ctx.aspect_ratio, 0x31);
            EXPECT_EQ(s.ctx.frame_number, -1);
            EXPECT_EQ(s.ctx.disposal_method, 0);
            EXPECT_EQ(s.ctx.scaled_width, 300);
            EXPECT_EQ(s.ctx.scaled_height, 200);
            const gif_stream_state *st = s.ctx.state;
            EXPECT_EQ(std::memcmp(st->file_header.version, "87a", 3), 0);
            if (c.entries) {
                ASSERT_EQ(st->global_color_table, s.blocks[1]->data());
                const uint8_t *last = st->global_color_table + 3 * (c.entries - 1);
                const uint8_t r = uint8_t(c.entries - 1);
                EXPECT_EQ(last[0], uint8_t(r + 2)); // held B, G, R
                EXPECT_EQ(last[1], uint8_t(r + 1));
                EXPECT_EQ(last[2], r);
            }
            EXPECT_TRUE(s.guards_intact());
        }
    }
}

// Refusals that touch nothing and read nothing (no callback is made): the host mends the
// context and calls again. The count the query wrote says block 1 is needed, so a missing
// block 1 is refused before the head is read, as a missing block 0 is; a count or a size of
// entry 0 that no query writes says the table was not prepared.
TEST(StreamInit, RepeatableRefusals) {
    struct Case {
        const char *name;
        int32_t status;
        void (*spoil)(Session &);
        bool reads_head;
    };
    const Case cases[] = {
        {"null state block", GIFD_ERR_NULL_BLOCK,
         [](Session &s) { s.ctx.mem_blocks[0].base = nullptr; }, false},
        {"null table block", GIFD_ERR_NULL_BLOCK,
         [](Session &s) { s.ctx.mem_blocks[1].base = nullptr; }, false},
        {"null state block and table block", GIFD_ERR_NULL_BLOCK,
         [](Session &s) { s.ctx.mem_blocks[0].base = s.ctx.mem_blocks[1].base = nullptr; }, false},
        {"count of none", GIFD_ERR_CALL_ORDER, [](Session &s) { s.ctx.mem_count = 0; }, false},
        {"count of a frame's entries", GIFD_ERR_CALL_ORDER, [](Session &s) { s.ctx.mem_count = 9; },
         false},
        {"state block smaller than the record", GIFD_ERR_CALL_ORDER,
         [](Session &s) { s.ctx.mem_blocks[0].size = int32_t(GIF_STREAM_BLOCK_BYTES) - 1; }, false},
        {"misaligned state block", GIFD_ERR_ALIGNMENT,
         [](Session &s) {
             s.blocks[0] = std::make_unique<GuardedBlock>(s.ctx.mem_blocks[0].size, 1);
             s.ctx.mem_blocks[0].base = s.blocks[0]->data();
         },
         false},
        {"target width 0", GIFD_ERR_TARGET_SIZE, [](Session &s) { s.ctx.out_width = 0; }, false},
        {"target height 0", GIFD_ERR_TARGET_SIZE, [](Session &s) { s.ctx.out_height = 0; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(cat({head(64, 64, 0x81), table(4), {0x3B}}));
        ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
        s.allocate(0);
        s.feed.restart();
        s.ctx.scale_enable = 1;
        s.ctx.out_width = s.ctx.out_height = 32;
        c.spoil(s);
        Bytes before = snapshot(s.ctx);
        int calls = s.feed.calls;
        EXPECT_EQ(GIF_decoder_init(&s.ctx), c.status);
        EXPECT_EQ(snapshot(s.ctx), before);
        if (c.reads_head) {
            EXPECT_GT(s.feed.calls, calls);
            s.feed.restart();
        } else {
            EXPECT_EQ(s.feed.calls, calls);
        }
        s.ctx.mem_count = 2;
        s.ctx.mem_blocks[0].size = int32_t(GIF_STREAM_BLOCK_BYTES);
        s.allocate(0);
        s.ctx.out_width = s.ctx.out_height = 32;
        EXPECT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
        EXPECT_EQ(s.ctx.scaled_width, 32);
    }
}

TEST(StreamInit, TheGlobalTableNeedsNoAlignment) {
    Session s(cat({head(8, 8, 0x80), table(2), {0x3B}}));
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    s.allocate(0);
    s.blocks[1] = std::make_unique<GuardedBlock>(6, 1);
    s.ctx.mem_blocks[1].base = s.blocks[1]->data();
    s.feed.restart();
    EXPECT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
    EXPECT_TRUE(s.guards_intact());
}

TEST(StreamInit, ReductionFactor) {
    struct Case {
        int32_t scale_enable;
        uint16_t screen_w, screen_h, out_w, out_h;
        // The larger of the two quotients screen / target, each rounded up, and at least 1; both
        // directions share it. The scaled sizes round down: 100x50 into 30x30 gives max(4, 2) = 4,
        // then 25x12.
        int32_t factor;
        int16_t scaled_w, scaled_h;
    };
    // Rounding up is what keeps the result inside the target: 640 / 6 would leave 106 columns for
    // a target of 100, while 640 / 7 leaves 91.
    const Case cases[] = {
        {0, 640, 480, 0, 0, 1, 640, 480}, // targets not read without scaling
        {0, 640, 480, 10, 10, 1, 640, 480},
        {1, 100, 50, 30, 30, 4, 25, 12},
        {1, 640, 480, 100, 100, 7, 91, 68},
        {1, 321, 240, 320, 240, 2, 160, 120}, // a ceiling, not a rounding
        {1, 320, 240, 320, 240, 1, 320, 240},
        {1, 50, 40, 200, 200, 1, 50, 40}, // never enlarged
        {1, 32767, 32767, 1, 1, 32767, 1, 1},
        {1, 32767, 1, 65535, 65535, 1, 32767, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.screen_w << "x" << c.screen_h << " into " << c.out_w << "x" << c.out_h);
        Session s(cat({head(c.screen_w, c.screen_h, 0), {0x3B}}));
        ASSERT_EQ(s.open(c.scale_enable, c.out_w, c.out_h), GIFD_OK);
        EXPECT_EQ(s.ctx.state->scale_factor, c.factor);
        EXPECT_EQ(s.ctx.scaled_width, c.scaled_w);
        EXPECT_EQ(s.ctx.scaled_height, c.scaled_h);
    }
}

// A failure in the head leaves the screen unpublished; one in the table leaves it published
// but the factor, the picture size and the disposal method not yet set.
TEST(StreamInit, FailuresLeaveWhatWasDone) {
    struct Case {
        long fail_at;
        bool screen_published;
    };
    // Offset 4 lies in the signature, 12 leaves the head one byte short, and 18 stops in the table
    // after one whole entry and 2 bytes of the next.
    for (const Case &c : {Case{4, false}, Case{12, false}, Case{13 + 5, true}}) {
        SCOPED_TRACE(c.fail_at);
        Session s(cat({head(40, 30, 0x82), table(8), {0x3B}}), 3);
        ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
        s.allocate(0);
        s.feed.restart();
        // Set only after the query, which reads the same head and would itself fail at the two
        // lower offsets.
        s.feed.fail_at = c.fail_at;
        s.ctx.screen_width = 555;
        s.ctx.frame_number = 9;
        s.ctx.scaled_width = 666;
        s.ctx.disposal_method = 3;
        EXPECT_EQ(GIF_decoder_init(&s.ctx), kFeedFailure);
        // The state record is bound before the input is read, so it stays bound even when the
        // signature cannot be read.
        EXPECT_EQ(static_cast<void *>(s.ctx.state), s.ctx.mem_blocks[0].base);
        EXPECT_EQ(s.ctx.screen_width, c.screen_published ? 40 : 555);
        EXPECT_EQ(s.ctx.frame_number, c.screen_published ? -1 : 9);
        EXPECT_EQ(s.ctx.scaled_width, 666);
        EXPECT_EQ(s.ctx.disposal_method, 3);
    }
}

// The head must be delivered again as it was queried: a global table the query asked no
// block for has nowhere to go, and is refused instead of written past the blocks.
TEST(StreamInit, AStreamThatChangedSinceTheQueryIsRefused) {
    Session s(cat({head(8, 8, 0x00), {0x3B}}));
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    s.allocate(0);
    s.feed.bytes = cat({head(8, 8, 0x87), table(256), {0x3B}});
    s.feed.restart();
    EXPECT_EQ(GIF_decoder_init(&s.ctx), GIFD_ERR_NULL_BLOCK);
    EXPECT_TRUE(s.guards_intact());

    // A global table larger than the one queried: block 1 is the 6 bytes granted for two
    // entries, and the 768 of the restarted stream would run past it.
    Session t(cat({head(8, 8, 0x80), table(2), {0x3B}}));
    ASSERT_EQ(GIF_query_dec_mem(&t.ctx), GIFD_OK);
    ASSERT_EQ(t.ctx.mem_blocks[1].size, 6);
    t.allocate(0);
    t.feed.bytes = cat({head(8, 8, 0x87), table(256), {0x3B}});
    t.feed.restart();
    EXPECT_EQ(GIF_decoder_init(&t.ctx), GIFD_ERR_NULL_BLOCK);
    EXPECT_TRUE(t.guards_intact());
}

// An ended stream's context starts afresh.
TEST(StreamInit, AUsedContextDecodesAnotherStream) {
    Session s(cat({head(20, 10, 0x80), table(2), descriptor(0, 0, 4, 4), image_data(), {0x3B}}));
    ASSERT_EQ(s.open(), GIFD_OK);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    s.ctx.frame_number = 4;
    s.ctx.disposal_method = 2;
    // open() restarts the feed itself, so replacing the bytes is enough; the context keeps its old
    // state pointer until the query clears it.
    s.feed.bytes = cat({head(7, 5, 0x00), {0x3B}});
    ASSERT_EQ(s.open(), GIFD_OK);
    // Down from 8: state record, global table and six frame blocks of the first stream.
    EXPECT_EQ(s.ctx.mem_count, 1);
    EXPECT_EQ(s.ctx.screen_width, 7);
    EXPECT_EQ(s.ctx.gct_flag, 0);
    EXPECT_EQ(s.ctx.frame_number, -1);
    EXPECT_EQ(s.ctx.disposal_method, 0);
    // Exactly the new head: bytes left in the first stream's pull buffer must be neither counted
    // nor read.
    EXPECT_EQ(s.taken(), 13u);
    EXPECT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_END_OF_STREAM);
}
