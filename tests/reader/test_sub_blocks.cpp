// Data sub-block framing: read one (copied, or in place where it lies in one buffer), or skip up
// to and including the terminator.
#include <gtest/gtest.h>

#include "reader/sub_blocks.h"
#include "reader_rig.h"

using namespace gif_dec;

using readertest::concat;
using readertest::Rig;

namespace {

std::vector<uint8_t> sub_block(uint8_t length, uint8_t fill) {
    std::vector<uint8_t> v(1 + length, fill);
    v[0] = length;
    return v;
}

} // namespace

TEST(SubBlocks, SkipStopsRightAfterTheTerminator) {
    const auto bytes = concat({sub_block(200, 0x00), sub_block(255, 0x21), {0x00, 0x3B}});
    for (size_t chunk : readertest::chunk_sizes()) {
        Rig rig(bytes, chunk);
        ASSERT_EQ(gif_skip_sub_blocks(&rig.ctx), GIFD_OK);
        EXPECT_EQ(rig.taken(), bytes.size() - 1) << chunk;
    }
}

// Cut anywhere, the framing reports the end instead of reading on.
TEST(SubBlocks, EndOfInputInsideTheFramingIsTruncation) {
    const auto whole = concat({sub_block(3, 0x11), sub_block(2, 0x22), {0x00}});
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
        Rig skip(part);
        EXPECT_EQ(gif_skip_sub_blocks(&skip.ctx), GIFD_ERR_TRUNCATED);
        EXPECT_EQ(skip.taken(), cut);
        Rig read(part);
        uint8_t dest[255];
        const uint8_t *at = nullptr;
        int32_t length = 0;
        int32_t status = GIFD_OK;
        for (int i = 0; i < 3 && status == GIFD_OK; ++i)
            status = gif_read_sub_block(&read.ctx, dest, &at, &length);
        EXPECT_EQ(status, GIFD_ERR_TRUNCATED);
    }
}

// Cut inside a sub-block, the reader still hands out the bytes that arrived, and says how many,
// whether they lie in one buffer (read in place) or arrive a few at a time (copied).
TEST(SubBlocks, CutInsideASubBlockGivesTheBytesThatArrived) {
    const auto whole = concat({sub_block(3, 0x11), sub_block(200, 0x22), {0x00}});
    for (size_t chunk : readertest::chunk_sizes()) {
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << " cut " << cut);
            std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
            Rig read(part, chunk);
            std::vector<uint8_t> dest(255, 0);
            const uint8_t *at = nullptr;
            int32_t length = -1;
            int32_t status = GIFD_OK;
            size_t start = 0; // of the sub-block being read
            while (status == GIFD_OK) {
                start = read.taken();
                status = gif_read_sub_block(&read.ctx, dest.data(), &at, &length);
            }
            EXPECT_EQ(status, GIFD_ERR_TRUNCATED);
            const int32_t arrived = cut > start ? static_cast<int32_t>(cut - start - 1) : 0;
            EXPECT_EQ(length, arrived);
            const uint8_t fill = start == 0 ? 0x11 : 0x22;
            for (int32_t i = 0; i < arrived; ++i) ASSERT_EQ(at[i], fill) << i;
        }
    }
}

// One sub-block at a time, the same lengths and bytes however the input arrives, and where they
// are: a sub-block that lies in one buffer is read in place, one cut across buffers is copied
// (and nothing beyond it is written).
TEST(SubBlocks, ReadsOneSubBlockAtATimeInPlaceWhereItLiesInOneBuffer) {
    const auto bytes = concat({sub_block(255, 0xAB), sub_block(1, 0xCD), {0x00}});
    const size_t chunks[] = {1, 2, 3, 7, 100, 256, bytes.size(), SIZE_MAX};
    for (size_t chunk : chunks) {
        SCOPED_TRACE(chunk);
        Rig rig(bytes, chunk);
        std::vector<uint8_t> dest(256, 0);
        const uint8_t *at = nullptr;
        int32_t length = -1;
        ASSERT_EQ(gif_read_sub_block(&rig.ctx, dest.data(), &at, &length), GIFD_OK);
        ASSERT_EQ(length, 255);
        for (int32_t i = 0; i < length; ++i) ASSERT_EQ(at[i], 0xAB) << i;
        EXPECT_EQ(at == dest.data(), chunk < 256);
        EXPECT_EQ(dest[255], 0x00); // nothing copied beyond the sub-block
        ASSERT_EQ(gif_read_sub_block(&rig.ctx, dest.data(), &at, &length), GIFD_OK);
        ASSERT_EQ(length, 1);
        EXPECT_EQ(at[0], 0xCD);
        EXPECT_EQ(at == dest.data(), chunk == 1); // only then does its byte start a buffer
        ASSERT_EQ(gif_read_sub_block(&rig.ctx, dest.data(), &at, &length), GIFD_OK);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(at, dest.data());
        EXPECT_EQ(rig.taken(), bytes.size());
    }
}
