// The output formats, held against their worked examples through every path that
// produces a pixel: the index row writers, the accumulator row writers and the runtime
// encoder.
#include <string.h>

#include <gtest/gtest.h>

#include "format_examples.h"
#include "pixels/pixel_layout.h"
#include "pixels/row_writers.h"

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;
using pixeltest::Rgb;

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
            EXPECT_EQ(merge_one(ex.format, c.color), c.expected);
            EXPECT_EQ(convert_one(ex.format, c.color), c.expected);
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

TEST(FormatTable, WriterTablesAreInFormatCodeOrder) {
    const GIF_merge_fn merges[8] = {GIF_Merge_RGB888, GIF_Merge_RGB565, GIF_Merge_RGB555,
                                    GIF_Merge_RGB666, GIF_Merge_BGR888, GIF_Merge_BGR565,
                                    GIF_Merge_BGR555, GIF_Merge_BGR666};
    const GIF_convert_fn converts[8] = {GIF_Convert_RGB888, GIF_Convert_RGB565, GIF_Convert_RGB555,
                                        GIF_Convert_RGB666, GIF_Convert_BGR888, GIF_Convert_BGR565,
                                        GIF_Convert_BGR555, GIF_Convert_BGR666};
    for (int format = 0; format < 8; ++format) {
        EXPECT_EQ(gif_arrayFPOutputformat_merge[format], merges[format]) << format;
        EXPECT_EQ(gif_arrayFPOutputformat[format], converts[format]) << format;
    }
}

} // namespace
