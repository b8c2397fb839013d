// The project's GIF writer, checked without any decoder of the project or of
// a peer: against a published sample stream, against hand-written bytes, and
// against a small strict code reader below that follows standard GIF LZW.
#include "gif_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace gifhost {
namespace {

using Bytes = std::vector<uint8_t>;

// The well-known 10x10 four-colour sample picture (red and blue quarters with
// a white square) and the exact stream published for it.
Bytes sample_pixels() {
    // Each digit is an index into the colour table of the sample file: 0 white, 1 red, 2 blue.
    const char *rows[10] = {"1111122222", "1111122222", "1111122222", "1110000222", "1110000222",
                            "2220000111", "2220000111", "2222211111", "2222211111", "2222211111"};
    Bytes px;
    for (const char *r : rows)
        for (int x = 0; x < 10; ++x) px.push_back(uint8_t(r[x] - '0'));
    return px;
}

// Read as 3-bit codes from the low bits up, the stream begins 4, 1, 6, 6: a clear, then 1, 11 and
// 11, which are the five 1s that open the first row.
const Bytes kSampleCodes = {0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75,
                            0xEC, 0x95, 0xFA, 0xA8, 0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01};

const Bytes kSampleFile = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0A, 0x00, 0x0A, 0x00, 0x91, 0x00,
                           0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
                           0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                           0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x02, 0x16, 0x8C, 0x2D, 0x99,
                           0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75, 0xEC, 0x95, 0xFA, 0xA8,
                           0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01, 0x00, 0x3B};

// Strict reader of a bare code stream, written from the decoding rules: the
// width grows when the next free slot reaches 1 << width (below 4096), the
// table stops growing at 4096 entries. Anything irregular sets `error`.
struct Decoded {
    Bytes pixels;
    int clears = 0; // clear codes seen, including a leading one
    int max_width = 0;
    int codes_when_full = 0; // data codes read while the table was full
    bool ended = false;      // an end code was read
    size_t bits_left = 0;    // bits after the end code
    bool tail_zero = true;   // and they are all zero
    bool error = false;
};

// mcs is the minimum code size: codes below 1 << mcs are single pixels, the next two are clear and
// end, and strings are stored from clear + 2 on. Each string is held as a prefix code plus one
// last pixel, so decoding is a walk along the prefix chain.
Decoded read_codes(const Bytes &data, int mcs) {
    Decoded d;
    const int clear = 1 << mcs, eoi = clear + 1;
    // A prefix of -1 marks a root code and is what stops the chain walks below.
    std::vector<int> prefix(4096, -1), suffix(4096, 0);
    for (int i = 0; i < clear; ++i) suffix[i] = i;
    // old is the previous data code; -1 means there is none since the start or the last clear, so
    // the next code cannot add an entry.
    int next = clear + 2, width = mcs + 1, old = -1;
    const size_t total = data.size() * 8;
    size_t pos = 0;
    auto bit = [&](size_t i) { return (data[i / 8] >> (i % 8)) & 1; };
    auto first_of = [&](int code) {
        while (prefix[code] >= 0) code = prefix[code];
        return suffix[code];
    };
    // The chain yields the last pixel first, so the string is collected backwards and appended
    // through reverse iterators.
    auto emit = [&](int code) {
        Bytes s;
        for (; code >= 0; code = prefix[code]) s.push_back(uint8_t(suffix[code]));
        d.pixels.insert(d.pixels.end(), s.rbegin(), s.rend());
    };
    // A stream without an end code stops here once fewer bits remain than one code needs.
    while (pos + size_t(width) <= total) {
        int code = 0;
        for (int i = 0; i < width; ++i) code |= bit(pos + size_t(i)) << i;
        pos += size_t(width);
        d.max_width = std::max(d.max_width, width);
        if (code == clear) {
            ++d.clears;
            next = clear + 2;
            width = mcs + 1;
            old = -1;
            continue;
        }
        if (code == eoi) {
            d.ended = true;
            break;
        }
        if (old < 0) {
            if (code > clear) { // a stream restarts with a root code
                d.error = true;
                break;
            }
            emit(code);
            old = code;
            continue;
        }
        // A code may name an existing entry or the one about to be added, but nothing beyond. With
        // a full table next is 4096, which a 12-bit code cannot reach.
        if (code > next) {
            d.error = true;
            break;
        }
        if (next == 4096) ++d.codes_when_full;
        // When code equals next, the writer used an entry this reader has yet to add. That string
        // is the old one plus its own first pixel, so the first pixel of old supplies it: after
        // clear and 1 at mcs 2, code 6 becomes 1, 1.
        int first = code == next ? first_of(old) : first_of(code);
        if (next < 4096) {
            prefix[next] = old;
            suffix[next] = first;
            ++next;
            // At mcs 2 the slots start at 6 with 3-bit codes; filling slot 7 makes next 8 and the
            // width 4. At 4096 the width stays at 12.
            if (next == (1 << width) && next < 4096) ++width;
        }
        // This must follow the table update, since code may be the entry just stored.
        emit(code);
        old = code;
    }
    d.bits_left = total - pos;
    for (size_t i = pos; i < total; ++i) d.tail_zero = d.tail_zero && !bit(i);
    return d;
}

// Codes fill each byte from its low bits up. 0xABC in 12 bits gives 0xBC and a low nibble of 0xA,
// and the 4-bit 0xD then takes the high nibble, making 0xDA.
TEST(CodeWriter, PacksCodesLeastSignificantBitFirst) {
    struct Case {
        std::vector<std::pair<unsigned, int>> codes;
        Bytes expected;
    };
    const Case cases[] = {
        {{{1, 1}, {0, 1}, {1, 1}}, {0x05}},
        {{{4, 3}, {1, 3}, {6, 3}, {6, 3}}, {0x8C, 0x0D}}, // straddles a byte
        {{{0xABC, 12}, {0xD, 4}}, {0xBC, 0xDA}},
        {{{0x1234, 16}}, {0x34, 0x12}},
        {{{0xFF, 3}}, {0x07}}, // bits above the width are dropped
        {{{0x1FF, 9}, {0, 7}}, {0xFF, 0x01}},
    };
    for (const Case &c : cases) {
        CodeWriter w;
        size_t bits = 0;
        for (auto [code, width] : c.codes) {
            w.put(code, width);
            bits += size_t(width);
        }
        EXPECT_EQ(w.bit_count(), bits);
        EXPECT_EQ(w.finish(), c.expected);
    }
}

TEST(LzwEncode, MatchesPublishedSampleCodeStream) {
    Bytes px = sample_pixels();
    EXPECT_EQ(lzw_encode(px.data(), px.size(), 2), kSampleCodes);
}

TEST(EncodeGif, WritesPublishedSampleFileByteForByte) {
    GifStream s = single_frame(10, 10, sample_pixels(),
                               {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}});
    s.color_resolution = 1;
    s.frames[0].has_gce = true;
    EXPECT_EQ(encode_gif(s), kSampleFile);
}

// Codes start at mcs + 1 bits and may not exceed 12, so 11 is the largest size that fits. A
// refusal shows as an empty result.
TEST(LzwEncode, RefusesCodeSizesOutsideTwoToEleven) {
    const uint8_t px[1] = {0};
    for (int mcs : {-1, 0, 1, 12}) EXPECT_TRUE(lzw_encode(px, 1, mcs).empty()) << mcs;
    EXPECT_FALSE(lzw_encode(px, 1, 11).empty());
}

TEST(LzwEncode, EmptyInputGivesOnlyControlCodes) {
    EXPECT_EQ(lzw_encode(nullptr, 0, 2), (Bytes{0x2C})); // clear 4, end 5 at 3 bits
    // The two flags drop the leading clear and the end code separately. The end code alone is 5 in
    // 3 bits, padded with zero bits to one byte.
    EXPECT_EQ(lzw_encode(nullptr, 0, 2, false, true), (Bytes{0x05}));
    EXPECT_TRUE(lzw_encode(nullptr, 0, 8, false, false).empty());
}

// Round trips through the strict reader, with the table filling up.
TEST(LzwEncode, RoundTripsAndHandlesTheFullTable) {
    struct Case {
        const char *name;
        int w, h, colors, mcs;
        bool noisy, clear_first, end_code, clear_when_full;
        bool expect_refill; // the 4096-entry table is reached
    };
    const Case cases[] = {
        {"1x1", 1, 1, 2, 2, false, true, true, true, false},
        {"ramp mcs8", 64, 64, 256, 8, false, true, true, true, false},
        {"noise mcs2 clear", 200, 200, 4, 2, true, true, true, true, true},
        {"noise mcs2 deferred", 200, 200, 4, 2, true, true, true, false, true},
        {"noise mcs8 clear", 300, 300, 256, 8, true, true, true, true, true},
        {"noise mcs8 deferred", 300, 300, 256, 8, true, true, true, false, true},
        {"noise mcs5 no clear no end", 120, 90, 32, 5, true, false, false, true, true},
        {"noise mcs11", 100, 100, 256, 11, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes px =
            c.noisy ? noise_indices(c.w, c.h, c.colors, 7) : diagonal_indices(c.w, c.h, c.colors);
        Bytes codes =
            lzw_encode(px.data(), px.size(), c.mcs, c.clear_first, c.end_code, c.clear_when_full);
        Decoded d = read_codes(codes, c.mcs);
        ASSERT_FALSE(d.error);
        EXPECT_EQ(d.pixels, px);
        EXPECT_EQ(d.ended, c.end_code);
        // Only the padding of the last byte may follow the codes, so a surplus byte fails here.
        EXPECT_LT(d.bits_left, 8u);
        EXPECT_TRUE(d.tail_zero);
        // In these cases codes reach 12 bits when the table fills, except at mcs 11, where the
        // first code already has 12.
        EXPECT_EQ(d.max_width == 12, c.expect_refill || c.mcs == 11);
        int leading = c.clear_first ? 1 : 0;
        if (!c.expect_refill) {
            EXPECT_EQ(d.clears, leading);
        } else if (c.clear_when_full) {
            EXPECT_GT(d.clears, leading);
            // A writer that clears on a full table must do so before sending another data code. A
            // deferring one never clears again and keeps coding with the frozen table, hence the
            // large count below.
            EXPECT_EQ(d.codes_when_full, 0);
        } else {
            EXPECT_EQ(d.clears, leading);
            EXPECT_GT(d.codes_when_full, 1000);
        }
    }
}

// The end code follows the width of the last data code's table entry; every
// stream length puts that last code somewhere else in the width schedule.
TEST(LzwEncode, EndCodeWidthIsRightForEveryLength) {
    // At mcs 2 the first data code adds no entry, and the second and third fill slots 6 and 7. An
    // end code after the second is therefore 3 bits wide, but after the third it is 4. A wrong
    // width would lose the end code or leave stray bits.
    for (int mcs : {2, 4, 8}) {
        Bytes px = noise_indices(100, 60, 1 << mcs, uint32_t(mcs));
        // Every length below 700 is tried, then each 37th to keep the run short.
        for (size_t n = 1; n <= px.size(); n += (n < 700 ? 1 : 37)) {
            Bytes codes = lzw_encode(px.data(), n, mcs);
            Decoded d = read_codes(codes, mcs);
            ASSERT_TRUE(d.ended && !d.error && d.bits_left < 8 && d.tail_zero)
                << "mcs " << mcs << " length " << n;
            ASSERT_EQ(d.pixels, Bytes(px.begin(), px.begin() + std::ptrdiff_t(n)));
        }
    }
}

// A chunk of 0 is raised to 1 and one of 1000 is cut to 255, the most a sub-block's length byte
// can hold.
TEST(ImageData, CutsCodesIntoSubBlocks) {
    struct Case {
        size_t bytes;
        int chunk;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {0, 255, {}},      {1, 255, {1}},     {255, 255, {255}},      {256, 255, {255, 1}},
        {5, 2, {2, 2, 1}}, {3, 0, {1, 1, 1}}, {300, 1000, {255, 45}},
    };
    for (const Case &c : cases) {
        Bytes codes(c.bytes);
        for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 7 + 1);
        // The data opens with the minimum code size byte and closes with a zero-length block, even
        // when there are no codes at all.
        Bytes expected = {6};
        size_t pos = 0;
        for (size_t len : c.lengths) {
            expected.push_back(uint8_t(len));
            expected.insert(expected.end(), codes.begin() + std::ptrdiff_t(pos),
                            codes.begin() + std::ptrdiff_t(pos + len));
            pos += len;
        }
        expected.push_back(0);
        EXPECT_EQ(image_data(6, codes, c.chunk), expected)
            << c.bytes << " bytes in chunks of " << c.chunk;
    }
}

// The passes take rows from 0 in steps of 8, from 4 by 8, from 2 by 4 and from 1 by 2. Height 5
// gives 0, then 4, then 2, then 1 and 3; in a short picture some passes are empty.
TEST(Interlace, RowOrderFollowsTheFourPasses) {
    struct Case {
        int height;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {4, {0, 2, 1, 3}},
        {5, {0, 4, 2, 1, 3}},
        {8, {0, 4, 2, 6, 1, 3, 5, 7}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const Case &c : cases) EXPECT_EQ(interlace_row_order(c.height), c.rows) << c.height;
}

TEST(Interlace, FrameIsCodedInPassOrder) {
    const int w = 3, h = 5;
    Bytes px(w * h);
    for (int i = 0; i < w * h; ++i) px[size_t(i)] = uint8_t(i / w); // row number
    EXPECT_EQ(interlace_rows(px, w, h), (Bytes{0, 0, 0, 4, 4, 4, 2, 2, 2, 1, 1, 1, 3, 3, 3}));

    // One stream gets rows already in pass order, the other natural order plus the flag. The
    // encoder has to reorder the second itself, so the two files may differ only in the interlace
    // bit.
    GifStream plain = single_frame(w, h, interlace_rows(px, w, h), palette_ramp(8));
    GifStream laced = single_frame(w, h, px, palette_ramp(8));
    laced.frames[0].interlaced = true;
    Bytes a = encode_gif(plain), b = encode_gif(laced);
    ASSERT_EQ(a.size(), b.size());
    // That is 6 signature and 7 screen bytes, 24 table bytes, then the 0x2C and 8 bytes of
    // position and size: offset 46.
    const size_t packed_at = 13 + 3 * 8 + 9; // header, table, descriptor bytes
    EXPECT_EQ(a[packed_at], 0x00);
    EXPECT_EQ(b[packed_at], 0x40);
    b[packed_at] = 0;
    EXPECT_EQ(a, b);
}

// Fields get distinct values, and two-byte ones get unequal bytes, so a swapped field or byte
// order shows up. The empty comment and the 300-byte one cover both ends of sub-block splitting.
TEST(EncodeGif, WritesExtensionsAndTablesAsStored) {
    GifStream s;
    s.version = "87a";
    s.width = 300;
    s.height = 2;
    s.color_resolution = 2;
    s.sorted = true;
    s.background = 9;
    s.aspect = 49;
    s.loop_count = 0x0102;
    s.comments = {"", std::string(300, 'c')};
    GifFrame f;
    f.left = 0x0201;
    f.top = 3;
    f.width = 1;
    f.height = 1;
    f.local_table = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    f.sorted = true;
    f.has_gce = true;
    f.disposal = 2;
    f.user_input = true;
    f.transparent = true;
    f.transparent_index = 5;
    f.delay = 0x0A0B;
    f.raw_before = {0x21, 0x01, 0x00};
    // These bytes stand in for coded pixels and must come out unchanged, including their own size
    // byte and terminator.
    f.raw_image_data = {0x02, 0x01, 0xAA, 0x00};
    s.frames = {f};
    s.trailer = false;

    ByteWriter e;
    e.text("GIF87a").u8(0x2C).u8(0x01).u8(0x02).u8(0x00);
    // 0x28 is the resolution 2 shifted left by 4, plus the sort bit 0x08; the table bit 0x80 stays
    // clear.
    e.u8(0x28).u8(9).u8(49); // no global table: resolution and sort bits only
    e.u8(0x21).u8(0xFF).u8(0x0B).text("NETSCAPE2.0");
    e.u8(0x03).u8(0x01).u8(0x02).u8(0x01).u8(0x00);
    e.u8(0x21).u8(0xFE).u8(0x00);
    e.u8(0x21).u8(0xFE).u8(0xFF).text(std::string(255, 'c'));
    e.u8(0x2D).text(std::string(45, 'c')).u8(0x00);
    e.u8(0x21).u8(0x01).u8(0x00);
    // The packed byte 0x0B is disposal 2 shifted left by 2, plus 2 for user input and 1 for
    // transparency. The delay 0x0A0B follows with its low byte first.
    e.u8(0x21).u8(0xF9).u8(0x04).u8(0x0B).u8(0x0B).u8(0x0A).u8(0x05).u8(0x00);
    e.u8(0x2C).u8(0x01).u8(0x02).u8(0x03).u8(0x00).u8(0x01).u8(0x00);
    e.u8(0x01).u8(0x00).u8(0xA1); // local table of 4 (size 1), sorted
    // Tables hold a power of two of entries, so the three colours are padded with one black entry.
    // No 0x3B follows the image data because trailer is false.
    e.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(0).u8(0).u8(0);
    e.u8(0x02).u8(0x01).u8(0xAA).u8(0x00);
    EXPECT_EQ(encode_gif(s), e.data());
}

// A derived size covers both the table and the largest index, and is at least 2: five entries need
// 3 bits, and index 200 needs 8 despite a two-entry table. A size that is set is written as given,
// even 1, which lzw_encode refuses.
TEST(EncodeGif, DerivesTheMinimumCodeSize) {
    struct Case {
        size_t table;
        uint8_t max_index;
        int mcs; // 0: derive
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 2},   {2, 1, 0, 2},   {4, 3, 0, 2},  {5, 0, 0, 3},
        {256, 0, 0, 8}, {2, 200, 0, 8}, {16, 0, 7, 7}, {0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        GifStream s = single_frame(2, 1, {0, c.max_index}, palette_ramp(int(c.table)));
        s.frames[0].min_code_size = c.mcs;
        Bytes out = encode_gif(s);
        // Five colours have size field 2, so the file holds 2 << 2 = 8 entries. The size byte then
        // sits at 13 + 24 + 10 = 47, just past the 10-byte image descriptor.
        size_t entries = c.table ? size_t(2) << table_size_field(c.table) : 0;
        size_t at = 13 + 3 * entries + 10;
        ASSERT_LT(at, out.size());
        EXPECT_EQ(out[at], c.expected) << c.table << " entries, max " << int(c.max_index);
    }
}

TEST(EncodeGif, SmallSubBlocksCarryTheSameCodes) {
    GifStream s = single_frame(40, 30, noise_indices(40, 30, 16, 3), palette_ramp(16));
    Bytes codes = lzw_encode(s.frames[0].indices.data(), 1200, 4);
    s.frames[0].subblock_size = 1;
    Bytes out = encode_gif(s);
    // Image data and the trailer byte end the file, so comparing the tail avoids working out where
    // they start.
    Bytes expected_tail = image_data(4, codes, 1);
    expected_tail.push_back(0x3B);
    ASSERT_GT(out.size(), expected_tail.size());
    EXPECT_EQ(Bytes(out.end() - std::ptrdiff_t(expected_tail.size()), out.end()), expected_tail);
}

// Field f stands for 2 << f entries, so 3 colours need field 1, a table of 4. Empty tables give 0,
// and counts above 256 stay at 7, the largest field.
TEST(TableSizeField, IsTheSmallestPowerOfTwoThatHolds) {
    const std::pair<size_t, int> cases[] = {{0, 0}, {1, 0},   {2, 0},   {3, 1},   {4, 1},
                                            {5, 2}, {128, 6}, {129, 7}, {256, 7}, {1000, 7}};
    for (auto [n, field] : cases) EXPECT_EQ(table_size_field(n), field) << n;
}

TEST(TestPictures, AreDeterministicAndInRange) {
    std::vector<Rgb> p = palette_ramp(256);
    ASSERT_EQ(p.size(), 256u);
    // Neighbouring colours must differ, or an index that is off by one could go unnoticed in a
    // decoded picture.
    for (size_t i = 1; i < p.size(); ++i) EXPECT_NE(p[i], p[i - 1]) << i;
    Bytes a = noise_indices(33, 17, 5, 42);
    EXPECT_EQ(a, noise_indices(33, 17, 5, 42));
    EXPECT_NE(a, noise_indices(33, 17, 5, 43));
    for (uint8_t v : a) EXPECT_LT(v, 5);
    // With cells 2 pixels wide and high, both rows lie in the first band of cells and so are
    // equal. The diagonal picture below is (x + y) modulo the colour count, so its second row
    // starts at 1.
    EXPECT_EQ(checker_indices(4, 2, 2, 1, 9), (Bytes{1, 1, 9, 9, 1, 1, 9, 9}));
    EXPECT_EQ(diagonal_indices(3, 2, 3), (Bytes{0, 1, 2, 1, 2, 0}));
}

} // namespace
} // namespace gifhost
