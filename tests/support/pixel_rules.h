// The output formats as the public header describes them, written out here on their own so
// that tests can hold the library's pixels against them: one line per format.
#ifndef GIFDEC_TESTS_SUPPORT_PIXEL_RULES_H
#define GIFDEC_TESTS_SUPPORT_PIXEL_RULES_H

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gif_dec.h"

namespace pixelrules {

// A format's pixel for 8-bit red, green, blue: `bytes` bytes. The 2- and 3-byte formats are
// stored byte by byte from the value's lowest byte up (16-bit pixels little-endian on every
// machine); the 32-bit ones as one 32-bit value in the machine's byte order.
struct FormatRule {
    int32_t format;
    const char *name;
    int32_t bytes;
    uint32_t (*value)(uint32_t red, uint32_t green, uint32_t blue);
};

inline uint32_t three(uint32_t first, uint32_t second, uint32_t third) {
    return first | second << 8 | third << 16;
}
inline uint32_t five_six_five(uint32_t first, uint32_t green, uint32_t last) {
    return (first >> 3) << 11 | (green >> 2) << 5 | (last >> 3);
}
inline uint32_t five_five_five(uint32_t first, uint32_t green, uint32_t last) {
    return (first >> 3) << 11 | (green >> 3) << 6 | (last >> 3) << 1;
}

inline const std::vector<FormatRule> &format_rules() {
    static const std::vector<FormatRule> rules = {
        {GIF_OUT_RGB888, "RGB888", 3,
         [](uint32_t r, uint32_t g, uint32_t b) { return three(r, g, b); }},
        {GIF_OUT_RGB565, "RGB565", 2,
         [](uint32_t r, uint32_t g, uint32_t b) { return five_six_five(r, g, b); }},
        {GIF_OUT_RGB555, "RGB555", 2,
         [](uint32_t r, uint32_t g, uint32_t b) { return five_five_five(r, g, b); }},
        {GIF_OUT_RGB666, "RGB666", 3,
         [](uint32_t r, uint32_t g, uint32_t b) { return three(r & 0xFC, g & 0xFC, b & 0xFC); }},
        {GIF_OUT_BGR888, "BGR888", 3,
         [](uint32_t r, uint32_t g, uint32_t b) { return three(b, g, r); }},
        {GIF_OUT_BGR565, "BGR565", 2,
         [](uint32_t r, uint32_t g, uint32_t b) { return five_six_five(b, g, r); }},
        {GIF_OUT_BGR555, "BGR555", 2,
         [](uint32_t r, uint32_t g, uint32_t b) { return five_five_five(b, g, r); }},
        {GIF_OUT_BGR666, "BGR666", 3,
         [](uint32_t r, uint32_t g, uint32_t b) { return three(b & 0xFC, g & 0xFC, r & 0xFC); }},
    };
    return rules;
}

// The rule of `format`, or null for a code no line names.
inline const FormatRule *rule_of(int32_t format) {
    for (const FormatRule &rule : format_rules()) {
        if (rule.format == format) return &rule;
    }
    return nullptr;
}

// Stores the pixel of `rule` for red, green, blue at `dest` (rule.bytes bytes).
inline void store(const FormatRule &rule, uint32_t red, uint32_t green, uint32_t blue,
                  uint8_t *dest) {
    const uint32_t value = rule.value(red, green, blue);
    if (rule.bytes == 4) {
        std::memcpy(dest, &value, sizeof value);
    } else {
        for (int32_t i = 0; i < rule.bytes; ++i) dest[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The red, green and blue of the pixel of `rule` at `src`, each widened back to 8 bits by
// repeating its top bits (5 bits: v << 3 | v >> 2; 6 bits: v << 2 | v >> 4; a 666 byte: v | v >>
// 6): what a reduced square blends with.
inline std::array<uint32_t, 3> widened(const FormatRule &rule, const uint8_t *src) {
    const auto w5 = [](uint32_t v) { return v << 3 | v >> 2; };
    const auto w6 = [](uint32_t v) { return v << 2 | v >> 4; };
    uint32_t first = 0, green = 0, last = 0;
    const uint32_t v16 = static_cast<uint32_t>(src[0]) | static_cast<uint32_t>(src[1]) << 8;
    switch (rule.format % 4) { // RGB and BGR alike: 888, 565, 555, 666
    case 0:
        first = src[0], green = src[1], last = src[2];
        break;
    case 1:
        first = w5(v16 >> 11), green = w6(v16 >> 5 & 63), last = w5(v16 & 31);
        break;
    case 2:
        first = w5(v16 >> 11), green = w5(v16 >> 6 & 31), last = w5(v16 >> 1 & 31);
        break;
    default:
        first = src[0] | src[0] >> 6, green = src[1] | src[1] >> 6, last = src[2] | src[2] >> 6;
        break;
    }
    const bool bgr = rule.format >= GIF_OUT_BGR888;
    return {bgr ? last : first, green, bgr ? first : last};
}

} // namespace pixelrules

#endif
