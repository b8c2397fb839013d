// Interlaced placement through GIF_send_data: the rows of the four passes land in display
// order, whatever the strings look like, and nothing lands outside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode/interlace_geometry.h"
#include "gif_dec.h"
#include "interlaced_fill_order.h"
#include "send_data_placement.h"
#include "test_session.h"

namespace {

using testhost::kInterlacedFillOrder;

// Stored row j of the stream is filled with value j + 1 (column c of it: + 16 c).
std::vector<uint8_t> stored_rows(int width, int height) {
    std::vector<uint8_t> pixels;
    for (int j = 0; j < height; ++j)
        for (int c = 0; c < width; ++c) pixels.push_back(static_cast<uint8_t>(j + 1 + 16 * c));
    return pixels;
}

TEST(Interlace, RowsLandInDisplayOrderForHeights1To10) {
    for (int height = 1; height <= 10; ++height) {
        for (int width : {1, 3}) {
            for (size_t piece : {size_t(1), size_t(2), size_t(5), size_t(1000)}) {
                Placement p(width, height);
                p.send(stored_rows(width, height), piece);
                const std::vector<int> &order = kInterlacedFillOrder[height];
                for (int j = 0; j < height; ++j) {
                    for (int c = 0; c < width; ++c) {
                        EXPECT_EQ(p.buffer.data()[order[j] * width + c], j + 1 + 16 * c)
                            << "height " << height << " width " << width << " piece " << piece
                            << " stored row " << j;
                    }
                }
                EXPECT_EQ(p.ctx.interlace_pass, gif_dec::GIF_INTERLACE_PASSES) << height;
                EXPECT_TRUE(p.buffer.guards_intact());
            }
        }
    }
}

TEST(Interlace, PixelsAfterTheLastPassAreDropped) {
    Placement p(3, 5);
    const std::vector<uint8_t> rows = stored_rows(3, 5);
    p.send(rows, 4);
    const std::vector<uint8_t> full(p.buffer.data(), p.buffer.data() + 15);
    p.send(std::vector<uint8_t>(7, 0x55), 3);
    EXPECT_EQ(std::vector<uint8_t>(p.buffer.data(), p.buffer.data() + 15), full);
    EXPECT_TRUE(p.buffer.guards_intact());
}

TEST(Interlace, CountZeroStoresNothingAndReturnsTheAddress) {
    Placement p(4, 4);
    p.send(std::vector<uint8_t>(6, 1), 6); // part way into row 2, the second stored row
    const int32_t pass = p.ctx.interlace_pass;
    const int32_t pos = p.ctx.interlace_pos;
    const uint8_t pixel = 9;
    EXPECT_EQ(GIF_send_data(&p.ctx, p.next, 0, &pixel, gif_dec::interlace_row_skip,
                            gif_dec::interlace_first_row),
              p.next);
    EXPECT_EQ(p.ctx.interlace_pass, pass);
    EXPECT_EQ(p.ctx.interlace_pos, pos);
    EXPECT_EQ(std::count(p.buffer.data(), p.buffer.data() + 16, 9), 0);
}

TEST(Interlace, FrameWithoutPixelsStoresNothing) {
    for (int width : {0, 3}) {
        Placement p(width, width == 0 ? 3 : 0);
        p.send(std::vector<uint8_t>(5, 1), 5);
        EXPECT_TRUE(p.buffer.guards_intact());
        EXPECT_EQ(p.ctx.interlace_pos, 0);
    }
}

// A position the placement did not leave itself (set by the caller) is honoured: the pixels
// land at that position and go on along the pass's rows, whether they come one at a time or
// in strings.
TEST(Interlace, PositionSetFromOutsideIsHonoured) {
    const int width = 7, height = 13;
    std::vector<uint8_t> pixels(40);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
    struct Start {
        int pass, row, column;
    };
    const Start starts[] = {{0, 0, 3}, {0, 8, 6}, {1, 4, 0}, {2, 6, 5}, {3, 1, 2}, {3, 11, 4}};
    for (const Start &start : starts) {
        Placement reference(width, height);
        reference.ctx.interlace_pass = start.pass;
        reference.ctx.interlace_pos = start.row * width + start.column;
        reference.send(pixels, 1);
        for (size_t piece : {size_t(3), size_t(40)}) {
            Placement p(width, height);
            p.ctx.interlace_pass = start.pass;
            p.ctx.interlace_pos = start.row * width + start.column;
            p.send(pixels, piece);
            const std::vector<uint8_t> got(p.buffer.data(), p.buffer.data() + width * height);
            const std::vector<uint8_t> want(reference.buffer.data(),
                                            reference.buffer.data() + width * height);
            EXPECT_EQ(got, want) << "pass " << start.pass << " row " << start.row;
            EXPECT_EQ(p.ctx.interlace_pass, reference.ctx.interlace_pass);
            EXPECT_EQ(p.ctx.interlace_pos, reference.ctx.interlace_pos);
        }
        // The reference itself: the first pixel where the start says, the row's rest in order.
        EXPECT_EQ(reference.buffer.data()[start.row * width + start.column], 1);
    }
}

// The geometry every interlace user derives its rows from, against the passes worked out by
// hand: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
TEST(InterlaceGeometry, PassOfEachRowAndRowsOfEachPass) {
    const int32_t pass_of_row[16] = {0, 3, 2, 3, 1, 3, 2, 3, 0, 3, 2, 3, 1, 3, 2, 3};
    // Within its pass: rows 0, 8, 16 are 0, 1, 2 of pass 0; 4, 12 are 0, 1 of pass 1; ...
    const int32_t index_in_pass[16] = {0, 0, 0, 1, 0, 2, 1, 3, 1, 4, 2, 5, 1, 6, 3, 7};
    const int32_t rows_per_16[4] = {2, 2, 4, 8};
    for (int32_t row = 0; row < 48; ++row) {
        const int32_t pass = gif_dec::interlace_pass_of_row(row);
        const int32_t index = gif_dec::interlace_index_in_pass(pass, row);
        EXPECT_EQ(pass, pass_of_row[row % 16]) << "row " << row;
        EXPECT_EQ(index, index_in_pass[row % 16] + row / 16 * rows_per_16[pass]) << "row " << row;
        EXPECT_EQ(gif_dec::interlace_display_row_of(pass, index), row) << "row " << row;
        for (int32_t other = 0; other < gif_dec::GIF_INTERLACE_PASSES; ++other) {
            EXPECT_EQ(gif_dec::interlace_row_in_pass(other, row), other == pass)
                << "row " << row << " pass " << other;
        }
    }
    struct Rows {
        int32_t height;
        int32_t per_pass[4];
    };
    const Rows rows[] = {{0, {0, 0, 0, 0}},  {1, {1, 0, 0, 0}},
                         {2, {1, 0, 0, 1}},  {3, {1, 0, 1, 1}},
                         {4, {1, 0, 1, 2}},  {5, {1, 1, 1, 2}},
                         {8, {1, 1, 2, 4}},  {9, {2, 1, 2, 4}},
                         {17, {3, 2, 4, 8}}, {32767, {4096, 4096, 8192, 16383}}};
    for (const Rows &r : rows) {
        for (int32_t pass = 0; pass < gif_dec::GIF_INTERLACE_PASSES; ++pass) {
            EXPECT_EQ(gif_dec::interlace_rows_in_pass(pass, r.height), r.per_pass[pass])
                << "height " << r.height << " pass " << pass;
        }
    }
}

} // namespace
