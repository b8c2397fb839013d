// The project's GIF writer against giflib as an independent reader: every
// stream below must come back from DGifSlurp with exactly the indices and
// attributes that were written.
#include "gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "giflib_oracle.h"

namespace gifhost {
namespace {

using Bytes = std::vector<uint8_t>;
using giflib_oracle::Extension;

// giflib holds every table with a power-of-two number of entries: the written table, padded
// with black.
void expect_table(const giflib_oracle::ColourTable &got, const std::vector<Rgb> &table) {
    if (table.empty()) {
        EXPECT_TRUE(got.empty());
        return;
    }
    // The stored size field n stands for 2 << n entries: three colours need field 1 and come back
    // as 4 entries, the last one black.
    const size_t entries = size_t(2) << table_size_field(table.size());
    // Fatal, because the loop below indexes got up to this count.
    ASSERT_EQ(got.size(), entries);
    for (size_t i = 0; i < entries; ++i) {
        Rgb want = i < table.size() ? table[i] : Rgb{0, 0, 0};
        EXPECT_EQ((Rgb{got[i][0], got[i][1], got[i][2]}), want) << "entry " << i;
    }
}

std::string text_of(const Extension &e) {
    return std::string(reinterpret_cast<const char *>(e.bytes.data()), e.bytes.size());
}

// The loop count and the comments that giflib saw in front of the first frame.
void find_stream_extensions(const giflib_oracle::Frame &first, int *loop,
                            std::vector<std::string> *comments) {
    *loop = -1;
    const std::vector<Extension> &ext = first.extensions;
    for (size_t i = 0; i < ext.size(); ++i) {
        const Extension &b = ext[i];
        // giflib keeps each sub-block as an entry of its own, so the loop count sits in the entry
        // after the identifier. Its last two bytes are the count, low byte first: 255 and 255 give
        // 65535. The size check keeps both reads in range.
        if (b.function == APPLICATION_EXT_FUNC_CODE && text_of(b) == "NETSCAPE2.0" &&
            i + 1 < ext.size() && ext[i + 1].bytes.size() == 3) {
            const Bytes &d = ext[i + 1].bytes;
            *loop = d[1] | (d[2] << 8);
        }
        // A sub-block holds at most 255 bytes, so a 300-byte comment arrives as 255 bytes and a
        // continuation of 45. The outer loop still visits that continuation, but it matches
        // neither test, so no text is counted twice.
        if (b.function == COMMENT_EXT_FUNC_CODE) {
            std::string text = text_of(b);
            for (size_t j = i + 1; j < ext.size() && ext[j].function == CONTINUE_EXT_FUNC_CODE; ++j)
                text += text_of(ext[j]);
            comments->push_back(text);
        }
    }
}

void expect_frame(const giflib_oracle::Frame &got, size_t n, const GifFrame &f) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(got.left, f.left);
    EXPECT_EQ(got.top, f.top);
    ASSERT_EQ(got.width, f.width);
    ASSERT_EQ(got.height, f.height);
    EXPECT_EQ(got.interlace, f.interlaced);
    expect_table(got.local_table, f.local_table);
    // Interlaced frames need no separate comparison: DGifSlurp stores their rows in top-to-bottom
    // order.
    EXPECT_EQ(got.raster, f.indices);
    ASSERT_EQ(got.has_gcb, f.has_gce);
    if (!f.has_gce) return;
    EXPECT_EQ(got.disposal, f.disposal);
    EXPECT_EQ(got.user_input, f.user_input);
    EXPECT_EQ(got.delay, f.delay);
    // giflib reports -1 when no index is transparent.
    EXPECT_EQ(got.transparent, f.transparent ? f.transparent_index : -1);
}

void expect_giflib_reads(const GifStream &s) {
    const giflib_oracle::Stream got = giflib_oracle::slurp(encode_gif(s));
    ASSERT_TRUE(got.accepted) << "DGifOpen error " << got.open_error << ", DGifSlurp error "
                              << got.slurp_error;
    EXPECT_EQ(got.width, s.width);
    EXPECT_EQ(got.height, s.height);
    // The header field holds the number of bits less one, while giflib reports the bits: a field
    // of 3 reads back as 4.
    EXPECT_EQ(got.color_resolution, s.color_resolution + 1);
    EXPECT_EQ(got.background, s.background);
    EXPECT_EQ(got.aspect, s.aspect);
    expect_table(got.global_table, s.global_table);
    ASSERT_EQ(got.frames.size(), s.frames.size());
    for (size_t i = 0; i < got.frames.size(); ++i) expect_frame(got.frames[i], i, s.frames[i]);
    int loop = -1;
    std::vector<std::string> comments;
    // giflib attaches extensions to the image that follows them, so the stream's own are found on
    // frame 0, and a stream tested here needs at least one frame. Without a loop extension the
    // count stays -1.
    find_stream_extensions(got.frames[0], &loop, &comments);
    EXPECT_EQ(loop, s.loop_count);
    EXPECT_EQ(comments, s.comments);
}

// Index range and palette both have 1 << mcs colours: mcs 2 gives 4, mcs 8 gives 256.
GifStream noise_picture(int w, int h, int mcs, uint32_t seed) {
    return single_frame(w, h, noise_indices(w, h, 1 << mcs, seed), palette_ramp(1 << mcs));
}

GifFrame frame_at(int left, int top, int w, int h, Bytes indices) {
    GifFrame f;
    f.left = uint16_t(left);
    f.top = uint16_t(top);
    f.width = uint16_t(w);
    f.height = uint16_t(h);
    f.indices = std::move(indices);
    return f;
}

struct Case {
    const char *name;
    // A plain function pointer accepts only lambdas without captures. Each stream is built when
    // its case runs, not at start-up.
    GifStream (*make)();
};

const Case kCases[] = {
    {"1x1 two colours", [] { return single_frame(1, 1, {1}, palette_ramp(2)); }},
    {"mcs 2 noise, table refilled", [] { return noise_picture(200, 200, 2, 1); }},
    {"mcs 3 noise odd size", [] { return noise_picture(37, 23, 3, 2); }},
    {"mcs 4 noise", [] { return noise_picture(99, 101, 4, 3); }},
    {"mcs 5 noise", [] { return noise_picture(64, 64, 5, 4); }},
    {"mcs 6 noise", [] { return noise_picture(150, 80, 6, 5); }},
    {"mcs 7 noise", [] { return noise_picture(17, 300, 7, 6); }},
    {"mcs 8 noise, table refilled", [] { return noise_picture(300, 200, 8, 7); }},
    {"mcs 8 noise, deferred clear",
     [] {
         GifStream s = noise_picture(300, 200, 8, 8);
         // The full code table stays in use instead of being cleared at once, so giflib has to go
         // on reading with a table that no longer grows.
         s.frames[0].clear_when_full = false;
         return s;
     }},
    {"mcs 2 noise, deferred clear",
     [] {
         GifStream s = noise_picture(200, 200, 2, 9);
         s.frames[0].clear_when_full = false;
         return s;
     }},
    {"long runs 400x300",
     [] { return single_frame(400, 300, diagonal_indices(400, 300, 256), palette_ramp(256)); }},
    {"checkers with 1-byte sub-blocks",
     [] {
         GifStream s = single_frame(120, 50, checker_indices(120, 50, 3, 0, 1), palette_ramp(2));
         // Each data byte sits in a sub-block of its own, so a code that spans two bytes also
         // spans two sub-blocks.
         s.frames[0].subblock_size = 1;
         return s;
     }},
    {"interlaced, every pass partial",
     [] {
         // Eleven rows split into passes of 2, 1, 3 and 5: rows 0 and 8, then 4, then 2, 6 and 10,
         // then the odd ones.
         GifStream s = noise_picture(13, 11, 4, 10);
         s.frames[0].interlaced = true;
         return s;
     }},
    {"interlaced 1 row and 2 rows",
     [] {
         // Two rows fill only the first and the last pass; the one-row frame added below has only
         // the first.
         GifStream s = noise_picture(9, 2, 3, 11);
         s.frames[0].interlaced = true;
         s.frames.push_back(frame_at(0, 0, 9, 1, noise_indices(9, 1, 8, 12)));
         s.frames[1].interlaced = true;
         return s;
     }},
    {"no leading clear, no end code",
     [] {
         GifStream s = noise_picture(50, 40, 5, 13);
         // giflib must start from a fresh table unprompted and finish by pixel count, here 50 x 40
         // = 2000.
         s.frames[0].clear_first = false;
         s.frames[0].write_end_code = false;
         return s;
     }},
    {"87a without extensions",
     [] {
         GifStream s = noise_picture(20, 10, 4, 14);
         s.version = "87a";
         s.background = 3;
         s.aspect = 49;
         s.color_resolution = 3;
         return s;
     }},
    {"animation: local tables, transparency, loop, comments",
     [] {
         GifStream s;
         s.width = 64;
         s.height = 48;
         s.global_table = palette_ramp(16);
         s.loop_count = 0;
         s.comments = {"made by the project's encoder", std::string(300, 'x')};
         GifFrame a = frame_at(0, 0, 64, 48, diagonal_indices(64, 48, 16));
         a.has_gce = true;
         a.delay = 10;
         GifFrame b = frame_at(5, 7, 30, 20, noise_indices(30, 20, 3, 15));
         b.local_table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
         b.has_gce = true;
         b.disposal = 2;
         b.transparent = true;
         b.transparent_index = 2;
         b.delay = 65535;
         b.user_input = true;
         // A single pixel in the last column and row of the 64 x 48 screen. Index 200 lies beyond
         // the 16 global colours, so the frame needs its own table.
         GifFrame c = frame_at(63, 47, 1, 1, {200});
         c.local_table = palette_ramp(256);
         c.interlaced = true;
         c.has_gce = true;
         c.disposal = 3;
         s.frames = {a, b, c};
         return s;
     }},
    {"loop count 65535",
     [] {
         GifStream s = noise_picture(8, 8, 2, 16);
         s.loop_count = 65535;
         return s;
     }},
};

TEST(EncoderVsGiflib, GiflibReadsBackWhatWasWritten) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        expect_giflib_reads(c.make());
    }
}

} // namespace
} // namespace gifhost
