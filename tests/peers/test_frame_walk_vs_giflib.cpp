// Frame discovery against giflib as an independent reader: every well-formed corpus file is
// walked frame by frame to its trailer with the frame query and the frame setup, and each
// frame's rectangle, interlace flag, local-table flag, delay, transparency and disposal
// method must be what giflib's DGifSlurp and DGifExtensionToGCB find, both in the library's
// records and in the frame facts (GIF_get_frame_info) before and after the frame's GIF_decode.
//
// The only differences allowed are this library's own rules: a later frame without a graphic
// control extension gets a delay of 10 (the first one 0); of several graphic control
// extensions before one image the last counts; screens and frames above 32767 pixels, and a
// graphic control block size other than 4, are refused with their status codes. Files giflib
// refuses are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "giflib_oracle.h"
#include "reader/pull_input.h"
#include "reader/sub_blocks.h"
#include "record/stream_state.h"
#include "test_session.h"

using namespace gif_dec;

namespace {

using giflib_oracle::Bytes;

struct Frame {
    int left, top, width, height;
    bool interlace, local_table;
    int delay, transparent, disposal;
    bool graphic_control;

    bool operator==(const Frame &o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height &&
               interlace == o.interlace && local_table == o.local_table && delay == o.delay &&
               transparent == o.transparent && disposal == o.disposal &&
               graphic_control == o.graphic_control;
    }
};

void PrintTo(const Frame &f, std::ostream *os) {
    *os << "{" << f.left << "," << f.top << " " << f.width << "x" << f.height << " interlace "
        << f.interlace << " local " << f.local_table << " delay " << f.delay << " transparent "
        << f.transparent << " disposal " << f.disposal << " gce " << f.graphic_control << "}";
}

// ---- giflib's view ------------------------------------------------------------------------

// The frames' attributes as giflib reports them, with this library's rule for a frame without
// a graphic control extension: delay 0 when it is the first, 10 after that.
std::vector<Frame> peer_frames(const giflib_oracle::Stream &peer) {
    std::vector<Frame> frames;
    for (const giflib_oracle::Frame &g : peer.frames) {
        const int delay = g.has_gcb ? g.delay : frames.empty() ? 0 : 10;
        frames.push_back({g.left, g.top, g.width, g.height, g.interlace, !g.local_table.empty(),
                          delay, g.transparent, g.disposal, g.has_gcb});
    }
    return frames;
}

// ---- this library's view --------------------------------------------------------------------

struct Walk {
    int32_t status = GIFD_OK; // of the call that ended the walk
    bool in_open = false;     // the stream setup refused the stream
    std::vector<Frame> frames;
};

// Decodes the frame into a scratch picture: the next frame query only follows a decoded frame.
int32_t pass_over_image(GIF_decoder_context *ctx) {
    std::vector<uint8_t> picture(size_t(ctx->scaled_width) * size_t(ctx->scaled_height) * 3 + 1);
    ctx->output_format = GIF_OUT_RGB888;
    const int32_t status = GIF_decode(ctx, picture.data());
    return status == GIFD_FRAME_DONE ? GIFD_OK : status;
}

// The frame as GIF_get_frame_info reports it.
Frame facts_of(const GIF_decoder_context &ctx) {
    GIF_frame_info info{};
    info.size = sizeof(info);
    EXPECT_EQ(GIF_get_frame_info(&ctx, &info), GIFD_OK);
    return {static_cast<uint16_t>(info.left),
            static_cast<uint16_t>(info.top),
            info.width,
            info.height,
            info.interlace != 0,
            info.has_local_table != 0,
            info.delay_time,
            info.transparent_flag ? info.transparent_index : -1,
            info.disposal_method,
            info.has_graphic_control != 0};
}

Walk walk(const Bytes &bytes, size_t chunk) {
    Walk w;
    testhost::Session s(bytes, chunk);
    w.status = s.open();
    if (w.status != GIFD_OK) {
        w.in_open = true;
        return w;
    }
    for (;;) {
        w.status = s.next_frame();
        if (w.status != GIFD_OK) break;
        const gif_block_header &b = s.ctx.state->block;
        const gif_frame_record &set_up = s.ctx.state->own.pending; // the frame's graphic control
        const bool transparent = set_up.transparent_flag != 0;
        const Frame recorded = {static_cast<uint16_t>(b.left),
                                static_cast<uint16_t>(b.top),
                                b.width,
                                b.height,
                                s.ctx.interlace != 0,
                                s.ctx.lct_flag != 0,
                                s.ctx.delay_time,
                                transparent ? s.ctx.transparent_index : -1,
                                set_up.disposal_method,
                                set_up.graphic_control != 0};
        const Frame before = facts_of(s.ctx);
        EXPECT_EQ(before, recorded) << "frame facts before GIF_decode";
        w.frames.push_back(before);
        w.status = pass_over_image(&s.ctx);
        if (w.status != GIFD_OK) break;
        EXPECT_EQ(facts_of(s.ctx), before) << "frame facts after GIF_decode";
    }
    return w;
}

} // namespace

TEST(FrameWalkVsGiflib, EveryValidCorpusFile) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    // Buffers of many sizes, so that every kind of block meets a buffer boundary somewhere.
    const size_t chunks[] = {1, 3, 64, 4096, SIZE_MAX};
    int compared = 0, giflib_refused = 0, documented = 0;
    size_t index = 0;
    for (const std::string &path : giflib_oracle::files_in(corpus + "/valid")) {
        const size_t chunk = chunks[index++ % (sizeof(chunks) / sizeof(chunks[0]))];
        SCOPED_TRACE(testing::Message() << path << ", chunk " << chunk);
        const Bytes bytes = testhost::read_file(path);
        ASSERT_FALSE(bytes.empty());
        const giflib_oracle::Stream peer = giflib_oracle::slurp(bytes);
        if (!peer.accepted) {
            ++giflib_refused;
            continue;
        }
        const std::vector<Frame> expected = peer_frames(peer);
        const Walk w = walk(bytes, chunk);
        if (w.status != GIFD_END_OF_STREAM) {
            EXPECT_TRUE(
                giflib_oracle::documented_refusal(peer, w.in_open, w.status, w.frames.size()))
                << "status " << w.status << " after " << w.frames.size() << " frames";
            ASSERT_LE(w.frames.size(), expected.size());
            EXPECT_TRUE(std::equal(w.frames.begin(), w.frames.end(), expected.begin()));
            ++documented;
            continue;
        }
        ++compared;
        ASSERT_EQ(w.frames.size(), expected.size());
        for (size_t i = 0; i < w.frames.size(); ++i)
            EXPECT_EQ(w.frames[i], expected[i]) << "frame " << i;
    }
    std::printf("[ corpus   ] %d files walked to the trailer, %d refused by documented rules, "
                "%d refused by giflib\n",
                compared, documented, giflib_refused);
    EXPECT_GT(compared, 0);
}
