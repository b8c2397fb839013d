// The eight output formats, held against their worked examples through every path that
// produces a pixel: the index row writers, the accumulator row writers and the runtime
// encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "format_examples.h"
#include "pixels/pixel_layout.h"

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;
using pixeltest::Rgb;

// The exported writer tables cover the formats with exported writers (a format beyond them is
// written by the library alone).
constexpr int32_t kWriterFormats = static_cast<int32_t>(std::size(gif_arrayFPOutputformat_merge));
static_assert(std::size(gif_arrayFPOutputformat) == std::size(gif_arrayFPOutputformat_merge),
              "the two writer tables cover the same formats");

Bytes merge_one(int32_t format, Rgb color) {
    Bytes table(3 * 2, 0);
    pixeltest::put_entry(table, 1, color);
    const uint8_t index = 1;
    Bytes out(gif_bytes_per_pixel(format), 0xAA);
    gif_arrayFPOutputformat_merge[format](&index, table.data(), -1, out.data(), 1);
    return out;
}

Bytes convert_one(int32_t format, Rgb color) {
    const int32_t planes[3] = {color.red, color.green, color.blue};
    Bytes out(gif_bytes_per_pixel(format), 0xAA);
    gif_arrayFPOutputformat[format](planes, out.data(), 1);
    return out;
}

Bytes encode_one(int32_t format, Rgb color) {
    uint8_t out[GIF_MAX_BYTES_PER_PIXEL] = {0xAA, 0xAA, 0xAA};
    const int32_t n = gif_encode_pixel(format, color.red, color.green, color.blue, out);
    return Bytes(out, out + n);
}

TEST(FormatTable, EveryPathGivesTheWorkedExamples) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        SCOPED_TRACE(ex.name);
        const struct {
            Rgb color;
            const Bytes &expected;
        } colors[] = {{pixeltest::kSample, ex.sample},
                      {pixeltest::kWhite, ex.white},
                      {pixeltest::kDefaultBackground, ex.beige}};
        for (const auto &c : colors) {
            SCOPED_TRACE(::testing::Message() << "rgb " << int(c.color.red) << ","
                                              << int(c.color.green) << "," << int(c.color.blue));
            if (ex.format < kWriterFormats) {
                EXPECT_EQ(merge_one(ex.format, c.color), c.expected);
                EXPECT_EQ(convert_one(ex.format, c.color), c.expected);
            }
            EXPECT_EQ(encode_one(ex.format, c.color), c.expected);
        }
    }
}

// Each format's size is that of its worked example; a code no example has is no format.
TEST(FormatTable, BytesPerPixel) {
    int32_t past_the_last = 0;
    for (const FormatExample &ex : pixeltest::format_examples()) {
        EXPECT_EQ(gif_bytes_per_pixel(ex.format), static_cast<int32_t>(ex.sample.size()))
            << ex.name;
        past_the_last = std::max(past_the_last, ex.format + 1);
    }
    for (int32_t bad : {-1, past_the_last, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(gif_bytes_per_pixel(bad), 0) << "format " << bad;
        uint8_t out[GIF_MAX_BYTES_PER_PIXEL];
        std::fill(std::begin(out), std::end(out), 0xAA);
        EXPECT_EQ(gif_encode_pixel(bad, 1, 2, 3, out), 0);
        EXPECT_EQ(Bytes(std::begin(out), std::end(out)), Bytes(std::size(out), 0xAA));
    }
}

// The writers by the names the header gives them: each writes the worked examples of the
// format in its name, and the tables hold it at that format's code (found through the
// examples, by name, not by the tables' order).
struct NamedWriters {
    const char *format_name;
    GIF_merge_fn merge;
    GIF_convert_fn convert;
};

const NamedWriters kNamedWriters[] = {
    {"RGB888", GIF_Merge_RGB888, GIF_Convert_RGB888},
    {"RGB565", GIF_Merge_RGB565, GIF_Convert_RGB565},
    {"RGB555", GIF_Merge_RGB555, GIF_Convert_RGB555},
    {"RGB666", GIF_Merge_RGB666, GIF_Convert_RGB666},
    {"BGR888", GIF_Merge_BGR888, GIF_Convert_BGR888},
    {"BGR565", GIF_Merge_BGR565, GIF_Convert_BGR565},
    {"BGR555", GIF_Merge_BGR555, GIF_Convert_BGR555},
    {"BGR666", GIF_Merge_BGR666, GIF_Convert_BGR666},
};

const FormatExample *example_named(const std::string &name) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        if (name == ex.name) return &ex;
    }
    return nullptr;
}

TEST(FormatTable, NamedWritersWriteTheirFormatAndSitAtItsCode) {
    bool listed[kWriterFormats] = {};
    for (const NamedWriters &w : kNamedWriters) {
        SCOPED_TRACE(w.format_name);
        const FormatExample *ex = example_named(w.format_name);
        ASSERT_NE(ex, nullptr);
        ASSERT_GE(ex->format, 0);
        ASSERT_LT(ex->format, kWriterFormats);
        listed[ex->format] = true;
        EXPECT_EQ(gif_arrayFPOutputformat_merge[ex->format], w.merge);
        EXPECT_EQ(gif_arrayFPOutputformat[ex->format], w.convert);
        const struct {
            Rgb color;
            const Bytes &expected;
        } colors[] = {{pixeltest::kSample, ex->sample},
                      {pixeltest::kWhite, ex->white},
                      {pixeltest::kDefaultBackground, ex->beige}};
        for (const auto &c : colors) {
            Bytes table(3 * 2, 0);
            pixeltest::put_entry(table, 1, c.color);
            const uint8_t index = 1;
            Bytes merged(c.expected.size() + 1, 0xAA);
            EXPECT_EQ(w.merge(&index, table.data(), -1, merged.data(), 1), &index + 1);
            EXPECT_EQ(Bytes(merged.begin(), merged.end() - 1), c.expected);
            EXPECT_EQ(merged.back(), 0xAA);
            const int32_t planes[3] = {c.color.red, c.color.green, c.color.blue};
            Bytes converted(c.expected.size() + 1, 0xAA);
            EXPECT_EQ(w.convert(planes, converted.data(), 1), 1);
            EXPECT_EQ(Bytes(converted.begin(), converted.end() - 1), c.expected);
            EXPECT_EQ(converted.back(), 0xAA);
        }
    }
    // Every entry of the tables is one of the named writers.
    for (int32_t format = 0; format < kWriterFormats; ++format) {
        EXPECT_TRUE(listed[format]) << "format " << format;
    }
}

} // namespace
