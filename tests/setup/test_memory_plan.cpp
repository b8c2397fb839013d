// The memory plan the header and docs/protocol.md publish, held against the requests the library
// makes: block 0's size on this target, the global and local tables', and every frame entry's
// from the frame's published fields, on every file of the shared corpus (manifest order), at
// full size and reduced.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif_dec.h"
#include "record/stream_state.h"
#include "test_session.h"

using namespace gif_dec;

namespace {

// Block 0 as the manual states it: ARM11 (both float ABIs; the size-first build GIFDEC_SMALL
// apart) and x86-64. A change of the stream record changes these, and the header's and
// docs/protocol.md's figures with them.
#if defined(GIFDEC_SMALL) && GIFDEC_SMALL
constexpr int32_t kArm11StreamBlock = 26656;
#else
constexpr int32_t kArm11StreamBlock = 19488;
#endif
constexpr int32_t kDocumentedStreamBlock = sizeof(void *) == 4 ? kArm11StreamBlock : 43152;
constexpr int32_t kFixedFrameBytes[4] = {256, 8192, 4096, 4097};

int32_t table_bytes(int size_field) { return 3 * (2 << size_field); }

// Checks one stream's requests; returns the frames looked at.
int check_stream(const std::vector<uint8_t> &gif, bool reduced) {
    testhost::Session s(gif);
    if (GIF_query_dec_mem(&s.ctx) != GIFD_OK) return 0;
    EXPECT_EQ(s.ctx.mem_blocks[0].size, kDocumentedStreamBlock);
    const int32_t gct_request = s.ctx.mem_count == 2 ? s.ctx.mem_blocks[1].size : -1;
    const uint16_t w =
        static_cast<uint16_t>(s.ctx.screen_width / 2 > 0 ? s.ctx.screen_width / 2 : 1);
    const uint16_t h =
        static_cast<uint16_t>(s.ctx.screen_height / 2 > 0 ? s.ctx.screen_height / 2 : 1);
    if (reduced ? s.open(1, w, h) != GIFD_OK : s.open() != GIFD_OK) return 0;
    if (s.ctx.gct_flag) {
        EXPECT_EQ(gct_request, table_bytes(s.ctx.gct_size));
    } else {
        EXPECT_EQ(gct_request, -1);
    }
    const int32_t factor = s.ctx.state->scale_factor;
    EXPECT_EQ(s.ctx.scaled_width, s.ctx.screen_width / factor);
    std::vector<uint8_t> picture(static_cast<size_t>(s.ctx.scaled_width) *
                                 static_cast<size_t>(s.ctx.scaled_height) * 2);
    s.ctx.output_format = GIF_OUT_RGB565;
    int frames = 0;
    while (s.next_frame() == GIFD_OK) {
        const int first = s.first_frame_entry();
        const int32_t status = GIF_decode(&s.ctx, picture.data());
        // The requests stay in the table until the next frame query; the frame's published
        // fields are complete once GIF_decode has latched it.
        EXPECT_EQ(s.ctx.mem_count, first + 6 + (s.ctx.lct_flag ? 1 : 0));
        const GIF_mem_block *m = s.ctx.mem_blocks + first;
        EXPECT_EQ(m[0].size, int32_t{s.ctx.frame_width} * s.ctx.frame_height);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(m[1 + k].size, kFixedFrameBytes[k]);
        }
        EXPECT_EQ(m[5].size, 12 * (s.ctx.frame_width / factor));
        if (s.ctx.lct_flag) {
            EXPECT_EQ(m[6].size, table_bytes(s.ctx.lct_size));
        }
        ++frames;
        if (status != GIFD_FRAME_DONE) break;
    }
    return frames;
}

TEST(MemoryPlan, RequestsFollowThePublishedFormulasOnEveryCorpusFile) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    const std::vector<std::string> files = testhost::corpus_files();
    ASSERT_FALSE(files.empty());
    int frames = 0;
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> gif = testhost::read_file(path);
        frames += check_stream(gif, false);
        frames += check_stream(gif, true);
        if (testing::Test::HasFailure()) return; // one file's story is enough
    }
    EXPECT_GT(frames, static_cast<int>(files.size()));
}

// Block 0 is the stream record and its tables: the figure the manual gives for this target.
TEST(MemoryPlan, StreamBlockIsTheDocumentedSize) {
    EXPECT_EQ(static_cast<int32_t>(GIF_STREAM_BLOCK_BYTES), kDocumentedStreamBlock)
        << "the stream record changed size: update the header's and docs/protocol.md's figure";
}

} // namespace
