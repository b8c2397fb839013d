// An interlaced frame decoded in stream order and then reordered in place must end exactly as
// GIF_send_data would have placed it: the same decoded pixels at the same places, the same pass
// and position, for every height, every width, every point where the code stream may stop, and
// any size of spare row; and nothing outside the buffers is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decode/interlace_geometry.h"
#include "decode/interlace_order.h"
#include "decode/lzw_decoder.h"
#include "gif_dec.h"
#include "gif_encoder.h"
#include "record/stream_state.h"
#include "send_data_placement.h"
#include "test_session.h"

using namespace gif_dec;

namespace {

// Stream pixel i of a frame: a value that differs from its neighbours in rows and columns.
uint8_t stream_pixel(size_t i) { return static_cast<uint8_t>(1 + (i * 37 + i / 7) % 251); }

// The reference: GIF_send_data places the first `pixels` stream pixels, in strings of `piece`.
Placed send_data_reference(int width, int height, size_t pixels, size_t piece) {
    std::vector<uint8_t> stream(pixels);
    for (size_t i = 0; i < pixels; ++i) stream[i] = stream_pixel(i);
    return place_through_send_data(stream, width, height, piece);
}

struct Reordered {
    std::vector<uint8_t> buffer;
    gif_interlace_cursor cursor;
    bool moved;
    bool guards_intact;
};

// Stream order in, display order out, with a spare row of `spare_bytes`.
Reordered reorder(int width, int height, size_t pixels, int spare_bytes,
                  int mark_bytes = GIF_LZW_MAX_CODES) {
    const size_t total = static_cast<size_t>(width) * height;
    testhost::GuardedBlock buffer(total);
    testhost::GuardedBlock marks(static_cast<size_t>(mark_bytes));
    testhost::GuardedBlock spare(static_cast<size_t>(spare_bytes));
    for (size_t i = 0; i < total; ++i) buffer.data()[i] = i < pixels ? stream_pixel(i) : 0xEE;
    std::fill(marks.data(), marks.data() + marks.size(), 0xA5); // junk, as a table leaves it
    const gif_interlace_scratch scratch = {marks.data(), mark_bytes, spare.data(), spare_bytes};
    Reordered r;
    r.moved = gif_interlace_to_display(buffer.data(), width, height, static_cast<int32_t>(pixels),
                                       &scratch);
    r.cursor = gif_interlace_cursor_after(width, height, static_cast<int32_t>(pixels));
    r.buffer.assign(buffer.data(), buffer.data() + total);
    r.guards_intact = buffer.guards_intact() && marks.guards_intact() && spare.guards_intact();
    return r;
}

// The decoded pixels of `got` against the reference's: the rows of stream rows reached, as far
// as each was decoded (the rest of the buffer is not looked at by composition).
void expect_decoded_pixels_equal(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want,
                                 int width, int height, size_t pixels, const std::string &what) {
    const std::vector<int> order = gifhost::interlace_row_order(height);
    const size_t w = static_cast<size_t>(width);
    for (size_t j = 0; j < order.size() && j * w < pixels; ++j) {
        const size_t n = std::min(w, pixels - j * w);
        const size_t at = static_cast<size_t>(order[j]) * w;
        ASSERT_TRUE(std::equal(got.begin() + at, got.begin() + at + n, want.begin() + at))
            << what << ": display row " << order[j] << " (stream row " << j << ")";
    }
}

// Where a code stream may stop: every pixel count for small frames.
void check_every_stop(int width, int height, std::vector<int> spares) {
    const size_t total = static_cast<size_t>(width) * height;
    for (size_t pixels = 0; pixels <= total + 3; ++pixels) {
        const size_t placed = std::min(pixels, total); // the decoder drops the surplus
        const Placed ref = send_data_reference(width, height, pixels, 5);
        for (int spare : spares) {
            const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                                     " pixels " + std::to_string(pixels) + " spare " +
                                     std::to_string(spare);
            const Reordered r = reorder(width, height, placed, spare);
            ASSERT_TRUE(r.moved) << what;
            ASSERT_TRUE(r.guards_intact) << what;
            ASSERT_EQ(r.cursor.pass, ref.pass) << what;
            ASSERT_EQ(r.cursor.pos, ref.pos) << what;
            expect_decoded_pixels_equal(r.buffer, ref.indices, width, height, placed, what);
            if (placed == total) {
                ASSERT_EQ(r.buffer, ref.indices) << what;
            }
        }
    }
}

TEST(InterlaceOrder, DisplayRowsFollowThePasses) {
    for (int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 33, 100, 768}) {
        const std::vector<int> order = gifhost::interlace_row_order(height);
        for (int j = 0; j < height; ++j) {
            ASSERT_EQ(gif_interlace_display_row(j, height), order[static_cast<size_t>(j)])
                << "height " << height << " stream row " << j;
        }
    }
}

TEST(InterlaceOrder, EveryStopOfHeights1To10AsGifSendDataLeavesIt) {
    for (int height = 1; height <= 10; ++height) {
        for (int width : {1, 2, 3, 7}) {
            check_every_stop(width, height, {1, 2, width});
        }
    }
}

TEST(InterlaceOrder, EveryStopOfTallerFrames) {
    for (int height : {11, 13, 16, 17, 24, 33}) {
        for (int width : {1, 5}) {
            check_every_stop(width, height, {1, 3, width});
        }
    }
}

// Large frames, a few stops in each pass: a photo's size, a single column of the largest height
// (every row mark of the suffix table used), and rows wider than the spare row (moved in pieces).
TEST(InterlaceOrder, LargeFramesAsGifSendDataLeavesThem) {
    struct Case {
        int width, height, spare;
    };
    const Case cases[] = {{1024, 768, 8192}, {1, 32767, 8192}, {9001, 19, 8192}, {257, 61, 100}};
    for (const Case &c : cases) {
        const size_t total = static_cast<size_t>(c.width) * c.height;
        const size_t w = static_cast<size_t>(c.width);
        // Where passes 1, 2 and 3 begin, in stream rows.
        const size_t s1 = static_cast<size_t>(c.height + 7) / 8;
        const size_t s2 = s1 + static_cast<size_t>(c.height + 3) / 8;
        const size_t s3 = s2 + static_cast<size_t>(c.height + 1) / 4;
        for (size_t pixels : {size_t(1), w / 2, s1 * w - 1, s1 * w, s2 * w + w / 3, s3 * w,
                              s3 * w + 1, total - 1, total}) {
            const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                     " pixels " + std::to_string(pixels);
            const Placed ref = send_data_reference(c.width, c.height, pixels, 4093);
            const Reordered r = reorder(c.width, c.height, pixels, c.spare);
            ASSERT_TRUE(r.moved) << what;
            EXPECT_TRUE(r.guards_intact) << what;
            EXPECT_EQ(r.cursor.pass, ref.pass) << what;
            EXPECT_EQ(r.cursor.pos, ref.pos) << what;
            expect_decoded_pixels_equal(r.buffer, ref.indices, c.width, c.height, pixels, what);
            if (pixels == total) {
                EXPECT_EQ(r.buffer, ref.indices) << what;
            }
        }
    }
}

// Marks for fewer rows than were decoded: nothing is moved (the library's blocks always hold
// them; this is the guard that keeps a smaller scratch from being overrun).
TEST(InterlaceOrder, TooFewRowMarksMoveNothing) {
    const Reordered r = reorder(3, 40, 3 * 40, 2, 4); // 32 marks for 40 rows
    EXPECT_FALSE(r.moved);
    EXPECT_TRUE(r.guards_intact);
    for (size_t i = 0; i < r.buffer.size(); ++i) ASSERT_EQ(r.buffer[i], stream_pixel(i)) << i;
}

// A frame without pixels, as GIF_send_data leaves it: nothing placed, pass and position 0.
TEST(InterlaceOrder, FrameWithoutPixelsKeepsTheStart) {
    for (const auto &size : {std::pair<int, int>{0, 5}, {5, 0}, {0, 0}}) {
        const gif_interlace_cursor c = gif_interlace_cursor_after(size.first, size.second, 7);
        EXPECT_EQ(c.pass, 0);
        EXPECT_EQ(c.pos, 0);
        uint8_t byte = 9;
        uint8_t mark = 0;
        uint8_t spare = 0;
        const gif_interlace_scratch scratch = {&mark, 1, &spare, 1};
        EXPECT_TRUE(gif_interlace_to_display(&byte, size.first, size.second, 7, &scratch));
        EXPECT_EQ(byte, 9);
    }
}

} // namespace
