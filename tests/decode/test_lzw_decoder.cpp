// The LZW code-stream decoder on its own: code bytes in, indices out, cut into sub-blocks of
// several sizes so that codes straddle every possible boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decode/lzw_decoder.h"
#include "gif_encoder.h"
#include "test_session.h"

namespace {

using gifhost::CodeWriter;

// Sub-block lengths every case is decoded with; 0 means the whole code stream in one call.
const size_t kChunks[] = {1, 2, 3, 7, 0};

struct Decoded {
    int32_t result = GIF_LZW_MORE;
    std::vector<uint8_t> pixels;
};

// Decodes `codes` with minimum code size `mcs` into an index buffer of `capacity` pixels
// (guarded), handing the bytes over `chunk` at a time.
Decoded decode(int mcs, const std::vector<uint8_t> &codes, size_t chunk,
               size_t capacity = 1 << 16) {
    // Tables start out full of junk, as a previous frame would leave them.
    std::vector<uint16_t> prefix(GIF_LZW_MAX_CODES, 0x0FFF);
    std::vector<uint8_t> suffix(GIF_LZW_MAX_CODES, 0xEE);
    testhost::GuardedBlock stack(GIF_LZW_STACK_BYTES);
    testhost::GuardedBlock out(capacity);
    gif_lzw_decoder d{};
    d.prefix_table = prefix.data();
    d.suffix_table = suffix.data();
    d.pixel_stack = stack.data();
    d.out.pixels = out.data();
    d.out.capacity = static_cast<int32_t>(capacity);
    Decoded r;
    r.result = gif_lzw_begin(&d, mcs);
    EXPECT_EQ(r.result, GIFD_OK);
    if (chunk == 0) chunk = std::max<size_t>(codes.size(), 1);
    for (size_t at = 0; at < codes.size() && r.result == GIF_LZW_MORE; at += chunk) {
        const size_t n = std::min(chunk, codes.size() - at);
        r.result = gif_lzw_decode(&d, codes.data() + at, static_cast<int32_t>(n));
    }
    r.pixels.assign(out.data(), out.data() + d.out.written);
    EXPECT_TRUE(stack.guards_intact());
    EXPECT_TRUE(out.guards_intact());
    return r;
}

// The width a conforming decoder reads the next code with: enough bits for next_code, at most
// 12. `next` counts the entries the decoder has added (it adds none for the first code).
int expected_width(int next) {
    int bits = 1;
    while ((1 << bits) <= next) ++bits;
    return std::min(bits, 12);
}

// Root codes written with the widths a decoder expects, from a clear code, across the whole
// table (deferred clear at 12 bits), then a clear and a few more codes, then the end code.
struct RootStream {
    std::vector<uint8_t> codes;
    std::vector<uint8_t> pixels;
};

RootStream root_stream(int mcs) {
    const int clear = 1 << mcs;
    RootStream s;
    CodeWriter w;
    int next = clear + 2;
    bool first = true;
    auto put_root = [&](int k) {
        const int code = (k * 7 + 3) % clear; // high and low roots alike
        w.put(static_cast<unsigned>(code), expected_width(next));
        s.pixels.push_back(static_cast<uint8_t>(code));
        if (!first && next < GIF_LZW_MAX_CODES) ++next;
        first = false;
    };
    w.put(static_cast<unsigned>(clear), expected_width(next));
    int k = 0;
    while (next < GIF_LZW_MAX_CODES) put_root(k++);
    for (int i = 0; i < 5; ++i) put_root(k++); // against the full table
    w.put(static_cast<unsigned>(clear), 12);
    next = clear + 2;
    first = true;
    for (int i = 0; i < 5; ++i) put_root(k++);
    w.put(static_cast<unsigned>(clear + 1), expected_width(next));
    s.codes = w.finish();
    return s;
}

class LzwWidths : public ::testing::TestWithParam<int> {};

TEST_P(LzwWidths, CodesWidenWhenNextCodeReachesThePowerOfTwo) {
    const RootStream s = root_stream(GetParam());
    for (size_t chunk : kChunks) {
        const Decoded r = decode(GetParam(), s.codes, chunk);
        EXPECT_EQ(r.result, GIF_LZW_END_CODE) << "chunk " << chunk;
        EXPECT_EQ(r.pixels, s.pixels) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(MinCodeSizes, LzwWidths, ::testing::Range(2, 9));

// Hand-made code streams: (code, width) pairs.
struct CodeCase {
    const char *name;
    int mcs;
    std::vector<std::pair<unsigned, int>> codes;
    std::vector<uint8_t> pixels;
    int32_t result;
};

std::vector<uint8_t> write_codes(const std::vector<std::pair<unsigned, int>> &codes) {
    CodeWriter w;
    for (const auto &c : codes) w.put(c.first, c.second);
    return w.finish();
}

const CodeCase kCodeCases[] = {
    // 6 is next_code: the previous string plus its first pixel; then 7 likewise.
    {"code_equal_to_next_code", 2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}},
     {1, 1, 1, 1, 1, 1}, GIF_LZW_END_CODE},
    // 8 is next_code again, now after a string whose first and last pixels differ.
    {"code_equal_to_next_code_repeats_the_first_pixel", 2,
     {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}}, {1, 2, 1, 2, 1, 2, 1}, GIF_LZW_END_CODE},
    {"no_clear_at_start", 2, {{1, 3}, {2, 3}, {6, 3}, {5, 4}}, {1, 2, 1, 2}, GIF_LZW_END_CODE},
    {"two_clears_in_a_row", 2, {{4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}}, {1, 2},
     GIF_LZW_END_CODE},
    // The clear after the widening to 4 bits starts over at 3 bits, and slot 6 anew.
    {"clear_restarts_widths_and_slots", 2,
     {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {4, 4}, {3, 3}, {6, 3}, {5, 3}},
     {1, 2, 3, 0, 3, 3, 3}, GIF_LZW_END_CODE},
    {"end_code_mid_block_ignores_the_rest", 2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}, {3, 3}, {0, 3}},
     {1, 2}, GIF_LZW_END_CODE},
    // 8-bit codes, so that no padding bits follow the last one.
    {"no_end_code", 7, {{128, 8}, {1, 8}, {2, 8}, {3, 8}}, {1, 2, 3}, GIF_LZW_MORE},
    {"code_above_next_code", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, {1}, GIFD_ERR_LZW_CODE},
    {"first_code_not_a_root", 2, {{6, 3}, {1, 3}}, {}, GIFD_ERR_LZW_CODE},
    {"first_code_after_clear_not_a_root", 2, {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {6, 3}}, {1, 2},
     GIFD_ERR_LZW_CODE},
    // Roots wider than a byte keep their low 8 bits; codes start 12 bits wide.
    {"min_code_size_11", 11, {{2048, 12}, {2047, 12}, {5, 12}, {2050, 12}, {2049, 12}},
     {0xFF, 5, 0xFF, 5}, GIF_LZW_END_CODE},
    {"min_code_size_8_roots", 8, {{256, 9}, {255, 9}, {0, 9}, {258, 9}, {257, 9}},
     {255, 0, 255, 0}, GIF_LZW_END_CODE},
};

class LzwCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LzwCodes, DecodesToTheExpectedIndices) {
    const CodeCase &c = GetParam();
    const std::vector<uint8_t> codes = write_codes(c.codes);
    for (size_t chunk : kChunks) {
        const Decoded r = decode(c.mcs, codes, chunk);
        EXPECT_EQ(r.result, c.result) << "chunk " << chunk;
        EXPECT_EQ(r.pixels, c.pixels) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LzwCodes, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(LzwBegin, RefusesMinimumCodeSizesOutside2To11) {
    for (int mcs : {0, 1, 12, 13, 255}) {
        std::vector<uint16_t> prefix(GIF_LZW_MAX_CODES, 7);
        std::vector<uint8_t> suffix(GIF_LZW_MAX_CODES, 7);
        gif_lzw_decoder d{};
        d.prefix_table = prefix.data();
        d.suffix_table = suffix.data();
        EXPECT_EQ(gif_lzw_begin(&d, mcs), GIFD_ERR_CODE_SIZE) << mcs;
        EXPECT_EQ(prefix, std::vector<uint16_t>(GIF_LZW_MAX_CODES, 7)) << mcs;
    }
}

// Noise fills the 4096-entry table quickly; both ways of going on from a full table decode.
TEST(LzwFullTable, DeferredClearAndClearWhenFullBothDecode) {
    const std::vector<uint8_t> pixels = gifhost::noise_indices(256, 96, 16, 12345);
    for (bool clear_when_full : {false, true}) {
        const std::vector<uint8_t> codes =
            gifhost::lzw_encode(pixels.data(), pixels.size(), 4, true, true, clear_when_full);
        // At 12 bits or fewer per code, this many bits hold more codes than the table has room.
        ASSERT_GT(codes.size() * 8 / 12, size_t(GIF_LZW_MAX_CODES));
        for (size_t chunk : {size_t(1), size_t(255)}) {
            const Decoded r = decode(4, codes, chunk, pixels.size());
            EXPECT_EQ(r.result, GIF_LZW_END_CODE);
            EXPECT_EQ(r.pixels, pixels) << "clear_when_full " << clear_when_full;
        }
    }
}

TEST(LzwOutput, DropsPixelsBeyondTheIndexBuffer) {
    const std::vector<uint8_t> codes = write_codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}});
    for (size_t capacity : {0, 1, 3}) {
        const Decoded r = decode(2, codes, 0, capacity);
        EXPECT_EQ(r.result, GIF_LZW_END_CODE);
        const std::vector<uint8_t> all = {1, 2, 1, 2};
        EXPECT_EQ(r.pixels, std::vector<uint8_t>(all.begin(), all.begin() + capacity));
    }
}

} // namespace
