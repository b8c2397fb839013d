// Frame discovery against giflib as an independent reader: every well-formed corpus file is
// walked frame by frame to its trailer with the frame query and the frame setup, and each
// frame's rectangle, interlace flag, local-table flag, delay, transparency and disposal
// method must be what giflib's DGifSlurp and DGifExtensionToGCB find.
//
// The only differences allowed are this library's own rules: a later frame without a graphic
// control extension gets a delay of 10 (the first one 0); of several graphic control
// extensions before one image the last counts; screens and frames above 32767 pixels, and a
// graphic control block size other than 4, are refused with their status codes. Files giflib
// refuses are left out.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/pull_input.h"
#include "reader/sub_blocks.h"
#include "setup/stream_state.h"
#include "test_session.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Frame {
    int left, top, width, height;
    bool interlace, local_table;
    int delay, transparent, disposal;

    bool operator==(const Frame &o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height &&
               interlace == o.interlace && local_table == o.local_table && delay == o.delay &&
               transparent == o.transparent && disposal == o.disposal;
    }
};

void PrintTo(const Frame &f, std::ostream *os) {
    *os << "{" << f.left << "," << f.top << " " << f.width << "x" << f.height
        << " interlace " << f.interlace << " local " << f.local_table << " delay " << f.delay
        << " transparent " << f.transparent << " disposal " << f.disposal << "}";
}

// ---- giflib's view ------------------------------------------------------------------------

struct Peer {
    bool accepted = false;
    int screen_width = 0, screen_height = 0;
    std::vector<Frame> frames;
    std::vector<bool> odd_gce; // per frame: a graphic control block whose size is not 4
};

struct MemoryInput {
    const Bytes *data;
    size_t pos;
};

int read_memory(GifFileType *gif, GifByteType *dst, int n) {
    MemoryInput *in = static_cast<MemoryInput *>(gif->UserData);
    size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), in->data->size() - in->pos);
    std::memcpy(dst, in->data->data() + in->pos, take);
    in->pos += take;
    return static_cast<int>(take);
}

// The frame's attributes as giflib reports them, with this library's rules for the frame's
// graphic control: the last extension before the image counts, and a frame without one gets
// delay 0 when it is the first and 10 after that.
Frame peer_frame(const SavedImage &image, int index, bool *odd_gce) {
    const GifImageDesc &d = image.ImageDesc;
    Frame f{d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap != nullptr,
            index == 0 ? 0 : 10, -1, 0};
    *odd_gce = false;
    const ExtensionBlock *last = nullptr;
    for (int i = 0; i < image.ExtensionBlockCount; ++i)
        if (image.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE) last = &image.ExtensionBlocks[i];
    for (int i = 0; i < image.ExtensionBlockCount; ++i)
        if (image.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE &&
            image.ExtensionBlocks[i].ByteCount != 4)
            *odd_gce = true;
    GraphicsControlBlock gcb;
    if (last && DGifExtensionToGCB(last->ByteCount, last->Bytes, &gcb) == GIF_OK) {
        f.delay = gcb.DelayTime;
        f.transparent = gcb.TransparentColor;
        f.disposal = gcb.DisposalMode;
    }
    return f;
}

Peer slurp(const Bytes &bytes) {
    Peer peer;
    MemoryInput in{&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&in, read_memory, &error);
    if (!gif) return peer;
    if (DGifSlurp(gif) == GIF_OK) {
        peer.accepted = true;
        peer.screen_width = gif->SWidth;
        peer.screen_height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            bool odd = false;
            peer.frames.push_back(peer_frame(gif->SavedImages[i], i, &odd));
            peer.odd_gce.push_back(odd);
        }
    }
    DGifCloseFile(gif, &error);
    return peer;
}

// ---- this library's view --------------------------------------------------------------------

struct Walk {
    int32_t status = GIFD_OK; // of the call that ended the walk
    bool in_open = false;      // the stream setup refused the stream
    std::vector<Frame> frames;
};

// Passes over the image data as the decoder takes it, and clears the transparency and
// disposal bits as the decoder does once it has latched them, so the walk needs no picture.
int32_t pass_over_image(GIF_decoder_context *ctx) {
    uint8_t code_size = 0;
    int32_t status = gif_fetch_byte(ctx, &code_size);
    if (status == GIFD_OK) status = gif_skip_sub_blocks(ctx);
    ctx->state->block.gce_flags &= static_cast<uint8_t>(~0x1D);
    return status;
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
        const bool transparent = b.gce_flags & 0x01;
        w.frames.push_back({static_cast<uint16_t>(b.left), static_cast<uint16_t>(b.top), b.width,
                            b.height, s.ctx.interlace != 0, s.ctx.lct_flag != 0, s.ctx.delay_time,
                            transparent ? s.ctx.transparent_index : -1, (b.gce_flags >> 2) & 0x07});
        w.status = pass_over_image(&s.ctx);
        if (w.status != GIFD_OK) break;
    }
    return w;
}

// Whether the library's refusal is one of its documented rules for what giflib accepted.
bool documented_refusal(const Walk &w, const Peer &peer) {
    const auto too_big = [](int v) { return v == 0 || v > 32767; };
    if (w.in_open)
        return (w.status == GIFD_ERR_WIDTH && too_big(peer.screen_width)) ||
               (w.status == GIFD_ERR_HEIGHT && too_big(peer.screen_height));
    const size_t next = w.frames.size();
    if (next >= peer.frames.size()) return false;
    if (w.status == GIFD_ERR_FRAME_SIZE)
        return peer.frames[next].width > 32767 || peer.frames[next].height > 32767;
    return w.status == GIFD_ERR_GCE_SIZE && peer.odd_gce[next];
}

std::vector<std::string> valid_files(const std::string &corpus) {
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus + "/valid"))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(FrameWalkVsGiflib, EveryValidCorpusFile) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found (expected next to the source tree at "
                                     << GIFDEC_CORPUS_DIR << ")";
    // Buffers of many sizes, so that every kind of block meets a buffer boundary somewhere.
    const size_t chunks[] = {1, 3, 64, 4096, SIZE_MAX};
    int compared = 0, giflib_refused = 0, documented = 0;
    size_t index = 0;
    for (const std::string &path : valid_files(corpus)) {
        const size_t chunk = chunks[index++ % (sizeof(chunks) / sizeof(chunks[0]))];
        SCOPED_TRACE(testing::Message() << path << ", chunk " << chunk);
        const Bytes bytes = testhost::read_file(path);
        ASSERT_FALSE(bytes.empty());
        const Peer peer = slurp(bytes);
        if (!peer.accepted) {
            ++giflib_refused;
            continue;
        }
        const Walk w = walk(bytes, chunk);
        if (w.status != GIFD_END_OF_STREAM) {
            EXPECT_TRUE(documented_refusal(w, peer)) << "status " << w.status << " after "
                                                     << w.frames.size() << " frames";
            ASSERT_LE(w.frames.size(), peer.frames.size());
            EXPECT_TRUE(std::equal(w.frames.begin(), w.frames.end(), peer.frames.begin()));
            ++documented;
            continue;
        }
        ++compared;
        ASSERT_EQ(w.frames.size(), peer.frames.size());
        for (size_t i = 0; i < w.frames.size(); ++i) EXPECT_EQ(w.frames[i], peer.frames[i]) << "frame " << i;
    }
    std::printf("[ corpus   ] %d files walked to the trailer, %d refused by documented rules, "
                "%d refused by giflib\n",
                compared, documented, giflib_refused);
    EXPECT_GT(compared, 0);
}
