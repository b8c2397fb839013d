// Frame setup: the frame query's requests, the frame binding, the published frame attributes
// and the values a frame leaves for the next one.
#include <gtest/gtest.h>

#include <cstring>

#include "record/stream_state.h"
#include "setup_streams.h"

using namespace setuptest;
using testhost::GuardedBlock;
using testhost::kFeedFailure;
using testhost::Session;

namespace {

// The largest number of bytes one callback hands out: a single byte, which splits every field, or
// the whole input at once. Results and byte counts must be the same for both.
const size_t kChunks[] = {1, SIZE_MAX};

// Opens the stream and runs the frame query: the state the frame setup starts from.
void open_and_query(Session &s, int32_t expected = GIFD_OK, int32_t scale = 0, uint16_t out = 0) {
    // A failed ASSERT returns from this helper only, and the calling test carries on. The one size
    // given serves as both target width and target height.
    ASSERT_EQ(s.open(scale, out, out), GIFD_OK);
    ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), expected);
}

} // namespace

TEST(FrameQuery, RequestsTheFrameBlocks) {
    // The field first is the index of the first frame entry, which equals the number of stream
    // entries: 1 without a global table, 2 with one. The sizes list the frame's requests in table
    // order from there.
    struct Case {
        const char *name;
        uint8_t screen_packed; // bit 7: global table
        uint16_t screen_w;
        uint16_t frame_w, frame_h;
        uint8_t frame_packed; // bit 7: local table
        uint16_t target;      // 0: no scaling
        int32_t first;
        std::vector<int32_t> sizes;
    };
    // The first size is width times height. The sixth is the frame width divided by the factor,
    // rounded down, times 12: 10 gives 120, 100 / 3 = 33 gives 396, and 2 / 3 = 0 gives 0. A
    // seventh entry appears only with a local table, at 3 bytes per colour: 256 entries make 768.
    const Case cases[] = {
        {"global table, 10x10", 0x80, 10, 10, 10, 0x00, 0, 2, {100, 256, 8192, 4096, 4097, 120}},
        {"local table of 256",
         0x00,
         10,
         10,
         10,
         0x87,
         0,
         1,
         {100, 256, 8192, 4096, 4097, 120, 768}},
        {"both tables", 0x81, 10, 3, 5, 0x80, 0, 2, {15, 256, 8192, 4096, 4097, 36, 6}},
        {"factor 3, 100 wide", 0x00, 300, 100, 2, 0x00, 100, 1, {200, 256, 8192, 4096, 4097, 396}},
        {"narrower than the factor", 0x00, 300, 2, 2, 0x00, 100, 1, {4, 256, 8192, 4096, 4097, 0}},
        {"empty frame", 0x00, 10, 0, 7, 0x00, 0, 1, {0, 256, 8192, 4096, 4097, 0}},
    };
    for (const Case &c : cases) {
        for (size_t chunk : kChunks) {
            SCOPED_TRACE(testing::Message() << c.name << ", chunk " << chunk);
            // The low three bits n stand for 2 << n entries: 0x80 gives 2, 0x81 gives 4 and 0x87
            // gives 256.
            const int gct_entries = (c.screen_packed & 0x80) ? 2 << (c.screen_packed & 7) : 0;
            const int lct_entries = (c.frame_packed & 0x80) ? 2 << (c.frame_packed & 7) : 0;
            Session s(cat({head(c.screen_w, c.screen_w, c.screen_packed),
                           table(gct_entries),
                           descriptor(0, 0, c.frame_w, c.frame_h, c.frame_packed),
                           table(lct_entries),
                           image_data(),
                           {0x3B}}),
                      chunk);
            ASSERT_EQ(s.open(c.target != 0, c.target, c.target), GIFD_OK);
            GIF_mem_block stream_entries[2];
            std::memcpy(stream_entries, s.ctx.mem_blocks, sizeof(stream_entries));
            // A marker behind the longest request list. Two stream entries and seven frame entries
            // fill indices 0 to 8, so the query has no reason to touch entry 9.
            s.ctx.mem_blocks[9] = {1, 1, 1, &s};
            // A stale value that the query has to clear.
            s.ctx.frame_aux = 5;
            ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_OK);
            EXPECT_EQ(s.ctx.frame_aux, 0);
            // The query stops right behind the 10-byte descriptor. A local table is read only by
            // the setup, which is why the count checked after GIF_decoder_init_frame grows by 3
            // bytes per entry and the image data is still untouched.
            EXPECT_EQ(s.taken(), 13u + 3 * gct_entries + 10);
            ASSERT_EQ(s.ctx.mem_count, c.first + int32_t(c.sizes.size()));
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                const GIF_mem_block &e = s.ctx.mem_blocks[c.first + i];
                EXPECT_EQ(e.size, c.sizes[i]) << "entry " << c.first + i;
                EXPECT_EQ(e.attr1, 0);
                EXPECT_EQ(e.attr2, 2);
                EXPECT_EQ(e.base, nullptr);
            }
            EXPECT_EQ(
                std::memcmp(stream_entries, s.ctx.mem_blocks, sizeof(GIF_mem_block) * c.first), 0);
            EXPECT_EQ(s.ctx.mem_blocks[9].base, static_cast<void *>(&s));
            s.allocate(c.first);
            ASSERT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_OK);
            EXPECT_EQ(s.taken(), 13u + 3 * gct_entries + 10 + 3 * lct_entries);
            EXPECT_TRUE(s.guards_intact());
        }
    }
}

// Refusals of the frame query leave the memory table describing what it described before.
TEST(FrameQuery, RefusalsLeaveTheTable) {
    struct Case {
        const char *name;
        Bytes after_first_frame;
        int32_t status;
    };
    // Sizes are taken as signed 16-bit numbers: 0x8000 is -32768 and 0xFFFF is -1. The last two
    // inputs stop in the middle of a block, so the query has already read part of it when it gives
    // up.
    const Case cases[] = {
        {"trailer", {0x3B}, GIFD_END_OF_STREAM},
        {"not an introducer", {0x2A, 0x3B}, GIFD_ERR_BLOCK_TYPE},
        {"negative width", descriptor(0, 0, 0x8000, 1), GIFD_ERR_FRAME_SIZE},
        {"negative height", descriptor(0, 0, 1, 0xFFFF), GIFD_ERR_FRAME_SIZE},
        {"graphic control of size 3", {0x21, 0xF9, 0x03, 0, 0, 0, 0}, GIFD_ERR_GCE_SIZE},
        {"input ends in an extension", {0x21, 0xFE, 0x05, 'a'}, GIFD_ERR_TRUNCATED},
        {"input ends in a descriptor", {0x2C, 0x00}, GIFD_ERR_TRUNCATED},
    };
    for (const Case &c : cases) {
        for (size_t chunk : kChunks) {
            SCOPED_TRACE(testing::Message() << c.name << ", chunk " << chunk);
            Session s(cat({head(16, 16, 0x80), table(2), descriptor(1, 1, 4, 3), image_data(),
                           c.after_first_frame}),
                      chunk);
            ASSERT_EQ(s.open(), GIFD_OK);
            // The first frame is set up and decoded in full, so the table describes real frame
            // blocks that a refused query could damage.
            ASSERT_EQ(s.next_frame(), GIFD_OK);
            ASSERT_EQ(skip_image_data(&s.ctx), GIFD_OK);
            const Bytes before = snapshot(s.ctx);
            EXPECT_EQ(GIF_query_dec_mem_frame(&s.ctx), c.status);
            EXPECT_EQ(snapshot(s.ctx), before); // mem_count, entries and bases as they were
            // Two stream entries, the second for the global table, and the six of a frame without
            // a local table.
            EXPECT_EQ(s.ctx.mem_count, 8);
        }
    }
}

TEST(FrameQuery, TrailerRightAfterTheHead) {
    for (uint8_t packed : {uint8_t{0x00}, uint8_t{0x80}}) {
        // Zero bytes between blocks are passed over, so the trailer behind them is still found.
        // With no frame queried, the table keeps its stream entries alone.
        Session s(cat({head(4, 4, packed), table(packed ? 2 : 0), {0x00, 0x00, 0x3B}}));
        open_and_query(s, GIFD_END_OF_STREAM);
        EXPECT_EQ(s.ctx.mem_count, packed ? 2 : 1);
    }
}

TEST(FrameSetup, PublishesTheFrameAndResetsForTheNext) {
    // The first frame carries everything: a loop count, a graphic control with user input and
    // transparency, and interlacing through 0x40. The second has only a local table of four
    // entries, so whatever it publishes beyond that is a reset value or one kept for the whole
    // stream.
    const Bytes bytes = cat({head(30, 30, 0x80),
                             table(2),
                             loop_extension(3),
                             gce(0x06 | 0x01, 50, 9),
                             descriptor(6, 9, 4, 4, 0x40),
                             image_data(),
                             {0x00, 0x00}, // a terminator the decoder left, and padding
                             descriptor(0, 0, 2, 2, 0x81),
                             table(4),
                             image_data(),
                             {0x3B}});
    for (size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        Session s(bytes, chunk);
        ASSERT_EQ(s.open(1, 10, 10), GIFD_OK); // factor 3
        // A leftover from the host's side; the setup must start each frame at pass 0. The same is
        // done with 3 before the second frame.
        s.ctx.interlace_pass = 2;
        ASSERT_EQ(s.next_frame(), GIFD_OK);
        EXPECT_EQ(s.ctx.delay_time, 50);
        EXPECT_EQ(s.ctx.transparent_index, 9);
        EXPECT_EQ(s.ctx.user_input_flag, 1);
        EXPECT_EQ(s.ctx.loop_count, 3);
        EXPECT_EQ(s.ctx.interlace, 1);
        EXPECT_EQ(s.ctx.interlace_pass, 0);
        EXPECT_EQ(s.ctx.lct_flag, 0);
        // The position divided by the factor of 3: 6 becomes 2 and 9 becomes 3.
        EXPECT_EQ(s.ctx.frame_left_scaled, 2);
        EXPECT_EQ(s.ctx.frame_top_scaled, 3);
        EXPECT_EQ(s.ctx.scaled_screen_width, s.ctx.scaled_width);
        EXPECT_EQ(s.ctx.scaled_screen_height, 10);
        const gif_stream_state *st = s.ctx.state;
        // The setup hands the delay of 50 to the context and leaves 10 in the state record for the
        // following frame, which publishes it if no graphic control replaces it.
        EXPECT_EQ(st->block.delay_time, 10);
        EXPECT_EQ(st->block.gce_flags, 0x00); // every per-frame bit taken over by the frame
        // The blocks are bound in the order of the requests. The global table occupies entry 1, so
        // the frame's first block is entry 2.
        EXPECT_EQ(st->index_buffer, s.blocks[2]->data());
        EXPECT_EQ(st->block_buffer, s.blocks[3]->data());
        EXPECT_EQ(static_cast<void *>(st->prefix_table), s.blocks[4]->data());
        EXPECT_EQ(st->suffix_table, s.blocks[5]->data());
        EXPECT_EQ(st->pixel_stack, s.blocks[6]->data());
        EXPECT_EQ(static_cast<void *>(st->accumulators), s.blocks[7]->data());

        ASSERT_EQ(skip_image_data(&s.ctx), GIFD_OK);
        s.ctx.interlace_pass = 3;
        ASSERT_EQ(s.next_frame(), GIFD_OK);
        EXPECT_EQ(s.ctx.delay_time, 10); // no graphic control of its own
        EXPECT_EQ(s.ctx.user_input_flag, 0);
        EXPECT_EQ(s.ctx.loop_count, 3); // published again
        EXPECT_EQ(s.ctx.interlace, 0);
        EXPECT_EQ(s.ctx.interlace_pass, 0);
        EXPECT_EQ(s.ctx.lct_flag, 1);
        EXPECT_EQ(s.ctx.lct_size, 1);
        EXPECT_EQ(s.ctx.frame_left_scaled, 0);
        // The state record is the one from the first frame, so the pointer taken then still
        // serves. The local table follows the six fixed blocks: 2 + 6 = 8.
        ASSERT_EQ(st->local_color_table, s.blocks[8]->data());
        // Entry 3 comes as R, G, B = 3, 4, 5 and is stored reversed, so byte 9 holds 5 and byte 11
        // holds 3.
        EXPECT_EQ(st->local_color_table[9], 5); // entry 3 held B, G, R
        EXPECT_EQ(st->local_color_table[11], 3);
        ASSERT_EQ(skip_image_data(&s.ctx), GIFD_OK);
        EXPECT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_END_OF_STREAM);
        EXPECT_EQ(s.ctx.mem_count, 9); // still the last frame's entries
    }
}

// A first frame with no extensions before it publishes zeros, whatever the host's block held.
TEST(FrameSetup, FirstFrameStartValues) {
    Session s(cat({head(8, 8, 0x00), descriptor(0, 0, 8, 8), image_data(), {0x3B}}));
    // The steps are written out because the state block has to be filled with 0xFF between the
    // query, which gives its size, and the init, which must clear what it later relies on.
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    s.allocate(0);
    std::memset(s.blocks[0]->data(), 0xFF, s.blocks[0]->size());
    // The query has read from the stream, and the init starts at its first byte again.
    s.feed.restart();
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
    // Values in the context itself are overwritten as well. The delay becomes 0 here, not 10: the
    // reset value applies only after a frame has been set up.
    s.ctx.delay_time = s.ctx.loop_count = 1234;
    s.ctx.user_input_flag = 1;
    s.ctx.transparent_index = 77;
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    EXPECT_EQ(s.ctx.delay_time, 0);
    EXPECT_EQ(s.ctx.loop_count, 0);
    EXPECT_EQ(s.ctx.user_input_flag, 0);
    EXPECT_EQ(s.ctx.transparent_index, 0);
    EXPECT_EQ(s.ctx.state->block.gce_flags, 0);
}

// Refusals of the frame setup touch nothing and read nothing, and can be repeated.
TEST(FrameSetup, RepeatableRefusals) {
    struct Case {
        const char *name;
        int entry; // offset from the first frame entry
        size_t misalign;
        int32_t status;
    };
    // Offsets count from the index buffer at 0; the prefix table is 2, the accumulators 5 and the
    // local table 6. Only the first two of the latter need an aligned address, the byte buffers
    // take any. A request of 0 bytes still needs a non-null base.
    const Case cases[] = {
        {"null index buffer", 0, 0, GIFD_ERR_NULL_BLOCK},
        {"null accumulators of size 0", 5, 0, GIFD_ERR_NULL_BLOCK},
        {"null local table", 6, 0, GIFD_ERR_NULL_BLOCK},
        {"misaligned prefix table", 2, 1, GIFD_ERR_ALIGNMENT},
        {"misaligned accumulators", 5, 2, GIFD_ERR_ALIGNMENT},
        {"misaligned index buffer is fine", 0, 1, GIFD_OK},
        {"misaligned local table is fine", 6, 3, GIFD_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(
            cat({head(300, 300, 0x00), descriptor(0, 0, 2, 2, 0x80), table(2), image_data()}));
        open_and_query(s, GIFD_OK, 1, 100); // factor 3: the accumulators ask for 0 bytes
        s.allocate(1);
        GIF_mem_block &e = s.ctx.mem_blocks[1 + c.entry];
        if (c.misalign) {
            // Puts a block of the same size at a shifted address, so alignment is the only thing
            // wrong with it.
            s.blocks[1 + c.entry] = std::make_unique<GuardedBlock>(e.size, c.misalign);
            e.base = s.blocks[1 + c.entry]->data();
        } else {
            e.base = nullptr;
        }
        const Bytes before = snapshot(s.ctx);
        const size_t taken = s.taken();
        EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), c.status);
        if (c.status == GIFD_OK) continue;
        EXPECT_EQ(snapshot(s.ctx), before);
        EXPECT_EQ(s.taken(), taken);
        // Supplies proper blocks again. The second attempt then reads the whole local table, two
        // entries of 3 bytes, because the refused one had taken nothing from the stream.
        s.allocate(1);
        EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_OK);
        EXPECT_EQ(s.taken(), taken + 6);
    }
}

// A failure in the local table leaves the frame published and bound, the table partly read.
TEST(FrameSetup, FailureInTheLocalTable) {
    const Bytes bytes =
        cat({head(8, 8, 0x00), gce(0, 25, 0), descriptor(0, 0, 8, 8, 0x82), table(8)});
    Session s(bytes, 2);
    open_and_query(s);
    s.allocate(1);
    // The table is the last 24 bytes, so this point is 19 bytes into it: six whole entries and the
    // R of the next.
    s.feed.fail_at = long(bytes.size()) - 5; // after the first byte of the seventh entry
    EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), kFeedFailure);
    // Already published although the call failed: attributes and bindings are set before the first
    // table byte is read.
    EXPECT_EQ(s.ctx.delay_time, 25);
    EXPECT_EQ(s.ctx.lct_flag, 1);
    const gif_stream_state *st = s.ctx.state;
    ASSERT_EQ(st->local_color_table, s.blocks[7]->data());
    EXPECT_EQ(st->local_color_table[3 * 5 + 2], 5); // entry 5 read
    // The stored order is B, G, R, so the one byte that arrived, R = 6, is at offset 2, while the
    // G at offset 1 never came.
    EXPECT_EQ(st->local_color_table[3 * 6 + 1], 0); // entry 6 only partly
    EXPECT_EQ(st->local_color_table[3 * 6 + 2], 6);
}

// Frame calls before a stream is bound find no state record: the query left none.
TEST(FrameSetup, CallsBeforeTheStreamIsBoundAreRefused) {
    // Only the stream query has run, so the context has no state record yet. Both calls report
    // that as a null block and not as a call out of order.
    Session s(cat({head(8, 8, 0x00), {0x3B}}));
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    EXPECT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_ERR_NULL_BLOCK);
    EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_ERR_NULL_BLOCK);
}

// The entries bound are those the query requested, as the library counted them: a block
// missing for the local table is refused, and a count the host rewrote changes nothing.
TEST(FrameSetup, MissingRequestsAreRefused) {
    Session s(cat({head(8, 8, 0x00), descriptor(0, 0, 2, 2, 0x80), table(2)}));
    open_and_query(s);
    s.allocate(1);
    // Entry 0 is the state record and entries 1 to 6 are the fixed frame blocks, which leaves 7
    // for the local table.
    void *const local_table = s.ctx.mem_blocks[7].base;
    s.ctx.mem_blocks[7].base = nullptr; // the host gave no block for the last entry
    EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_ERR_NULL_BLOCK);
    s.ctx.mem_blocks[7].base = local_table;
    // The count and sizes are rewritten after the query. The blocks themselves are still as large
    // as requested, so a setup that relies on the library's own count succeeds.
    s.ctx.mem_count = 1;
    for (int i = 1; i < 8; ++i) s.ctx.mem_blocks[i].size = 1;
    EXPECT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_OK);
}
