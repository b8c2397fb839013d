// Run lengths of both writer families, in one table: a count of 0 or below writes nothing and
// returns what the family returns for no pixels; rows longer than a 16-bit counter reaches
// write exactly `count` pixels, each at its own place, starting at an odd address, with the
// guard bytes after them untouched. Pixel bytes come from the worked examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "format_examples.h"

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kLeastBuffer = 16; // bytes, so that a count of 0 shows any stray write

// Pixel i of a run: white when i is a multiple of 3, otherwise the family's other pixel.
bool is_white(int32_t i) { return i % 3 == 0; }

// A writer family seen from outside: writes the run pattern of `count` pixels at `dest` in
// `format`, and says whether it returned what it should for `count`.
struct Family {
    const char *name;
    // What the pixels that are not white hold: 'S' the sample colour, '-' left as they were.
    char other;
    bool (*write)(int32_t format, int32_t count, uint8_t *dest);
};

// Room for `count` pixels, and for 4 when there are none to write: those then hold white, so
// that a stray write shows.
size_t room(int32_t count) { return static_cast<size_t>(count > 0 ? count : 4); }

// Index row writers: index 1 is white and index 0 the transparent key, so every other pixel
// keeps the picture. They return the end of the indices read.
bool write_indices(int32_t format, int32_t count, uint8_t *dest) {
    Bytes table(3 * 256, 0);
    pixeltest::put_entry(table, 1, pixeltest::kWhite);
    Bytes indices(room(count), 1);
    for (int32_t i = 0; i < count; ++i) indices[static_cast<size_t>(i)] = is_white(i) ? 1 : 0;
    const uint8_t *end =
        gif_arrayFPOutputformat_merge[format](indices.data(), table.data(), 0, dest, count);
    return end == indices.data() + std::max(count, 0);
}

// Accumulator row writers: three planes of `count` values each, back to back (red of every
// pixel, then green, then blue), white or the sample colour. They return the number of pixels
// written.
bool write_planes(int32_t format, int32_t count, uint8_t *dest) {
    const size_t n = room(count);
    std::vector<int32_t> planes(3 * n, 255);
    for (int32_t i = 0; i < count; ++i) {
        if (is_white(i)) continue;
        planes[static_cast<size_t>(i)] = pixeltest::kSample.red;
        planes[n + static_cast<size_t>(i)] = pixeltest::kSample.green;
        planes[2 * n + static_cast<size_t>(i)] = pixeltest::kSample.blue;
    }
    return gif_arrayFPOutputformat[format](planes.data(), dest, count) == std::max(count, 0);
}

const Family kFamilies[] = {
    {"index row writers", '-', write_indices},
    {"accumulator row writers", 'S', write_planes},
};

// Counts of no pixels, and rows around and past a 16-bit counter.
const int32_t kCounts[] = {0, -1, -32768, INT32_MIN, 32767, 32768, 40000, 70001};

// The buffer the run should leave: one guard byte, the pixels, guard bytes to the end.
Bytes expected_buffer(const FormatExample &ex, char other, int32_t count, size_t size) {
    Bytes out(1, kUntouched);
    for (int32_t i = 0; i < count; ++i) {
        const char code = is_white(i) ? 'W' : other;
        if (code == 'W') {
            out.insert(out.end(), ex.white.begin(), ex.white.end());
        } else if (code == 'S') {
            out.insert(out.end(), ex.sample.begin(), ex.sample.end());
        } else {
            out.insert(out.end(), ex.sample.size(), kUntouched);
        }
    }
    out.resize(size, kUntouched);
    return out;
}

TEST(WriterRuns, EachCountWritesExactlyItsPixels) {
    const int32_t writer_formats = static_cast<int32_t>(std::size(gif_arrayFPOutputformat));
    for (const Family &family : kFamilies) {
        SCOPED_TRACE(family.name);
        for (const FormatExample &ex : pixeltest::format_examples()) {
            if (ex.format >= writer_formats) continue; // no exported writer
            SCOPED_TRACE(ex.name);
            for (int32_t count : kCounts) {
                SCOPED_TRACE(::testing::Message() << "count " << count);
                const size_t pixels = static_cast<size_t>(std::max(count, 0));
                const size_t size = std::max(2 + pixels * ex.sample.size(), kLeastBuffer);
                Bytes buffer(size, kUntouched);
                EXPECT_TRUE(family.write(ex.format, count, buffer.data() + 1));
                EXPECT_TRUE(buffer == expected_buffer(ex, family.other, count, size));
            }
        }
    }
}

} // namespace
