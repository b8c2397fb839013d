// Worked examples of the eight output formats, written out byte by byte (16-bit pixels as
// their little-endian bytes), shared by the writer tests.
#ifndef GIFDEC_TESTS_PIXELS_FORMAT_EXAMPLES_H
#define GIFDEC_TESTS_PIXELS_FORMAT_EXAMPLES_H

#include <cstdint>
#include <vector>

#include "gif_dec.h"

namespace pixeltest {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t red, green, blue;
};

constexpr Rgb kSample = {0x12, 0x34, 0x56};
constexpr Rgb kWhite = {0xFF, 0xFF, 0xFF};
constexpr Rgb kDefaultBackground = {236, 233, 216};

struct FormatExample {
    int32_t format;
    const char *name;
    Bytes sample; // kSample
    Bytes white;  // kWhite
    Bytes beige;  // kDefaultBackground
};

inline const std::vector<FormatExample> &format_examples() {
    static const std::vector<FormatExample> examples = {
        {GIF_OUT_RGB888, "RGB888", {0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, {0xEC, 0xE9, 0xD8}},
        {GIF_OUT_RGB565, "RGB565", {0xAA, 0x11}, {0xFF, 0xFF}, {0x5B, 0xEF}},
        {GIF_OUT_RGB555, "RGB555", {0x94, 0x11}, {0xFE, 0xFF}, {0x76, 0xEF}},
        {GIF_OUT_RGB666, "RGB666", {0x10, 0x34, 0x54}, {0xFC, 0xFC, 0xFC}, {0xEC, 0xE8, 0xD8}},
        {GIF_OUT_BGR888, "BGR888", {0x56, 0x34, 0x12}, {0xFF, 0xFF, 0xFF}, {0xD8, 0xE9, 0xEC}},
        {GIF_OUT_BGR565, "BGR565", {0xA2, 0x51}, {0xFF, 0xFF}, {0x5D, 0xDF}},
        {GIF_OUT_BGR555, "BGR555", {0x84, 0x51}, {0xFE, 0xFF}, {0x7A, 0xDF}},
        {GIF_OUT_BGR666, "BGR666", {0x54, 0x34, 0x10}, {0xFC, 0xFC, 0xFC}, {0xD8, 0xE8, 0xEC}},
    };
    return examples;
}

// A colour table entry as the library holds it: blue, green, red.
inline void put_entry(Bytes &table, int index, Rgb c) {
    table.at(3 * index + 0) = c.blue;
    table.at(3 * index + 1) = c.green;
    table.at(3 * index + 2) = c.red;
}

} // namespace pixeltest

#endif
