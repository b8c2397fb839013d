// Index row writers: transparency and destinations at odd addresses, for every format (run
// lengths: test_writer_runs.cpp). Pixel bytes come from the worked examples, so the layouts are
// not restated here.
#include <gtest/gtest.h>

#include <string>

#include "format_examples.h"
#include "pixels/pixel_layout.h"

namespace {

using pixeltest::Bytes;
using pixeltest::FormatExample;

constexpr uint8_t kUntouched = 0xA5;

// Entry 0 the sample colour, 1 white, 2 the default background; the rest of the 256 black.
Bytes test_table() {
    Bytes table(3 * 256, 0);
    pixeltest::put_entry(table, 0, pixeltest::kSample);
    pixeltest::put_entry(table, 1, pixeltest::kWhite);
    pixeltest::put_entry(table, 2, pixeltest::kDefaultBackground);
    return table;
}

// What pixel `code` should hold: S sample, W white, B background, K black, - left as it was.
Bytes expected_pixel(const FormatExample &ex, char code) {
    const size_t bytes = ex.sample.size();
    switch (code) {
    case 'S':
        return ex.sample;
    case 'W':
        return ex.white;
    case 'B':
        return ex.beige;
    case 'K':
        return Bytes(bytes, 0);
    default:
        return Bytes(bytes, kUntouched);
    }
}

// The buffer a run of `codes` should leave: one guard byte, the run (starting at an odd
// address when the buffer is aligned), one guard byte.
Bytes expected_buffer(const FormatExample &ex, const std::string &codes) {
    Bytes out(1, kUntouched);
    for (char c : codes) {
        const Bytes pixel = expected_pixel(ex, c);
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    out.push_back(kUntouched);
    return out;
}

struct TransparencyCase {
    const char *name;
    int32_t key;
    Bytes indices;
    std::string expect;
};

const TransparencyCase kTransparencyCases[] = {
    {"no_key_draws_all", -1, {0, 1, 0, 2}, "SWSB"},
    {"key_0_keeps_index_0_only", 0, {0, 1, 0, 2}, "-W-B"},
    {"key_2", 2, {2, 1, 2, 0}, "-W-S"},
    {"key_255", 255, {255, 1, 255}, "-W-"},
    {"no_key_draws_index_255", -1, {255, 2}, "KB"},
    {"key_256_is_no_index", 256, {0, 1, 0, 2}, "SWSB"},
    {"key_257_is_no_index", 257, {1, 0}, "WS"},
    {"all_transparent_run", 1, {1, 1, 1, 1, 1}, "-----"},
};

TEST(MergeWriters, TransparentPixelsKeepThePictureAndTheOthersTheirPlaces) {
    for (const FormatExample &ex : pixeltest::format_examples()) {
        SCOPED_TRACE(ex.name);
        const Bytes table = test_table();
        for (const TransparencyCase &c : kTransparencyCases) {
            SCOPED_TRACE(c.name);
            const int32_t count = static_cast<int32_t>(c.indices.size());
            Bytes buffer(2 + count * ex.sample.size(), kUntouched);
            const uint8_t *end = gif_arrayFPOutputformat_merge[ex.format](
                c.indices.data(), table.data(), c.key, buffer.data() + 1, count);
            EXPECT_EQ(end, c.indices.data() + count);
            EXPECT_EQ(buffer, expected_buffer(ex, c.expect));
        }
    }
}

} // namespace
