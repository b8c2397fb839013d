// The library reads no byte of a callback's buffer past the count it was given: every buffer
// here ends where an inaccessible page begins, so a read past it faults. Streams whose image
// data ends at every place relative to a buffer's end (every code size, code streams of pairs
// of codes and of single ones, interlaced and not, delivered whole and in pieces), and the
// corpus's files, decode to the same pictures as from one buffer of the whole file.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif_encoder.h"
#include "test_session.h"

namespace {

using gifhost::GifFrame;
using gifhost::GifStream;
using Bytes = std::vector<uint8_t>;

struct Decoded {
    int32_t status = 0;
    int frames = 0;
    Bytes picture;
};

Decoded decode(const Bytes &gif, size_t chunk, bool page_end) {
    testhost::Session s(gif, chunk);
    if (page_end) {
        s.feed.page_end = std::make_shared<testhost::PageEndBuffer>(std::min(chunk, gif.size()));
    }
    Decoded d;
    d.status = s.decode_all(d.picture, GIF_OUT_RGB888, 0x5A, &d.frames);
    EXPECT_TRUE(s.guards_intact());
    return d;
}

void expect_same_at_page_ends(const Bytes &gif, const std::vector<size_t> &chunks,
                              const std::string &name) {
    const Decoded plain = decode(gif, SIZE_MAX, false);
    for (size_t chunk : chunks) {
        SCOPED_TRACE(name + ", chunk " + std::to_string(chunk));
        const Decoded at_page_end = decode(gif, chunk, true);
        EXPECT_EQ(at_page_end.status, plain.status);
        EXPECT_EQ(at_page_end.frames, plain.frames);
        EXPECT_TRUE(at_page_end.picture == plain.picture);
    }
}

// Indices that hardly repeat (short strings, a table that fills) or repeat in long runs.
Bytes indices(size_t count, int min_code_size, bool runs, uint32_t seed) {
    Bytes out(count);
    uint8_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (!runs || (seed >> 16) % 23 == 0) value = static_cast<uint8_t>(seed >> 20);
        out[i] = static_cast<uint8_t>(value & ((1u << min_code_size) - 1));
    }
    return out;
}

TEST(InputBounds, GeneratedStreamsReadNothingPastABuffer) {
    uint32_t seed = 7;
    for (int mcs = 2; mcs <= 8; ++mcs) {
        for (bool runs : {false, true}) {
            for (bool interlaced : {false, true}) {
                GifStream s;
                s.width = 61;
                s.height = 37;
                s.global_table = gifhost::palette_ramp(1 << mcs);
                GifFrame f = gifhost::frame_at(0, 0, 61, 37, indices(61 * 37, mcs, runs, ++seed));
                f.min_code_size = mcs;
                f.interlaced = interlaced;
                // A second frame whose data ends 1, 2 or 3 bytes further: the stream's end falls
                // at another place of the last pair of codes.
                GifFrame g = gifhost::frame_at(3, 2, 40, 20, indices(800 + mcs, mcs, runs, ++seed));
                g.min_code_size = mcs;
                s.frames = {f, g};
                const Bytes gif = gifhost::encode_gif(s);
                const Decoded whole = decode(gif, SIZE_MAX, false);
                ASSERT_EQ(whole.status, GIFD_END_OF_STREAM);
                ASSERT_EQ(whole.frames, 2);
                expect_same_at_page_ends(gif, {SIZE_MAX, 256, 255, 254, 7, 3, 1},
                                         "code size " + std::to_string(mcs) +
                                             (runs ? ", runs" : ", noise") +
                                             (interlaced ? ", interlaced" : ""));
            }
        }
    }
}

TEST(InputBounds, CorpusFilesReadNothingPastABuffer) {
    const std::vector<std::string> files = testhost::corpus_files();
    if (files.empty()) GTEST_SKIP() << testhost::corpus_missing();
    for (const std::string &path : files) {
        const Bytes gif = testhost::read_file(path);
        if (gif.empty() || gif.size() > (4u << 20)) continue; // unreadable, or slow under qemu
        expect_same_at_page_ends(gif, {SIZE_MAX, 255, 5}, path);
    }
}

} // namespace
