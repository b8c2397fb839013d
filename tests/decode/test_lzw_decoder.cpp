// The LZW code-stream decoder on its own: code bytes in, indices out, cut into sub-blocks of
// several sizes so that codes straddle every possible boundary. Every case runs both ways of
// decoding: strings expanded on the stack, and (for sequential output) strings copied from
// where the string table says they already lie in the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "decode/lzw_decoder.h"
#include "gif_encoder.h"
#include "record/stream_state.h"
#include "test_session.h"

using namespace gif_dec;

// Results by name in failure messages (found by argument-dependent lookup, so in the
// result type's namespace).
namespace gif_dec {
static void PrintTo(gif_lzw_result result, std::ostream *os) {
    const char *const names[] = {"more", "end_code", "bad_code", "bad_code_size"};
    *os << names[static_cast<size_t>(result)];
}
} // namespace gif_dec

namespace {

using gifhost::CodeWriter;

// Sub-block lengths every case is decoded with; 0 means the whole code stream in one call.
const size_t kChunks[] = {1, 2, 3, 7, 0};

enum class Path { kStack, kStrings };
const Path kPaths[] = {Path::kStack, Path::kStrings};

const char *path_name(Path path) { return path == Path::kStack ? "stack" : "strings"; }

// What the index buffer holds before decoding, to show which bytes were written: a different
// value at neighbouring places, so that a byte put back at the wrong place shows too.
uint8_t unwritten(size_t at) { return static_cast<uint8_t>(0xC5 ^ (at * 7 % 251)); }

struct Decoded {
    gif_lzw_result result = gif_lzw_result::more;
    std::vector<uint8_t> pixels;
    bool rest_unwritten = false; // the index buffer beyond the decoded pixels is as it was
};

// Decodes `codes` with minimum code size `mcs` into an index buffer of `capacity` pixels
// (guarded), handing the bytes over `chunk` at a time, each block a copy of its own that ends
// where an inaccessible page begins: a decoder that read past its block would fault.
// With `exact_size` the index buffer is a heap block of exactly `capacity` bytes instead, so
// that the sanitizer build sees any access past it, even one that is put right afterwards.
Decoded decode(int mcs, const std::vector<uint8_t> &codes, size_t chunk, size_t capacity = 1 << 16,
               Path path = Path::kStack, bool exact_size = false) {
    // Tables start out full of junk, as a previous frame would leave them.
    std::vector<uint16_t> prefix(GIF_LZW_MAX_CODES, 0x0FFF);
    std::vector<uint8_t> suffix(GIF_LZW_MAX_CODES, 0xEE);
    testhost::GuardedBlock stack(GIF_LZW_STACK_BYTES);
    testhost::GuardedBlock guarded(exact_size ? 0 : capacity);
    std::unique_ptr<uint8_t[]> exact(exact_size ? new uint8_t[capacity] : nullptr);
    uint8_t *const pixels = exact_size ? exact.get() : guarded.data();
    for (size_t i = 0; i < capacity; ++i) pixels[i] = unwritten(i);
    // Junk in the string table too: only slots written during this code stream may be used.
    auto strings = std::make_unique<gif_lzw_strings>();
    std::memset(strings.get(), 0xA5, sizeof *strings); // on every target's layout
    gif_lzw_decoder d{};
    d.prefix_table = prefix.data();
    d.suffix_table = suffix.data();
    d.pixel_stack = stack.data();
    d.out.pixels = pixels;
    d.out.capacity = static_cast<int32_t>(capacity);
    d.strings = path == Path::kStrings ? strings.get() : nullptr;
    Decoded r;
    r.result = gif_lzw_begin(&d, mcs);
    EXPECT_EQ(r.result, gif_lzw_result::more);
    if (chunk == 0) chunk = std::max<size_t>(codes.size(), 1);
    testhost::PageEndBuffer blocks(chunk);
    for (size_t at = 0; at < codes.size() && r.result == gif_lzw_result::more; at += chunk) {
        const size_t n = std::min(chunk, codes.size() - at);
        const uint8_t *block = blocks.place(codes.data() + at, n);
        r.result = gif_lzw_decode(&d, block, static_cast<int32_t>(n));
    }
    r.pixels.assign(pixels, pixels + d.out.written);
    r.rest_unwritten = true;
    for (size_t i = static_cast<size_t>(d.out.written); i < capacity; ++i) {
        r.rest_unwritten = r.rest_unwritten && pixels[i] == unwritten(i);
    }
    EXPECT_TRUE(stack.guards_intact());
    EXPECT_TRUE(guarded.guards_intact());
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
    for (Path path : kPaths) {
        for (size_t chunk : kChunks) {
            const Decoded r = decode(GetParam(), s.codes, chunk, 1 << 16, path);
            EXPECT_EQ(r.result, gif_lzw_result::end_code) << path_name(path) << ", chunk " << chunk;
            EXPECT_EQ(r.pixels, s.pixels) << path_name(path) << ", chunk " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MinCodeSizes, LzwWidths, ::testing::Range(2, 9));

// Hand-made code streams: (code, width) pairs.
struct CodeCase {
    const char *name;
    int mcs;
    std::vector<std::pair<unsigned, int>> codes;
    std::vector<uint8_t> pixels;
    gif_lzw_result result;
};

std::vector<uint8_t> write_codes(const std::vector<std::pair<unsigned, int>> &codes) {
    CodeWriter w;
    for (const auto &c : codes) w.put(c.first, c.second);
    return w.finish();
}

const CodeCase kCodeCases[] = {
    // 6 is next_code: the previous string plus its first pixel; then 7 likewise.
    {"code_equal_to_next_code",
     2,
     {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}},
     {1, 1, 1, 1, 1, 1},
     gif_lzw_result::end_code},
    // 8 is next_code again, now after a string whose first and last pixels differ.
    {"code_equal_to_next_code_repeats_the_first_pixel",
     2,
     {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}},
     {1, 2, 1, 2, 1, 2, 1},
     gif_lzw_result::end_code},
    {"no_clear_at_start",
     2,
     {{1, 3}, {2, 3}, {6, 3}, {5, 4}},
     {1, 2, 1, 2},
     gif_lzw_result::end_code},
    {"two_clears_in_a_row",
     2,
     {{4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}},
     {1, 2},
     gif_lzw_result::end_code},
    // The clear after the widening to 4 bits starts over at 3 bits, and slot 6 anew.
    {"clear_restarts_widths_and_slots",
     2,
     {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {4, 4}, {3, 3}, {6, 3}, {5, 3}},
     {1, 2, 3, 0, 3, 3, 3},
     gif_lzw_result::end_code},
    {"end_code_mid_block_ignores_the_rest",
     2,
     {{4, 3}, {1, 3}, {2, 3}, {5, 3}, {3, 3}, {0, 3}},
     {1, 2},
     gif_lzw_result::end_code},
    // 8-bit codes, so that no padding bits follow the last one.
    {"no_end_code", 7, {{128, 8}, {1, 8}, {2, 8}, {3, 8}}, {1, 2, 3}, gif_lzw_result::more},
    {"code_above_next_code", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, {1}, gif_lzw_result::bad_code},
    {"first_code_not_a_root", 2, {{6, 3}, {1, 3}}, {}, gif_lzw_result::bad_code},
    {"first_code_after_clear_not_a_root",
     2,
     {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {6, 3}},
     {1, 2},
     gif_lzw_result::bad_code},
    // Roots wider than a byte keep their low 8 bits; codes start 12 bits wide.
    {"min_code_size_11",
     11,
     {{2048, 12}, {2047, 12}, {5, 12}, {2050, 12}, {2049, 12}},
     {0xFF, 5, 0xFF, 5},
     gif_lzw_result::end_code},
    {"min_code_size_8_roots",
     8,
     {{256, 9}, {255, 9}, {0, 9}, {258, 9}, {257, 9}},
     {255, 0, 255, 0},
     gif_lzw_result::end_code},
};

class LzwCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LzwCodes, DecodesToTheExpectedIndices) {
    const CodeCase &c = GetParam();
    const std::vector<uint8_t> codes = write_codes(c.codes);
    for (Path path : kPaths) {
        for (size_t chunk : kChunks) {
            const Decoded r = decode(c.mcs, codes, chunk, 1 << 16, path);
            EXPECT_EQ(r.result, c.result) << path_name(path) << ", chunk " << chunk;
            EXPECT_EQ(r.pixels, c.pixels) << path_name(path) << ", chunk " << chunk;
            EXPECT_TRUE(r.rest_unwritten) << path_name(path) << ", chunk " << chunk;
        }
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
        EXPECT_EQ(gif_lzw_begin(&d, mcs), gif_lzw_result::bad_code_size) << mcs;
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
        for (Path path : kPaths) {
            for (size_t chunk : {size_t(1), size_t(255)}) {
                const Decoded r = decode(4, codes, chunk, pixels.size(), path);
                EXPECT_EQ(r.result, gif_lzw_result::end_code) << path_name(path);
                EXPECT_EQ(r.pixels, pixels)
                    << path_name(path) << ", clear_when_full " << clear_when_full;
            }
        }
    }
}

TEST(LzwOutput, DropsPixelsBeyondTheIndexBuffer) {
    const std::vector<uint8_t> codes = write_codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}});
    for (Path path : kPaths) {
        for (size_t capacity : {0, 1, 3}) {
            const Decoded r = decode(2, codes, 0, capacity, path);
            EXPECT_EQ(r.result, gif_lzw_result::end_code) << path_name(path);
            const std::vector<uint8_t> all = {1, 2, 1, 2};
            EXPECT_EQ(r.pixels, std::vector<uint8_t>(all.begin(), all.begin() + capacity))
                << path_name(path);
        }
    }
}

// Runs of every length from 1 to 60 in a few colours, and then a long run of one colour: the
// strings decoded come in every length up to more than a hundred pixels.
std::vector<uint8_t> runs_of_every_length() {
    std::vector<uint8_t> pixels;
    for (int length = 1; length <= 60; ++length) {
        for (int colour = 0; colour < 3; ++colour) {
            pixels.insert(pixels.end(), static_cast<size_t>(length),
                          static_cast<uint8_t>((length + colour) % 4));
        }
    }
    pixels.insert(pixels.end(), 9000, 2);
    return pixels;
}

// An index buffer that ends anywhere inside a string: the pixels that fit are stored, the
// surplus is dropped, nothing past the buffer is touched; one too small for the whole frame
// and one larger than the stream's pixels (whose rest keeps what it held) alike.
TEST(LzwOutput, BufferEndingInsideAnyStringKeepsExactlyThePixelsThatFit) {
    const std::vector<uint8_t> pixels = runs_of_every_length();
    for (int mcs : {2, 8}) {
        const std::vector<uint8_t> codes = gifhost::lzw_encode(pixels.data(), pixels.size(), mcs);
        for (Path path : kPaths) {
            for (long change = -40; change <= 40; ++change) {
                const size_t capacity =
                    static_cast<size_t>(static_cast<long>(pixels.size()) + change);
                const bool exact_size = change % 2 != 0;
                const Decoded r = decode(mcs, codes, 255, capacity, path, exact_size);
                const size_t kept = std::min(capacity, pixels.size());
                EXPECT_EQ(r.result, gif_lzw_result::end_code)
                    << path_name(path) << ", " << capacity;
                EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), pixels.begin()) &&
                            r.pixels.size() == kept)
                    << path_name(path) << ", mcs " << mcs << ", capacity " << capacity;
                EXPECT_TRUE(r.rest_unwritten) << path_name(path) << ", capacity " << capacity;
            }
        }
    }
}

// A code stream that stops anywhere (here: its bytes cut off) leaves the index buffer beyond
// the pixels it gave as it was, however the strings before the cut were copied.
TEST(LzwOutput, CodeStreamCutAnywhereLeavesTheRestAsItWas) {
    const std::vector<uint8_t> pixels = runs_of_every_length();
    for (int mcs : {2, 8}) {
        const std::vector<uint8_t> codes = gifhost::lzw_encode(pixels.data(), pixels.size(), mcs);
        for (size_t cut = 1; cut < codes.size(); cut += 3) {
            const std::vector<uint8_t> head(codes.begin(), codes.begin() + cut);
            for (Path path : kPaths) {
                const Decoded r = decode(mcs, head, 255, pixels.size(), path);
                EXPECT_EQ(r.result, gif_lzw_result::more);
                EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), pixels.begin()))
                    << path_name(path) << ", cut at " << cut;
                EXPECT_TRUE(r.rest_unwritten) << path_name(path) << ", cut at " << cut;
            }
        }
    }
}

// Codes after the buffer is full are still read and checked: the end code, a clear code and
// invalid codes are found where they stand.
TEST(LzwOutput, CodesAfterAFullBufferAreStillChecked) {
    struct Case {
        const char *name;
        std::vector<std::pair<unsigned, int>> codes;
        gif_lzw_result result;
    };
    const Case cases[] = {
        {"code above next_code",
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {3, 4}, {12, 4}},
         gif_lzw_result::bad_code},
        {"code equal to next_code",
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}},
         gif_lzw_result::end_code},
        {"first code after clear not a root",
         {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {7, 3}},
         gif_lzw_result::bad_code},
        {"clear then roots then end",
         {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {0, 3}, {5, 3}},
         gif_lzw_result::end_code},
        {"no end code", {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {0, 4}}, gif_lzw_result::more},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> codes = write_codes(c.codes);
        for (Path path : kPaths) {
            for (size_t chunk : kChunks) {
                const Decoded r = decode(2, codes, chunk, 2, path);
                const std::string where = std::string(c.name) + ", " + path_name(path);
                EXPECT_EQ(r.result, c.result) << where << ", chunk " << chunk;
                EXPECT_EQ(r.pixels, std::vector<uint8_t>({1, 2})) << where;
            }
        }
    }
}

// Random code streams, mostly valid (every code up to next_code, clears now and then) with a
// rare invalid code, decode to the same result and the same pixels both ways, into buffers
// that are too small, just right or too large, and the string path's also when the bytes come
// in small random blocks (codes split between blocks, blocks ending anywhere in a code).
TEST(LzwPaths, AgreeOnRandomCodeStreams) {
    uint32_t seed = 2463534242u;
    auto random = [&seed](uint32_t below) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed % below;
    };
    for (int round = 0; round < 300; ++round) {
        const int mcs = 2 + static_cast<int>(random(7));
        const unsigned clear = 1u << mcs;
        CodeWriter w;
        int next = static_cast<int>(clear) + 2;
        bool first = true;
        const int count = 1 + static_cast<int>(random(6000));
        for (int i = 0; i < count; ++i) {
            const int width = expected_width(next);
            unsigned code;
            const uint32_t pick = random(1000);
            if (pick == 0) {
                code = static_cast<unsigned>(next + 1 + static_cast<int>(random(3))); // invalid
            } else if (pick < 4) {
                code = clear;
            } else if (first) {
                code = random(clear);
            } else {
                code = random(static_cast<uint32_t>(next) + 1);
                if (code == clear || code == clear + 1) code = random(clear);
            }
            w.put(code & ((1u << width) - 1), width);
            if (code == clear) {
                next = static_cast<int>(clear) + 2;
                first = true;
            } else {
                if (!first && next < GIF_LZW_MAX_CODES) ++next;
                first = false;
            }
        }
        w.put(clear + 1, expected_width(next));
        const std::vector<uint8_t> codes = w.finish();
        const Decoded whole = decode(mcs, codes, 0, 1 << 20, Path::kStack);
        const size_t capacities[] = {whole.pixels.size() / 2, whole.pixels.size(),
                                     whole.pixels.size() + 7};
        const size_t small_chunk = 1 + random(40);
        for (size_t capacity : capacities) {
            const Decoded a = decode(mcs, codes, 255, capacity, Path::kStack);
            for (size_t chunk : {size_t(255), small_chunk}) {
                const Decoded b = decode(mcs, codes, chunk, capacity, Path::kStrings, true);
                ASSERT_EQ(a.result, b.result)
                    << "round " << round << ", capacity " << capacity << ", chunk " << chunk;
                ASSERT_EQ(a.pixels, b.pixels)
                    << "round " << round << ", capacity " << capacity << ", chunk " << chunk;
                EXPECT_TRUE(b.rest_unwritten) << "round " << round << ", chunk " << chunk;
            }
        }
    }
}

} // namespace

namespace {

// Long strings (each code the next free one), then `tail`: the end code, or an invalid code
// (above next_code) after `valid` codes.
std::vector<uint8_t> long_strings_then(int codes, bool invalid) {
    CodeWriter w;
    const unsigned clear = 4;
    int width = 3;
    w.put(clear, width);
    w.put(1, width);
    unsigned next = clear + 2;
    for (int i = 0; i < codes && next < GIF_LZW_MAX_CODES; ++i) {
        w.put(next, width);
        ++next;
        if (next == (1u << width) && width < 12) ++width;
    }
    if (invalid) {
        w.put(next + 1, width);
    } else {
        w.put(clear, width); // a clear and a root, checked as well, then the end code
        w.put(2, 3);
        w.put(clear + 1, 3);
    }
    return w.finish();
}

} // namespace

// Once the output takes no more pixels the codes are only checked: the result is the one a
// decoder with room for everything gives, the pixels are its first ones, and a frame without
// pixels writes nothing into the tables.
TEST(LzwDecoder, FullOutputOnlyChecksTheCodes) {
    for (bool invalid : {false, true}) {
        for (int codes : {0, 3, 200, 3000}) { // below a full table, where no code is invalid
            const std::vector<uint8_t> stream = long_strings_then(codes, invalid);
            const Decoded whole = decode(2, stream, 0, 1 << 24, Path::kStack);
            const gif_lzw_result want =
                invalid ? gif_lzw_result::bad_code : gif_lzw_result::end_code;
            EXPECT_EQ(whole.result, want);
            for (size_t capacity : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
                for (Path path : kPaths) {
                    for (size_t chunk : {size_t(1), size_t(255)}) {
                        const Decoded d = decode(2, stream, chunk, capacity, path);
                        const std::string what = std::string(path_name(path)) + " capacity " +
                                                 std::to_string(capacity) + " codes " +
                                                 std::to_string(codes);
                        EXPECT_EQ(d.result, whole.result) << what;
                        const size_t n = std::min(capacity, whole.pixels.size());
                        EXPECT_EQ(d.pixels, std::vector<uint8_t>(whole.pixels.begin(),
                                                                 whole.pixels.begin() + n))
                            << what;
                    }
                }
            }
            // Down to a frame without pixels, whose tables stay as they were.
            for (int size : {0, 1, 3, 40}) {
                std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
                std::vector<uint16_t> prefix(GIF_LZW_MAX_CODES, 0x0FFF);
                std::vector<uint8_t> suffix(GIF_LZW_MAX_CODES, 0xEE);
                std::vector<uint8_t> stack(GIF_LZW_STACK_BYTES);
                gif_lzw_decoder d{};
                d.prefix_table = prefix.data();
                d.suffix_table = suffix.data();
                d.pixel_stack = stack.data();
                d.out.pixels = pixels.data();
                d.out.capacity = size * size;
                ASSERT_EQ(gif_lzw_begin(&d, 2), gif_lzw_result::more);
                EXPECT_EQ(gif_lzw_decode(&d, stream.data(), static_cast<int32_t>(stream.size())),
                          whole.result)
                    << size << "x" << size << " codes " << codes;
                if (size == 0) {
                    EXPECT_EQ(std::count(prefix.begin(), prefix.end(), 0x0FFF), GIF_LZW_MAX_CODES);
                    EXPECT_EQ(std::count(suffix.begin(), suffix.end(), 0xEE), GIF_LZW_MAX_CODES);
                }
            }
        }
    }
}

namespace {

// The table's rules on their own, against what the format names: after a restart the next slot
// is clear + 2 and codes are one bit wider than the minimum code size; each later code's entry
// moves the slot on, codes are as wide as the slot number needs (the code read after the entry
// that fills the last slot of a width is a bit wider), at most 12 bits, and a full table stays
// at 4096.
TEST(LzwRules, TableGrowsAsTheFormatNamesIt) {
    const auto bits_for = [](uint32_t value) {
        uint32_t bits = 0;
        for (; value != 0; value >>= 1) ++bits;
        return bits;
    };
    for (uint32_t mcs = GIF_LZW_MIN_CODE_SIZE; mcs <= GIF_LZW_MAX_CODE_SIZE; ++mcs) {
        const uint32_t clear = 1u << mcs;
        EXPECT_EQ(gif_lzw_clear_code(mcs), clear);
        EXPECT_TRUE(gif_lzw_is_clear(clear, clear));
        EXPECT_TRUE(gif_lzw_is_end(clear + 1, clear));
        EXPECT_FALSE(gif_lzw_is_end(clear, clear) || gif_lzw_is_clear(clear + 1, clear));
        EXPECT_TRUE(gif_lzw_first_code_valid(clear - 1, clear));
        EXPECT_FALSE(gif_lzw_first_code_valid(clear + 2, clear));
        gif_lzw_table t{0, 0, 0};
        gif_lzw_restart(t, mcs);
        for (uint32_t entries = 0; entries < 5000; ++entries) {
            const uint32_t next = std::min<uint32_t>(clear + 2 + entries, 4096);
            const uint32_t width = std::min<uint32_t>(bits_for(next), 12);
            ASSERT_EQ(t.next, next) << mcs << ", " << entries;
            ASSERT_EQ(t.width, width) << mcs << ", " << entries;
            ASSERT_EQ(t.mask, (1u << width) - 1) << mcs << ", " << entries;
            EXPECT_TRUE(gif_lzw_code_valid(next, t));
            EXPECT_FALSE(gif_lzw_code_valid(next + 1, t));
            gif_lzw_count_entry(t);
        }
    }
}

// Each result reports the public status its meaning names; no fault passes for success.
TEST(LzwDecoder, ResultsReportTheirStatus) {
    EXPECT_EQ(gif_lzw_status(gif_lzw_result::more), GIFD_OK);
    EXPECT_EQ(gif_lzw_status(gif_lzw_result::end_code), GIFD_OK);
    EXPECT_EQ(gif_lzw_status(gif_lzw_result::bad_code), GIFD_ERR_LZW_CODE);
    EXPECT_EQ(gif_lzw_status(gif_lzw_result::bad_code_size), GIFD_ERR_CODE_SIZE);
}

} // namespace
