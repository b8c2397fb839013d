// The output formats, held against their worked examples through every path that
// produces a pixel: the index row writers, the accumulator row writers and the runtime
// encoder.
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "format_examples.h"
#include "pixels/pixel_layout.h"
#include "pixels/row_writers.h"

using namespace gif_dec;

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;
using pixeltest::Rgb;

// The exported writer tables cover the formats with exported writers (a format beyond them is
// written by the library alone).
constexpr int32_t kWriterFormats = static_cast<int32_t>(std::size(gif_arrayFPOutputformat_merge));
static_assert(std::size(gif_arrayFPOutputformat) == std::size(gif_arrayFPOutputformat_merge),
              "the two writer tables cover the same formats");

// The colour goes into entry 1 while entry 0 stays black, so a writer that ignored the index would
// give black. Key -1 turns transparency off. The 0xAA fill differs from every byte of the white
// examples, which exposes an unwritten byte.
Bytes merge_one(int32_t format, Rgb color) {
    Bytes table(3 * 2, 0);
    pixeltest::put_entry(table, 1, color);
    const uint8_t index = 1;
    Bytes out(gif_bytes_per_pixel(format), 0xAA);
    gif_arrayFPOutputformat_merge[format](&index, table.data(), -1, out.data(), 1);
    return out;
}

// With a count of 1 the planes lie one value apart, so three integers in red, green, blue order
// are the whole input.
Bytes convert_one(int32_t format, Rgb color) {
    const int32_t planes[3] = {color.red, color.green, color.blue};
    Bytes out(gif_bytes_per_pixel(format), 0xAA);
    gif_arrayFPOutputformat[format](planes, out.data(), 1);
    return out;
}

Bytes encode_one(int32_t format, Rgb color) {
    uint8_t out[GIF_MAX_BYTES_PER_PIXEL] = {0xAA, 0xAA, 0xAA};
    const int32_t n = gif_encode_pixel(format, color.red, color.green, color.blue, out);
    // The returned length decides how much is compared, so a wrong byte count fails just as a
    // wrong byte does.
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

// The 32-bit formats: one word 0xAARRGGBB in the machine's byte order, alpha 0xFF for a colour,
// through the encoder and the library's own accumulator row writers (they have no exported
// writers).
TEST(FormatTable, WordFormatsAreOneOpaqueWordInMachineOrder) {
    for (int32_t format : {GIF_OUT_XRGB8888, GIF_OUT_ARGB8888}) {
        SCOPED_TRACE(format);
        const struct {
            Rgb color;
            uint32_t word;
        } cases[] = {{pixeltest::kSample, 0xFF123456u},
                     {pixeltest::kWhite, 0xFFFFFFFFu},
                     {pixeltest::kDefaultBackground, 0xFFECE9D8u},
                     {{0, 0, 0}, 0xFF000000u}};
        for (const auto &c : cases) {
            Bytes want(4);
            memcpy(want.data(), &c.word, 4);
            EXPECT_EQ(encode_one(format, c.color), want);
            const int32_t planes[3] = {c.color.red, c.color.green, c.color.blue};
            alignas(4) uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
            EXPECT_EQ(gif_convert_rows[format](planes, out, 1), 1);
            EXPECT_EQ(Bytes(out, out + 4), want);
        }
    }
}

TEST(FormatTable, BytesPerPixel) {
    const int32_t expected[10] = {3, 2, 2, 3, 3, 2, 2, 3, 4, 4};
    for (int32_t format = 0; format < 10; ++format) {
        EXPECT_EQ(gif_bytes_per_pixel(format), expected[format]) << "format " << format;
    }
    for (int32_t bad : {-1, 10, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(gif_bytes_per_pixel(bad), 0) << "format " << bad;
        uint8_t out[GIF_MAX_BYTES_PER_PIXEL] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(gif_encode_pixel(bad, 1, 2, 3, out), 0);
        EXPECT_EQ(Bytes(out, out + GIF_MAX_BYTES_PER_PIXEL), Bytes(GIF_MAX_BYTES_PER_PIXEL, 0xAA));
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
