// The pull buffer: when the host is asked for bytes, what a fetch hands out, and how the end of
// the input and host failures come back.
#include <gtest/gtest.h>

#include "reader/pull_input.h"
#include "reader_rig.h"

using namespace gif_dec;

using readertest::kHostStatus;
using readertest::Rig;

namespace {

std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

} // namespace

// The host is asked exactly once per buffer, and only at the fetch after its last byte.
TEST(PullInput, AsksTheHostOnlyWhenTheBufferIsUsedUp) {
    Rig rig(counting_bytes(10), 4);
    uint8_t b = 0;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(ReadINT8little(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(rig.calls, 1);
    ASSERT_EQ(GIF_read_byte_header(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(rig.calls, 2);
    EXPECT_EQ(b, rig.bytes[4]);
}

TEST(PullInput, AnyDeliverySizeHandsOutTheSameBytes) {
    const std::vector<uint8_t> bytes = counting_bytes(23);
    for (size_t chunk : readertest::chunk_sizes()) {
        SCOPED_TRACE(chunk);
        Rig rig(bytes, chunk);
        std::vector<uint8_t> got;
        uint16_t wide = 0;
        ASSERT_EQ(ReadINT16little(&rig.ctx, &wide), GIFD_OK); // its bytes may lie in two buffers
        got.push_back(static_cast<uint8_t>(wide));
        got.push_back(static_cast<uint8_t>(wide >> 8));
        uint8_t b = 0;
        while (got.size() < bytes.size() && ReadINT8little(&rig.ctx, &b) == GIFD_OK)
            got.push_back(b);
        EXPECT_EQ(got, bytes);
        const size_t expected_calls = chunk == SIZE_MAX ? 1 : (bytes.size() + chunk - 1) / chunk;
        EXPECT_EQ(rig.calls, static_cast<int>(expected_calls));
    }
}

TEST(PullInput, Int16IsLittleEndianAndWrittenOnlyWhenWhole) {
    Rig rig({0x34, 0x12, 0xFF});
    uint16_t v = 0xBEEF;
    ASSERT_EQ(ReadINT16little(&rig.ctx, &v), GIFD_OK);
    EXPECT_EQ(v, 0x1234);
    v = 0xBEEF;
    EXPECT_EQ(ReadINT16little(&rig.ctx, &v), GIFD_ERR_TRUNCATED); // one byte left
    EXPECT_EQ(v, 0xBEEF);
    EXPECT_EQ(rig.taken(), 3u);
}

// Every way the host can deliver nothing: the fetch says so, stores nothing, and asking again
// neither loops nor reads anything outside what the host delivered.
TEST(PullInput, AnInputThatDeliversNoByteIsTruncation) {
    struct Case {
        const char *name;
        size_t stream_bytes;
        int32_t end_count;
        bool null_data;
    };
    const Case cases[] = {
        {"empty stream", 0, 0, false},
        {"end after a buffer", 3, 0, false},
        {"negative count at the start", 0, -5, false},
        {"negative count after a buffer", 3, -1, false},
        {"null buffer", 3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(counting_bytes(c.stream_bytes));
        rig.end_count = c.end_count;
        rig.null_data = c.null_data;
        uint8_t b = 0;
        for (size_t i = 0; i < c.stream_bytes && !c.null_data; ++i)
            ASSERT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_OK);
        b = 0x5A;
        EXPECT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_ERR_TRUNCATED);
        EXPECT_EQ(ReadINT8little(&rig.ctx, &b), GIFD_ERR_TRUNCATED);
        EXPECT_EQ(b, 0x5A);
        uint8_t run[4] = {};
        EXPECT_EQ(gif_fetch_bytes(&rig.ctx, run, 4), GIFD_ERR_TRUNCATED);
        EXPECT_EQ(gif_skip_bytes(&rig.ctx, 4), GIFD_ERR_TRUNCATED);
        EXPECT_LE(rig.calls, 4);
    }
}

// After a used-up buffer an empty answer leaves the position at the old count, so later
// fetches report the end without calling the host again.
TEST(PullInput, EndAfterABufferIsNotAskedAgain) {
    Rig rig(counting_bytes(2));
    uint8_t b = 0;
    ASSERT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_OK);
    ASSERT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_ERR_TRUNCATED);
    EXPECT_EQ(rig.calls, 2);
    EXPECT_EQ(rig.st.input_pos, 2);
    EXPECT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_ERR_TRUNCATED);
    EXPECT_EQ(rig.calls, 2);
}

TEST(PullInput, HostStatusComesBackUnchanged) {
    Rig rig(counting_bytes(8), 3);
    rig.fail_at = 3;
    uint8_t b = 0;
    uint16_t w = 0x1111;
    ASSERT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_OK);
    ASSERT_EQ(gif_fetch_byte(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(ReadINT16little(&rig.ctx, &w), kHostStatus); // second byte never arrives
    EXPECT_EQ(w, 0x1111);
    EXPECT_EQ(GIF_read_byte_header(&rig.ctx, &b), kHostStatus);
    uint8_t run[2];
    EXPECT_EQ(gif_fetch_bytes(&rig.ctx, run, 2), kHostStatus);
    EXPECT_EQ(gif_skip_bytes(&rig.ctx, 1), kHostStatus);
}

TEST(PullInput, RequestSetsThePositionOnlyForANonEmptyBuffer) {
    struct Case {
        size_t stream_bytes;
        int32_t end_count;
        long fail_at;
        int32_t status;
        int32_t pos_after;
    };
    // The position starts at 9, as if a buffer of 9 bytes had been used up.
    const Case cases[] = {
        {4, 0, -1, GIFD_OK, 0},    // a new buffer starts at its first byte
        {0, 0, -1, GIFD_OK, 9},    // an empty answer keeps the position
        {0, -2, -1, GIFD_OK, 0},   // a negative count is nonzero: position 0, no byte
        {4, 0, 0, kHostStatus, 9}, // a failure touches nothing
    };
    for (const Case &c : cases) {
        Rig rig(counting_bytes(c.stream_bytes));
        rig.end_count = c.end_count;
        rig.fail_at = c.fail_at;
        rig.st.input_pos = 9;
        rig.st.input_size = 9;
        EXPECT_EQ(GIF_req_data(&rig.ctx), c.status);
        EXPECT_EQ(rig.st.input_pos, c.pos_after);
        EXPECT_EQ(rig.calls, 1);
    }
}

TEST(PullInput, RunsAreCopiedAcrossBuffers) {
    const std::vector<uint8_t> bytes = counting_bytes(20);
    for (size_t chunk : readertest::chunk_sizes()) {
        SCOPED_TRACE(chunk);
        Rig rig(bytes, chunk);
        std::vector<uint8_t> dest(20, 0);
        ASSERT_EQ(gif_fetch_bytes(&rig.ctx, dest.data(), 0), GIFD_OK);
        EXPECT_EQ(rig.calls, 0);
        ASSERT_EQ(gif_skip_bytes(&rig.ctx, 5), GIFD_OK);
        ASSERT_EQ(gif_fetch_bytes(&rig.ctx, dest.data(), 12), GIFD_OK);
        EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 12, bytes.begin() + 5));
        // Three bytes are left: the run stops there, keeping what it copied.
        std::fill(dest.begin(), dest.end(), 0);
        EXPECT_EQ(gif_fetch_bytes(&rig.ctx, dest.data(), 5), GIFD_ERR_TRUNCATED);
        EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 3, bytes.begin() + 17));
        EXPECT_EQ(dest[3], 0);
        EXPECT_EQ(rig.taken(), 20u);
    }
}
