// Both compositions against a plain pixel-by-pixel reference of their rules, on index buffers
// built to reach every fast path: rows with and without the transparent key, keys alone and
// mixed in groups of 8, runs ending at every offset, partly decoded frames (sequential and
// interlaced), clipped rectangles, each output format, and the reduction factors that take the
// packed and the wide sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/compose.h"
#include "decode/palette.h"
#include "gif_dec.h"
#include "pixel_rules.h"
#include "test_session.h"

using namespace gif_dec;

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kKey = 7;
const uint8_t kPictureFill = 0xA5;
const size_t kGuard = 16;

// Indices in zones of 23 x 5 pixels: zones of the key alone, zones of long opaque runs, and
// zones of a random mix of 11 indices, the key among them.
Bytes make_indices(int32_t width, int32_t height, uint32_t seed) {
    Bytes indices(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t &index = indices[static_cast<size_t>(y) * width + x];
            switch ((x / 23 + y / 5) % 4) {
            case 0:
                index = kKey;
                break;
            case 1:
                index = static_cast<uint8_t>(200 + x / 10 % 3);
                break;
            default:
                index = static_cast<uint8_t>((seed >> 16) % 11);
                break;
            }
        }
    }
    return indices;
}

Bytes make_palette() {
    Bytes palette(256 * 3);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37 + 11);
    return palette;
}

// Rows `stride` bytes apart (the packed row, or more: the bytes between rows keep the fill).
struct Picture {
    int32_t width, height, format, bytes;
    size_t shift;  // bytes the picture starts past a word boundary (the storage is aligned)
    size_t stride; // bytes from one row's start to the next
    Bytes storage; // guard, pixels, guard

    Picture(int32_t w, int32_t h, int32_t fmt, size_t misalign = 0, size_t gap = 0)
        : width(w), height(h), format(fmt), bytes(rule().bytes), shift(misalign),
          stride(static_cast<size_t>(w) * rule().bytes + gap),
          storage(2 * kGuard + misalign + (h > 0 ? stride * (h - 1) + w * rule().bytes : 0),
                  kPictureFill) {}
    const pixelrules::FormatRule &rule() const { return *pixelrules::rule_of(format); }
    uint8_t *pixels() { return storage.data() + kGuard + shift; }
    uint8_t *at(int32_t x, int32_t y) {
        return pixels() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes;
    }
    void put(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b) {
        pixelrules::store(rule(), r, g, b, at(x, y));
    }
};

// Which reduced rule a check holds the composition to.
enum class Rule { kOverPicture, kTransparentAsBlack };

// The decoded pixels of each display row, from what the extent means: for a sequential frame
// the first `pixels` pixels of the buffer; for an interlaced one every row of the passes before
// `pass`, and the rows of `pass` up to position `pos` (the last one in part). The passes as the
// format lays them out: every 8th row from row 0, every 8th from 4, every 4th from 2, every 2nd
// from 1.
std::vector<int32_t> decoded_per_row(const gif_decoded_extent &e) {
    std::vector<int32_t> decoded(static_cast<size_t>(std::max(e.height, 0)), 0);
    if (e.width <= 0) return decoded;
    const auto part = [&](int64_t done_before_row_start, int32_t row) {
        const int64_t n = done_before_row_start - static_cast<int64_t>(row) * e.width;
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(n, 0), e.width));
    };
    if (!e.interlaced) {
        for (int32_t row = 0; row < e.height; ++row) decoded[row] = part(e.pixels, row);
        return decoded;
    }
    const int32_t first_row[4] = {0, 4, 2, 1};
    const int32_t step[4] = {8, 8, 4, 2};
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (int32_t row = first_row[pass]; row < e.height; row += step[pass]) {
            if (pass < e.pass) decoded[row] = e.width;
            if (pass == e.pass) decoded[row] = part(e.pos, row);
        }
    }
    return decoded;
}

struct Case {
    int32_t frame_width, frame_height;
    gif_decoded_extent extent;
    int32_t key;
    gif_picture_rect rect;
    int32_t picture_width, picture_height;
};

std::string describe(const Case &c, int32_t format, int32_t factor) {
    return "frame " + std::to_string(c.frame_width) + "x" + std::to_string(c.frame_height) +
           ", key " + std::to_string(c.key) + ", rect " + std::to_string(c.rect.left) + "," +
           std::to_string(c.rect.top) + " " + std::to_string(c.rect.width) + "x" +
           std::to_string(c.rect.height) + ", interlaced " + std::to_string(c.extent.interlaced) +
           " pixels " + std::to_string(c.extent.pixels) + " pass " + std::to_string(c.extent.pass) +
           " pos " + std::to_string(c.extent.pos) + ", format " + std::to_string(format) +
           ", factor " + std::to_string(factor);
}

// The rules, pixel by pixel: full size draws every decoded pixel that is not the key. Reduced
// over the picture, a square with n opaque decoded pixels (n > 0) becomes (their sum + (f^2 -
// n) x the picture pixel widened) / f^2 per channel, and one without keeps the picture's bytes.
// Transparent as black, every pixel of the rectangle whose square holds a decoded pixel becomes
// the square's opaque decoded sum over factor^2, and a wholly decoded frame leaves the last
// output row's averages in the accumulators (planes red, green, blue).
void reference(const Case &c, const Bytes &indices, const Bytes &palette, int32_t factor, Rule rule,
               Picture &p, std::vector<int32_t> *last_row) {
    const std::vector<int32_t> decoded_in_row = decoded_per_row(c.extent);
    for (int32_t y = 0; y < c.rect.height; ++y) {
        for (int32_t x = 0; x < c.rect.width; ++x) {
            uint64_t sum[3] = {0, 0, 0};
            bool drawn = false;
            bool reached = false;
            uint64_t opaque = 0;
            for (int32_t sy = y * factor; sy < (y + 1) * factor; ++sy) {
                const int32_t decoded = decoded_in_row[static_cast<size_t>(sy)];
                for (int32_t sx = x * factor; sx < (x + 1) * factor; ++sx) {
                    const uint8_t index = indices[static_cast<size_t>(sy) * c.frame_width + sx];
                    if (sx >= decoded) continue;
                    reached = true;
                    if (index == c.key) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += palette[3 * index + 2 - k];
                    drawn = true;
                    ++opaque;
                }
            }
            const uint64_t n = static_cast<uint64_t>(factor) * factor;
            if (factor > 1 && rule == Rule::kOverPicture) {
                if (opaque == 0) continue;
                const std::array<uint32_t, 3> under =
                    pixelrules::widened(p.rule(), p.at(c.rect.left + x, c.rect.top + y));
                uint64_t mixed[3];
                for (int k = 0; k < 3; ++k) mixed[k] = (sum[k] + (n - opaque) * under[k]) / n;
                p.put(c.rect.left + x, c.rect.top + y, static_cast<uint32_t>(mixed[0]),
                      static_cast<uint32_t>(mixed[1]), static_cast<uint32_t>(mixed[2]));
                continue;
            }
            if (factor > 1 ? reached : drawn) {
                p.put(c.rect.left + x, c.rect.top + y, static_cast<uint32_t>(sum[0] / n),
                      static_cast<uint32_t>(sum[1] / n), static_cast<uint32_t>(sum[2] / n));
            }
            if (y == c.rect.height - 1) {
                for (int k = 0; k < 3; ++k) {
                    (*last_row)[static_cast<size_t>(k * c.rect.width + x)] =
                        static_cast<int32_t>(sum[k] / n);
                }
            }
        }
    }
}

// Composes `indices` by `rule` onto a picture whose bytes are all kPictureFill but for a
// pattern of other colours in the rectangle (so that blending shows), with rows `gap` bytes
// apart beyond the packed row, and holds it against the reference.
void check_indices(const Case &c, int32_t format, int32_t factor, const Bytes &indices,
                   size_t misalign = 0, Rule rule = Rule::kTransparentAsBlack, size_t gap = 0) {
    const Bytes palette = make_palette();
    Bytes pixel_palette(GIF_PIXEL_PALETTE_BYTES, 0xEE);
    gif_frame_indices frame{};
    frame.indices = indices.data();
    frame.extent = c.extent;
    frame.palette = palette.data();
    frame.transparent_key = c.key;
    Picture actual(c.picture_width, c.picture_height, format, misalign, gap);
    for (int32_t y = 0; y < c.picture_height; ++y) {
        for (int32_t x = 0; x < c.picture_width; ++x) {
            const uint32_t v = static_cast<uint32_t>(x * 29 + y * 71);
            actual.put(x, y, v & 0xFF, (v * 3) & 0xFF, (v * 7 + 90) & 0xFF);
        }
    }
    Picture expected = actual;
    std::vector<int32_t> expected_last_row(3 * static_cast<size_t>(c.rect.width));
    reference(c, indices, palette, factor, rule, expected, &expected_last_row);
    gif_picture_target target{actual.pixels(), actual.stride, format, rule == Rule::kOverPicture,
                              c.rect};
    if (factor == 1) {
        gif_encode_palette(format, palette.data(), pixel_palette.data());
        frame.pixel_palette = pixel_palette.data();
        gif_compose_full(&frame, &target);
    } else {
        std::vector<int32_t> accumulators(3 * static_cast<size_t>(c.frame_width / factor) + 1,
                                          0x5A5A5A5A);
        // The working room as the driver hands it out: of any alignment, guarded.
        testhost::GuardedBlock palette_room(GIF_REDUCE_PALETTE_BYTES, 3);
        testhost::GuardedBlock sums_room(GIF_REDUCE_SUMS_BYTES, 5);
        const gif_reduce_scratch scratch = {palette_room.data(), sums_room.data()};
        gif_compose_reduced(&frame, &target, factor, accumulators.data(), &scratch);
        EXPECT_TRUE(palette_room.guards_intact() && sums_room.guards_intact());
        EXPECT_EQ(accumulators.back(), 0x5A5A5A5A) << describe(c, format, factor);
        if (rule == Rule::kTransparentAsBlack && c.rect.width > 0 && c.rect.height > 0 &&
            gif_extent_is_complete(&c.extent)) {
            EXPECT_TRUE(std::equal(expected_last_row.begin(), expected_last_row.end(),
                                   accumulators.begin()))
                << "last row's averages, " << describe(c, format, factor);
        }
    }
    ASSERT_EQ(actual.storage, expected.storage)
        << describe(c, format, factor) << ", picture " << misalign << " bytes past a word, "
        << (rule == Rule::kOverPicture ? "over the picture" : "transparent as black") << ", gap "
        << gap;
}

void check(const Case &c, int32_t format, int32_t factor, uint32_t seed, size_t misalign = 0,
           Rule rule = Rule::kTransparentAsBlack, size_t gap = 0) {
    check_indices(c, format, factor, make_indices(c.frame_width, c.frame_height, seed), misalign,
                  rule, gap);
}

// Both reduced rules (and full size, where they agree).
void check_both(const Case &c, int32_t format, int32_t factor, uint32_t seed, size_t misalign = 0) {
    check(c, format, factor, seed, misalign, Rule::kTransparentAsBlack);
    check(c, format, factor, seed, misalign, Rule::kOverPicture);
}

gif_decoded_extent sequential(int32_t width, int32_t height, int32_t pixels) {
    gif_decoded_extent e{};
    e.width = width;
    e.height = height;
    e.pixels = pixels;
    return e;
}

gif_decoded_extent interlaced(int32_t width, int32_t height, int32_t pass, int32_t pos) {
    gif_decoded_extent e = sequential(width, height, 0);
    e.interlaced = 1;
    e.pass = pass;
    e.pos = pos;
    return e;
}

// A frame at (1, 2) of a picture two pixels wider and taller than its mapped rectangle.
Case placed(int32_t width, int32_t height, int32_t factor, gif_decoded_extent extent, int32_t key) {
    const int32_t w = width / factor, h = height / factor;
    return {width, height, extent, key, {1, 2, w, h}, w + 2, h + 3};
}

TEST(ComposePaths, FullSizeMatchesTheRuleInEveryFormat) {
    uint32_t seed = 1;
    for (const pixelrules::FormatRule &rule : pixelrules::format_rules()) {
        const int32_t format = rule.format;
        for (int32_t width = 1; width <= 40; ++width) {
            for (int32_t key : {-1, static_cast<int32_t>(kKey), 250}) {
                const int32_t height = 1 + width % 4;
                check(placed(width, height, 1, sequential(width, height, width * height), key),
                      format, 1, seed++);
            }
        }
        check(placed(300, 3, 1, sequential(300, 3, 900), kKey), format, 1, seed++);
    }
}

// Runs start at every place relative to a word boundary anyway (the rectangle is at column 1 of
// a picture two pixels wider); a picture that does not start at a word boundary moves them all
// again, and for 2-byte pixels at an odd address no place of the picture is on one.
TEST(ComposePaths, FullSizeOnPicturesOfEveryAlignment) {
    uint32_t seed = 50;
    for (int32_t format : {GIF_OUT_RGB888, GIF_OUT_BGR888, GIF_OUT_RGB565, GIF_OUT_BGR666}) {
        for (size_t misalign : {1u, 2u, 3u}) {
            for (int32_t width : {7, 8, 9, 16, 17, 24, 31, 33, 40, 300}) {
                for (int32_t key : {-1, static_cast<int32_t>(kKey)}) {
                    check(placed(width, 3, 1, sequential(width, 3, 3 * width), key), format, 1,
                          seed++, misalign);
                }
            }
        }
    }
}

TEST(ComposePaths, FullSizeDrawsOnlyTheDecodedPixels) {
    uint32_t seed = 100;
    for (int32_t format : {GIF_OUT_RGB888, GIF_OUT_RGB565, GIF_OUT_BGR666}) {
        for (int32_t pixels : {0, 1, 17, 40, 41, 63, 119}) {
            check(placed(40, 3, 1, sequential(40, 3, pixels), kKey), format, 1, seed++);
            check(placed(40, 3, 1, sequential(40, 3, pixels), -1), format, 1, seed++);
        }
        for (int32_t pass = 0; pass <= 4; ++pass) {
            for (int32_t pos : {0, 5, 27}) {
                check(placed(27, 11, 1, interlaced(27, 11, pass, pos), kKey), format, 1, seed++);
            }
        }
    }
}

TEST(ComposePaths, ClippedRectangleWritesOnlyItsColumnsAndRows) {
    uint32_t seed = 200;
    for (int32_t format : {GIF_OUT_RGB888, GIF_OUT_BGR555}) {
        for (int32_t factor : {1, 2, 3}) {
            // The picture ends 5 columns and 1 row into the mapped frame.
            Case c = placed(60, 9, factor, sequential(60, 9, 540), kKey);
            c.rect.width = 5;
            c.rect.height = 1;
            c.picture_width = c.rect.left + 5;
            c.picture_height = c.rect.top + 1;
            check_both(c, format, factor, seed++);
        }
    }
}

TEST(ComposePaths, ReducedMatchesTheRuleForPackedAndWideSums) {
    uint32_t seed = 300;
    for (int32_t factor : {2, 3, 4, 5, 90, 91}) {
        for (const pixelrules::FormatRule &rule : pixelrules::format_rules()) {
            const int32_t format = rule.format;
            if (factor > 2 && format % 2 == 1) continue; // other factors: half the formats
            for (int32_t key : {-1, static_cast<int32_t>(kKey)}) {
                // Odd sizes drop the partial squares; wide enough for several output chunks at
                // factor 2.
                const int32_t width = factor <= 5 ? factor * 70 + factor / 2 : factor * 3 + 1;
                const int32_t height = factor * 3 + 1;
                const int32_t all = width * height;
                check_both(placed(width, height, factor, sequential(width, height, all), key),
                           format, factor, seed++);
                check_both(
                    placed(width, height, factor, sequential(width, height, all / 2 + 3), key),
                    format, factor, seed++);
            }
        }
    }
}

// Rows further apart than the packed row: every format, full size and the factors of each kind
// of sums, both reduced rules; the bytes between rows keep the fill (the check compares the
// whole storage). Gaps of 1 to 3 bytes move every row to another place against a word.
TEST(ComposePaths, RowsAtAStrideLeaveTheGapsAlone) {
    uint32_t seed = 600;
    for (const pixelrules::FormatRule &rule : pixelrules::format_rules()) {
        for (int32_t factor : {1, 2, 3, 4, 6, 17, 91}) {
            for (size_t gap : {1u, 2u, 3u, 8u}) {
                for (int32_t key : {-1, static_cast<int32_t>(kKey)}) {
                    const int32_t width = factor <= 6 ? factor * 21 + 1 : factor * 2 + 1;
                    const int32_t height = factor * 3;
                    const int32_t all = width * height;
                    for (int32_t decoded : {all, all / 2 + 1}) {
                        const Case c =
                            placed(width, height, factor, sequential(width, height, decoded), key);
                        check(c, rule.format, factor, seed, 0, Rule::kTransparentAsBlack, gap);
                        check(c, rule.format, factor, seed++, 0, Rule::kOverPicture, gap);
                    }
                }
            }
        }
    }
}

TEST(ReducedComposition, ManyChunksOfColumns) {
    // 600 output columns at factor 2: more than one chunk of sums, ending inside the last.
    check_both(placed(1201, 4, 2, sequential(1201, 4, 1201 * 4), kKey), GIF_OUT_RGB888, 2, 7);
    check_both(placed(1201, 4, 2, sequential(1201, 4, 1201 * 3 + 555), -1), GIF_OUT_RGB555, 2, 8);
    check_both(placed(1800, 6, 3, sequential(1800, 6, 1800 * 5 + 1), kKey), GIF_OUT_BGR565, 3, 9);
}

// Four rows of 32 keys with one opaque pixel, at each place in turn: only its square is lit,
// whether it falls in the first output row or in the last (which is made another way).
TEST(ReducedComposition, LoneOpaquePixelAmongKeys) {
    for (size_t at = 0; at < 128; ++at) {
        Bytes indices(128, kKey);
        indices[at] = 3;
        for (int32_t format : {GIF_OUT_RGB888, GIF_OUT_RGB565}) {
            for (Rule rule : {Rule::kTransparentAsBlack, Rule::kOverPicture}) {
                check_indices(placed(32, 4, 2, sequential(32, 4, 128), kKey), format, 2, indices, 0,
                              rule);
            }
            check_indices(placed(32, 4, 1, sequential(32, 4, 128), kKey), format, 1, indices);
        }
    }
}

TEST(ReducedComposition, InterlacedFramesPartlyDecoded) {
    uint32_t seed = 400;
    for (int32_t factor : {2, 3}) {
        for (int32_t pass = 0; pass <= 4; ++pass) {
            for (int32_t pos : {0, 9, 40}) {
                check_both(placed(34, 17, factor, interlaced(34, 17, pass, pos), kKey),
                           GIF_OUT_RGB888, factor, seed++);
            }
        }
    }
}

} // namespace

namespace {

// The first row from which on no row holds a decoded pixel, by looking at every row.
int32_t decoded_row_end_by_rows(const gif_decoded_extent &e) {
    const std::vector<int32_t> decoded = decoded_per_row(e);
    int32_t end = 0;
    for (int32_t row = 0; row < e.height; ++row) {
        if (decoded[static_cast<size_t>(row)] > 0) end = row + 1;
    }
    return end;
}

// Composition looks at no row from gif_decoded_row_end on: it must hold no decoded pixel, and
// (interlaced) at most 7 rows before it may be ones without.
void check_row_end(const gif_decoded_extent &e, const std::string &what) {
    const int32_t end = gif_decoded_row_end(&e);
    const int32_t exact = decoded_row_end_by_rows(e);
    EXPECT_GE(end, exact) << what;
    EXPECT_LE(end, e.interlaced ? exact + 7 : exact) << what;
    EXPECT_LE(end, e.height) << what;
}

} // namespace

namespace {

// Every extent of frames 1, 3 and 8 wide, 1 to 40 high: each sequential pixel count, each
// interlaced pass and position.
template <typename Check>
void for_each_extent(Check check) {
    for (int32_t width : {1, 3, 8}) {
        for (int32_t height : {1, 2, 5, 9, 17, 40}) {
            const int32_t all = width * height;
            for (int32_t pixels = 0; pixels <= all; ++pixels) {
                check(sequential(width, height, pixels), "sequential " + std::to_string(width) +
                                                             "x" + std::to_string(height) +
                                                             " pixels " + std::to_string(pixels));
            }
            for (int32_t pass = 0; pass <= 4; ++pass) {
                for (int32_t pos = 0; pos < all; ++pos) {
                    check(interlaced(width, height, pass, pos),
                          "interlaced " + std::to_string(width) + "x" + std::to_string(height) +
                              " pass " + std::to_string(pass) + " pos " + std::to_string(pos));
                }
            }
        }
    }
}

} // namespace

TEST(DecodedExtent, RowEndCoversEveryDecodedRowAndLittleMore) { for_each_extent(check_row_end); }

TEST(DecodedExtent, DecodedPixelsOfEachRowAndCompleteness) {
    for_each_extent([](const gif_decoded_extent &e, const std::string &what) {
        const std::vector<int32_t> decoded = decoded_per_row(e);
        bool all = true;
        for (int32_t row = 0; row < e.height; ++row) {
            EXPECT_EQ(gif_decoded_in_row(&e, row), decoded[static_cast<size_t>(row)])
                << what << " row " << row;
            all = all && decoded[static_cast<size_t>(row)] == e.width;
        }
        EXPECT_EQ(gif_decoded_in_row(&e, -1), 0) << what;
        EXPECT_EQ(gif_decoded_in_row(&e, e.height), 0) << what;
        // Complete only when every row is whole (an extent the placement never leaves, with
        // rows left in its pass, may count as not complete though its rows are).
        EXPECT_TRUE(!gif_extent_is_complete(&e) || all) << what;
    });
}
