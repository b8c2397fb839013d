// The file header, the logical screen descriptor and colour-table entries.
#include <gtest/gtest.h>

#include <cstring>

#include "reader_rig.h"

using readertest::kHostStatus;
using readertest::Rig;

TEST(FileHeader, ReadsSixBytesInStreamOrder) {
    for (size_t chunk : readertest::chunk_sizes()) {
        // The seventh byte lies behind the header and must stay unread, which the count of 6
        // checks.
        Rig rig({'G', 'I', 'F', '8', '9', 'a', 0x77});
        gif_file_header h;
        std::memset(&h, 0xEE, sizeof(h));
        ASSERT_EQ(read_gif_file_header(&rig.ctx, &h), GIFD_OK);
        EXPECT_EQ(std::memcmp(h.signature, "GIF", 3), 0);
        EXPECT_EQ(std::memcmp(h.version, "89a", 3), 0);
        EXPECT_EQ(rig.taken(), 6u) << chunk;
    }
}

// The stream ends after its fourth byte, so '8' arrives and the last two version bytes do not.
// They must read 0, not the 0xEE set beforehand: a record filled only in part may not show old
// contents.
TEST(FileHeader, BytesNotReachedAreZero) {
    Rig rig({'G', 'I', 'F', '8'});
    gif_file_header h;
    std::memset(&h, 0xEE, sizeof(h));
    EXPECT_EQ(read_gif_file_header(&rig.ctx, &h), GIFD_ERR_TRUNCATED);
    EXPECT_EQ(h.version[0], '8');
    EXPECT_EQ(h.version[1], 0);
    EXPECT_EQ(h.version[2], 0);
}

TEST(ScreenHeader, FieldsAndRefusals) {
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int32_t status;
        size_t taken;
        gif_screen_header want; // width, height, sort, gct_size, resolution, gct_flag, bg, aspect
    };
    // Flags keep their bit position and numbers are shifted down: 0xF7 gives gct_flag 128,
    // resolution 7 and gct_size 7, and 0x08 gives sort_flag 8. Width and height are signed, so
    // 32768 arrives as -32768 and 65535 as -1; both are refused, as is a width of 0, while 32767
    // passes. A refusal ends the read at once, after 2 or 4 bytes, with the refused value kept and
    // the later fields 0.
    const Case cases[] = {
        {"packed F7",
         {0x0A, 0x00, 0x14, 0x00, 0xF7, 0x03, 0x31},
         GIFD_OK,
         7,
         {10, 20, 0, 7, 7, 128, 3, 0x31}},
        {"packed 08",
         {0xFF, 0x7F, 0x01, 0x00, 0x08, 0x00, 0x00},
         GIFD_OK,
         7,
         {32767, 1, 8, 0, 0, 0, 0, 0}},
        {"width 0", {0x00, 0x00, 0x01, 0x00, 0x80, 0, 0}, GIFD_ERR_WIDTH, 2, {}},
        {"width 32768",
         {0x00, 0x80, 0x01, 0x00, 0x80, 0, 0},
         GIFD_ERR_WIDTH,
         2,
         {-32768, 0, 0, 0, 0, 0, 0, 0}},
        {"height 65535",
         {0x01, 0x00, 0xFF, 0xFF, 0x80, 0, 0},
         GIFD_ERR_HEIGHT,
         4,
         {1, -1, 0, 0, 0, 0, 0, 0}},
        {"ends in the packed byte",
         {0x01, 0x00, 0x01, 0x00},
         GIFD_ERR_TRUNCATED,
         4,
         {1, 1, 0, 0, 0, 0, 0, 0}},
        {"ends before the aspect byte",
         {0x01, 0x00, 0x01, 0x00, 0x91, 0x05},
         GIFD_ERR_TRUNCATED,
         6,
         {1, 1, 0, 1, 1, 128, 5, 0}},
    };
    for (const Case &c : cases) {
        for (size_t chunk : readertest::chunk_sizes()) {
            SCOPED_TRACE(testing::Message() << c.name << ", chunk " << chunk);
            Rig rig(c.bytes, chunk);
            gif_screen_header s;
            // The zeros expected after a refusal or a cut must come from the reader; a field it
            // left out would still show 0xEE bytes.
            std::memset(&s, 0xEE, sizeof(s));
            EXPECT_EQ(read_gif_screen_header(&rig.ctx, &s), c.status);
            EXPECT_EQ(rig.taken(), c.taken);
            EXPECT_EQ(s.width, c.want.width);
            EXPECT_EQ(s.height, c.want.height);
            EXPECT_EQ(s.sort_flag, c.want.sort_flag);
            EXPECT_EQ(s.gct_size, c.want.gct_size);
            EXPECT_EQ(s.color_resolution, c.want.color_resolution);
            EXPECT_EQ(s.gct_flag, c.want.gct_flag);
            EXPECT_EQ(s.background_index, c.want.background_index);
            EXPECT_EQ(s.aspect_ratio, c.want.aspect_ratio);
        }
    }
}

TEST(ColorEntry, ComponentsLandReversed) {
    struct Case {
        int32_t components;
        int32_t status;
        size_t taken;
        uint8_t entry[3]; // starting from {0xEE, 0xEE, 0xEE}
    };
    // The first stream byte goes to index 2 and later ones move down, so with two components 0xFF
    // lands at 2, 0x80 at 1, and index 0 is untouched. A count of 4 or -1 still reads and stores
    // three bytes before the error comes back; the stream's fourth byte stays unread.
    const Case cases[] = {
        {0, GIFD_OK, 0, {0xEE, 0xEE, 0xEE}},
        {1, GIFD_OK, 1, {0xEE, 0xEE, 0xFF}},
        {2, GIFD_OK, 2, {0xEE, 0x80, 0xFF}},
        {3, GIFD_OK, 3, {0x00, 0x80, 0xFF}},
        {4, GIFD_ERR_COLOR_COMPONENTS, 3, {0x00, 0x80, 0xFF}},
        {-1, GIFD_ERR_COLOR_COMPONENTS, 3, {0x00, 0x80, 0xFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.components);
        Rig rig({0xFF, 0x80, 0x00, 0x11});
        uint8_t entry[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(read_rgb(&rig.ctx, entry, c.components), c.status);
        EXPECT_EQ(rig.taken(), c.taken);
        EXPECT_EQ(std::memcmp(entry, c.entry, 3), 0);
        EXPECT_EQ(entry[3], 0xEE);
    }
}

TEST(ColorTable, FailureKeepsTheEntriesBeforeIt) {
    std::vector<uint8_t> bytes;
    // Each byte equals its offset, so entry 3 arrives as 9, 10, 11 and must be stored as 11, 10,
    // 9.
    for (int i = 0; i < 8 * 3; ++i) bytes.push_back(static_cast<uint8_t>(i));
    Rig rig(bytes, 1);
    rig.fail_at = 4 * 3 + 1; // inside the fifth entry
    uint8_t table[8 * 3];
    std::memset(table, 0xEE, sizeof(table));
    EXPECT_EQ(read_color_table(&rig.ctx, table, 8, 3), kHostStatus);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[3 * i + 0], 3 * i + 2);
        EXPECT_EQ(table[3 * i + 2], 3 * i + 0);
    }
    EXPECT_EQ(table[3 * 4 + 2], 12); // the byte read before the failure
    EXPECT_EQ(table[3 * 4 + 1], 0xEE);
    EXPECT_EQ(table[3 * 5], 0xEE);
}

TEST(ColorTable, EntryCountsOfZeroOrLessReadNothing) {
    // INT32_MIN is the extreme case: counting down from it or multiplying it by 3 would overflow.
    for (int32_t entries : {0, -1, INT32_MIN}) {
        Rig rig({1, 2, 3});
        uint8_t table[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(read_color_table(&rig.ctx, table, entries, 3), GIFD_OK);
        EXPECT_EQ(rig.calls, 0);
        EXPECT_EQ(table[0], 0xEE);
    }
}

// The host's own status passes through every reader unchanged.
TEST(HeaderReaders, HostStatusPassesThrough) {
    Rig rig({});
    rig.fail_at = 0;
    gif_file_header h;
    gif_screen_header s;
    uint8_t entry[3];
    // A failed request leaves the buffer empty, so each reader in turn calls the host again and
    // meets the status itself.
    EXPECT_EQ(read_gif_file_header(&rig.ctx, &h), kHostStatus);
    EXPECT_EQ(read_gif_screen_header(&rig.ctx, &s), kHostStatus);
    EXPECT_EQ(read_rgb(&rig.ctx, entry, 3), kHostStatus);
    // The count has to be at least 1 here, because with 0 entries the reader returns GIFD_OK
    // without calling the host.
    EXPECT_EQ(read_color_table(&rig.ctx, entry, 1, 3), kHostStatus);
}
