// The block scanner: from the current position to the next image descriptor or the trailer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "reader_rig.h"

using readertest::concat;
using readertest::kHostStatus;
using readertest::Rig;

namespace {

using Bytes = std::vector<uint8_t>;

// An image descriptor at 1,2 of 3x4 with the given packed byte.
Bytes descriptor(uint8_t packed = 0x00) {
    // The introducer, four little-endian 16-bit numbers and the packed byte make ten bytes, so a
    // case that ends in a descriptor has ten more in its taken count: three zero bytes and a
    // descriptor give 13.
    return {0x2C, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, packed};
}

// Copies exactly eight characters of id and three of code, without the closing NUL, so shorter
// strings would be read past their end. That makes 14 bytes before the caller's part, which has to
// bring its own length bytes and terminator: 14 + 5 for a loop count, plus a trailer, gives the 20
// expected below.
Bytes application(const char *id, const char *code, Bytes data_and_terminator) {
    Bytes v = {0x21, 0xFF, 0x0B};
    v.insert(v.end(), id, id + 8);
    v.insert(v.end(), code, code + 3);
    v.insert(v.end(), data_and_terminator.begin(), data_and_terminator.end());
    return v;
}

// A record full of leftovers, so that what a scan resets or leaves shows.
gif_block_header stale_record() {
    gif_block_header b;
    // A 16-bit field the scan leaves alone then reads 0x7777, the value the checks look for in
    // loop_count and left; a field that reads 0 was written by the scan.
    std::memset(&b, 0x77, sizeof(b));
    return b;
}

// Compares the full record, not chosen fields, so a scan that stops at its first byte must not
// have cleared or filled any group.
bool same(const gif_block_header &a, const gif_block_header &b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

bool descriptor_is(const gif_block_header &b, uint8_t packed) {
    return b.left == 1 && b.top == 2 && b.width == 3 && b.height == 4 && b.packed == packed;
}

// One stream and the result of a single scan over it. The check runs after failures too, since
// what a refused or cut scan leaves in the record is part of what is tested.
struct Case {
    const char *name;
    Bytes bytes;
    int32_t status;
    // Bytes the scanner consumed, not bytes the host delivered, so the same number holds for both
    // chunk sizes.
    size_t taken;
    std::function<bool(const gif_block_header &)> check;
};

std::vector<Case> scanner_cases() {
    const gif_block_header stale = stale_record();
    const Bytes id_and_code(11, 'x');
    return {
        {"zero bytes before a descriptor", concat({{0x00, 0x00, 0x00}, descriptor()}), GIFD_OK, 13,
         [](const gif_block_header &b) { return descriptor_is(b, 0); }},
        {"trailer",
         {0x3B, 0x2C},
         GIFD_END_OF_STREAM,
         1,
         [stale](const gif_block_header &b) { return same(b, stale); }},
        {"not an introducer",
         {0x2A, 0x2C},
         GIFD_ERR_BLOCK_TYPE,
         1,
         [stale](const gif_block_header &b) { return same(b, stale); }},
        {"graphic control",
         concat({{0x21, 0xF9, 0x04, 0x09, 0x0A, 0x00, 0x05, 0x00}, descriptor()}), GIFD_OK, 18,
         [](const gif_block_header &b) {
             return b.gce_block_size == 4 && b.gce_flags == 0x09 && b.delay_time == 10 &&
                    b.transparent_index == 5 && descriptor_is(b, 0);
         }},
        {"graphic control keeps every flag bit",
         concat({{0x21, 0xF9, 0x04, 0xE2, 0x00, 0x01, 0xFF, 0x00}, descriptor()}), GIFD_OK, 18,
         [](const gif_block_header &b) {
             // 0xE2 sets the three top bits, which must stay in gce_flags unmasked. Delay bytes
             // 0x00 0x01 give 256; with the bytes swapped they would read as 1.
             return b.gce_flags == 0xE2 && b.delay_time == 256 && b.transparent_index == 0xFF;
         }},
        {"graphic control of size 5",
         {0x21, 0xF9, 0x05, 0x01, 0x02},
         GIFD_ERR_GCE_SIZE,
         3,
         [](const gif_block_header &b) {
             // The scan stops right after the size byte, so 0x01 0x02 stay unread. The refused
             // size is kept, the other graphic control fields are cleared all the same, and left
             // shows that the descriptor's group is not touched.
             return b.gce_block_size == 5 && b.gce_flags == 0 && b.delay_time == 0 &&
                    b.transparent_index == 0 && b.left == 0x7777;
         }},
        {"loop extension",
         concat({application("NETSCAPE", "2.0", {0x03, 0x01, 0x05, 0x00, 0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 20,
         [](const gif_block_header &b) {
             return b.app_block_size == 0x0B && std::memcmp(b.app_identifier, "NETSCAPE", 8) == 0 &&
                    std::memcmp(b.app_auth_code, "2.0", 3) == 0 && b.app_data_byte == 1 &&
                    b.loop_count == 5;
         }},
        {"ANIMEXTS loop extension",
         concat({application("ANIMEXTS", "1.0", {0x03, 0x01, 0x00, 0x01, 0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 20, [](const gif_block_header &b) { return b.loop_count == 256; }},
        {"loop sub-block of two bytes",
         concat({application("NETSCAPE", "2.0", {0x02, 0x01, 0x05, 0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 19,
         [](const gif_block_header &b) { return b.app_data_byte == 5 && b.loop_count == 0x7777; }},
        {"loop sub-block not starting with 1",
         concat({application("NETSCAPE", "2.0", {0x03, 0x02, 0x05, 0x00, 0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 20,
         [](const gif_block_header &b) { return b.app_data_byte == 2 && b.loop_count == 0x7777; }},
        {"other application data leaves the loop count",
         concat({application("XMP Data", "XMP", {0x03, 0x01, 0x05, 0x00, 0x02, 0xAA, 0xBB, 0x00}),
                 {0x3B}}),
         GIFD_END_OF_STREAM, 23,
         [](const gif_block_header &b) {
             // The first sub-block has the very shape of a loop count, 1 then 5, so only the
             // application's name keeps it out of loop_count. The second one, 0xAA 0xBB, is
             // consumed but does not replace app_data_byte.
             return std::memcmp(b.app_identifier, "XMP Data", 8) == 0 && b.app_data_byte == 1 &&
                    b.loop_count == 0x7777;
         }},
        {"long first sub-block",
         concat(
             {application("NETSCAPE", "2.0", {0x05, 0x01, 0x07, 0x00, 0x08, 0x09, 0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 22,
         [](const gif_block_header &b) { return b.app_data_byte == 9 && b.loop_count == 7; }},
        {"application without data", concat({application("NETSCAPE", "2.0", {0x00}), {0x3B}}),
         GIFD_END_OF_STREAM, 16,
         [](const gif_block_header &b) { return b.app_data_byte == 0 && b.loop_count == 0x7777; }},
        // The header's size byte is honoured (writers with other sizes exist, "MBPW" among
        // them): what fits goes into the identifier and the code, the rest is passed over.
        {"4-byte MBPW header",
         concat(
             {{0x21, 0xFF, 0x04, 'M', 'B', 'P', 'W', 0x03, 0x01, 0x05, 0x00, 0x00}, descriptor()}),
         GIFD_OK, 22,
         [](const gif_block_header &b) {
             // Four bytes fill half the identifier; the rest of it and the code must be zero, not
             // leftovers. The data is shaped like a loop count, but under this name it must not
             // reach loop_count.
             return b.app_block_size == 4 &&
                    std::memcmp(b.app_identifier, "MBPW\0\0\0\0", 8) == 0 &&
                    std::memcmp(b.app_auth_code, "\0\0\0", 3) == 0 && b.app_data_byte == 1 &&
                    b.loop_count == 0x7777 && descriptor_is(b, 0);
         }},
        {"10-byte header fills part of the code",
         concat({{0x21, 0xFF, 0x0A}, Bytes(8, 'i'), {'c', 'd', 0x00, 0x3B}}), GIFD_END_OF_STREAM,
         15,
         [](const gif_block_header &b) {
             return b.app_block_size == 10 && b.app_auth_code[0] == 'c' &&
                    b.app_auth_code[1] == 'd' && b.app_auth_code[2] == 0;
         }},
        {"13-byte header: the two extra bytes are passed over",
         [] {
             Bytes v =
                 application("NETSCAPE", "2.0", {0x2C, 0x2C, 0x03, 0x01, 0x04, 0x00, 0x00, 0x3B});
             // application() writes 11 as the size; raising it to 13 turns the first two data
             // bytes into header bytes. If they were not passed over, 0x2C would be taken for a
             // sub-block length of 44 and the scan would run off the end.
             v[2] = 13;
             return v;
         }(),
         GIFD_END_OF_STREAM, 22,
         [](const gif_block_header &b) { return b.app_block_size == 13 && b.loop_count == 4; }},
        {"empty header",
         {0x21, 0xFF, 0x00, 0x00, 0x3B},
         GIFD_END_OF_STREAM,
         5,
         [](const gif_block_header &b) {
             // The first 0x00 is the header size and the second the sub-block terminator. The
             // identifier is cleared although no byte of it arrives.
             return b.app_block_size == 0 && b.app_identifier[0] == 0 && b.loop_count == 0x7777;
         }},
        {"comment", concat({{0x21, 0xFE, 0xC8}, Bytes(200, 0x2C), {0x00}, descriptor()}), GIFD_OK,
         214, [](const gif_block_header &b) { return descriptor_is(b, 0); }},
        {"plain text",
         concat(
             {{0x21, 0x01, 0x0C}, Bytes(12, 0x3B), {0x03, 0x21, 0x21, 0x21, 0x00}, descriptor()}),
         GIFD_OK, 30, [](const gif_block_header &b) { return descriptor_is(b, 0); }},
        {"unknown label is skipped like a comment",
         concat({{0x21, 0x02, 0x0B}, Bytes(11, 0x2C), {0x00}, descriptor()}), GIFD_OK, 25,
         [](const gif_block_header &b) { return descriptor_is(b, 0); }},
        {"graphic control survives plain text",
         concat({{0x21, 0xF9, 0x04, 0x01, 0x32, 0x00, 0x07, 0x00},
                 {0x21, 0x01, 0x01, 0x00, 0x00},
                 descriptor()}),
         GIFD_OK, 23,
         [](const gif_block_header &b) { return b.delay_time == 50 && b.transparent_index == 7; }},
        {"last graphic control counts",
         concat({{0x21, 0xF9, 0x04, 0x01, 0x32, 0x00, 0x07, 0x00},
                 {0x21, 0xF9, 0x04, 0x08, 0x14, 0x00, 0x03, 0x00},
                 descriptor()}),
         GIFD_OK, 26,
         [](const gif_block_header &b) { return b.gce_flags == 0x08 && b.delay_time == 20; }},
        {"packed 87", descriptor(0x87), GIFD_OK, 10,
         [](const gif_block_header &b) {
             // 0x87 is binary 1000 0111: the top bit gives lct_flag as 1, not as 128, and the low
             // three bits give lct_size 7.
             return b.lct_flag == 1 && b.interlace == 0 && b.sort_flag == 0 && b.lct_size == 7;
         }},
        {"packed 40", descriptor(0x40), GIFD_OK, 10,
         [](const gif_block_header &b) {
             return b.lct_flag == 0 && b.interlace == 1 && b.sort_flag == 0 && b.lct_size == 0;
         }},
        {"packed 20", descriptor(0x20), GIFD_OK, 10,
         [](const gif_block_header &b) { return b.sort_flag == 1 && b.interlace == 0; }},
        {"packed 18", descriptor(0x18), GIFD_OK, 10,
         [](const gif_block_header &b) {
             // Bits 3 and 4 belong to none of the split-out fields, so they show in packed alone.
             return b.packed == 0x18 && b.lct_flag == 0 && b.interlace == 0 && b.sort_flag == 0 &&
                    b.lct_size == 0;
         }},
        {"width FFFF",
         {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0x01, 0x00, 0x00},
         GIFD_OK,
         10,
         [](const gif_block_header &b) { return b.width == -1 && b.height == 1; }},
        {"descriptor cut short",
         {0x2C, 0x05, 0x00, 0x06},
         GIFD_ERR_TRUNCATED,
         4,
         [](const gif_block_header &b) { return b.left == 5 && b.top == 0 && b.width == 0; }},
    };
}

} // namespace

TEST(BlockScanner, Cases) {
    for (const Case &c : scanner_cases()) {
        // One byte at a time forces a new host call for each byte, so every 16-bit field is split
        // between two buffers; SIZE_MAX delivers the whole stream in one.
        for (size_t chunk : {size_t{1}, SIZE_MAX}) {
            SCOPED_TRACE(testing::Message() << c.name << ", chunk " << chunk);
            Rig rig(c.bytes, chunk);
            gif_block_header b = stale_record();
            EXPECT_EQ(read_gif_block_header(&rig.ctx, &b), c.status);
            EXPECT_EQ(rig.taken(), c.taken);
            EXPECT_TRUE(c.check(b));
        }
    }
}

// A stream cut at any byte ends the scan with truncation at that byte, never with a frame.
TEST(BlockScanner, EndOfInputAnywhereIsTruncation) {
    // The stream is 60 bytes long. Its descriptor's packed byte 0x80 announces a colour table that
    // does not follow, which must not matter, since the scan ends with the packed byte.
    const Bytes whole = concat({{0x00},
                                application("NETSCAPE", "2.0", {0x03, 0x01, 0x00, 0x00, 0x00}),
                                {0x21, 0xFE, 0x02, 0x41, 0x42, 0x00},
                                {0x21, 0xF9, 0x04, 0x05, 0x0A, 0x00, 0x01, 0x00},
                                {0x21, 0x01, 0x0C},
                                Bytes(12, 0x20),
                                {0x00},
                                descriptor(0x80)});
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Rig rig(Bytes(whole.begin(), whole.begin() + cut));
        gif_block_header b = stale_record();
        EXPECT_EQ(read_gif_block_header(&rig.ctx, &b), GIFD_ERR_TRUNCATED);
        EXPECT_EQ(rig.taken(), cut);
    }
    // The same bytes uncut must pass, which shows that the truncation above comes from the cut and
    // not from the content.
    Rig rig(whole);
    gif_block_header b = stale_record();
    EXPECT_EQ(read_gif_block_header(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(rig.taken(), whole.size());
}

TEST(BlockScanner, HostStatusEndsTheScan) {
    const Bytes bytes = concat({{0x21, 0xF9, 0x04, 0x05, 0x0A, 0x00, 0x01, 0x00}, descriptor()});
    Rig rig(bytes, 1);
    rig.fail_at = 5; // inside the delay
    gif_block_header b = stale_record();
    EXPECT_EQ(read_gif_block_header(&rig.ctx, &b), kHostStatus);
    EXPECT_EQ(b.gce_flags, 0x05);
    // The host fails after 0x0A, the low half of the delay. A 16-bit value is stored only once
    // both bytes are there, so the delay is not 10, and it is 0 rather than 0x7777 because the
    // group is cleared before its fields are read.
    EXPECT_EQ(b.delay_time, 0);
    EXPECT_EQ(b.transparent_index, 0);
}

// Each call continues where the last stopped; groups not met keep their values.
TEST(BlockScanner, SuccessiveScansWalkTheStream) {
    const Bytes bytes = concat({{0x21, 0xF9, 0x04, 0x04, 0x0A, 0x00, 0x01, 0x00},
                                descriptor(0x40),
                                {0x00},
                                {0x2C, 9, 0, 8, 0, 7, 0, 6, 0, 0x00},
                                {0x3B}});
    // With 3 bytes per buffer the first descriptor's top value, at offsets 11 and 12, is split
    // between two buffers.
    Rig rig(bytes, 3);
    gif_block_header b = stale_record();
    ASSERT_EQ(read_gif_block_header(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(b.interlace, 1);
    ASSERT_EQ(read_gif_block_header(&rig.ctx, &b), GIFD_OK);
    EXPECT_EQ(b.left, 9);
    EXPECT_EQ(b.height, 6);
    // The flags come from each descriptor's own packed byte, so the 1 from the first image must
    // not carry over the way gce_flags does.
    EXPECT_EQ(b.interlace, 0);
    EXPECT_EQ(b.gce_flags, 0x04); // no graphic control of its own: left as it was
    EXPECT_EQ(read_gif_block_header(&rig.ctx, &b), GIFD_END_OF_STREAM);
    EXPECT_EQ(rig.taken(), bytes.size());
}
