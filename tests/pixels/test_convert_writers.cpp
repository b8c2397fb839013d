// Accumulator row writers: the plane layout, the low-byte rule and destinations at odd
// addresses, for every format (run lengths: test_writer_runs.cpp).
#include <gtest/gtest.h>

#include <string>

#include "format_examples.h"
#include "pixels/pixel_layout.h"

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;

constexpr uint8_t kUntouched = 0xA5;

// Writes `planes` (3 x count values) one byte past the start of a guarded buffer and returns
// the whole buffer.
Bytes convert(const FormatExample &ex, const std::vector<int32_t> &planes, int32_t *result) {
    const int32_t count = static_cast<int32_t>(planes.size() / 3);
    Bytes buffer(2 + count * ex.sample.size(), kUntouched);
    *result = gif_arrayFPOutputformat[ex.format](planes.data(), buffer.data() + 1, count);
    return buffer;
}

Bytes guarded(const std::vector<Bytes> &pixels) {
    Bytes out(1, kUntouched);
    for (const Bytes &p : pixels) {
        out.insert(out.end(), p.begin(), p.end());
    }
    out.push_back(kUntouched);
    return out;
}

// Planes are red of every pixel, then green of every pixel, then blue: with three pixels
// (sample, white, background) the count is also the distance between the planes.
TEST(ConvertWriters, PlanesAreRedThenGreenThenBlue) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        SCOPED_TRACE(ex.name);
        const std::vector<int32_t> planes = {0x12, 255, 236, 0x34, 255, 233, 0x56, 255, 216};
        int32_t result = 0;
        const Bytes buffer = convert(ex, planes, &result);
        EXPECT_EQ(result, 3);
        EXPECT_EQ(buffer, guarded({ex.sample, ex.white, ex.beige}));
    }
}

// Only the low byte of each value counts: 256 is 0, 257 is 1, 256 + 0x12 is 0x12.
TEST(ConvertWriters, OnlyTheLowByteOfAValueCounts) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        SCOPED_TRACE(ex.name);
        int32_t result = 0;
        const Bytes wrapped = convert(
            ex, {256 + 0x12, 0x300 + 0xFF, 256 + 0x34, 0x1FF, 256 + 0x56, 0x7FFFFF00 + 0xFF},
            &result);
        EXPECT_EQ(wrapped, guarded({ex.sample, ex.white}));

        const Bytes low = convert(ex, {256, 257, 256, 257, 256, 257}, &result);
        const Bytes direct = convert(ex, {0, 1, 0, 1, 0, 1}, &result);
        EXPECT_EQ(low, direct);
        EXPECT_EQ(Bytes(low.begin() + 1, low.begin() + 1 + ex.sample.size()),
                  Bytes(ex.sample.size(), 0));
        if (ex.format == GIF_OUT_RGB888 || ex.format == GIF_OUT_BGR888) {
            EXPECT_EQ(Bytes(low.end() - 4, low.end() - 1), Bytes(3, 1));
        }
    }
}

TEST(ConvertWriters, ZeroPlanesGiveBlack) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        SCOPED_TRACE(ex.name);
        int32_t result = 0;
        const Bytes buffer = convert(ex, std::vector<int32_t>(3 * 4, 0), &result);
        EXPECT_EQ(result, 4);
        EXPECT_EQ(buffer, guarded(std::vector<Bytes>(4, Bytes(ex.sample.size(), 0))));
    }
}

} // namespace
