// The block scanner: walks from the current input position to the next image descriptor or
// the trailer, taking in graphic control and application extensions on the way.
#include <string.h>

#include "gif_dec.h"
#include "reader/block_scanner.h"
#include "reader/pull_input.h"
#include "reader/stream_readers.h"
#include "reader/sub_blocks.h"

namespace gif_dec {

namespace {

enum : uint8_t {
    kExtensionIntroducer = 0x21,
    kImageSeparator = 0x2C,
    kTrailer = 0x3B,
    kGraphicControlLabel = 0xF9,
    kApplicationLabel = 0xFF,
};

int32_t read_signed16(GIF_decoder_context *ctx, int16_t *dest) {
    uint16_t value = 0;
    int32_t status = gif_fetch_u16(ctx, &value);
    if (status == GIFD_OK) *dest = static_cast<int16_t>(value);
    return status;
}

// The block terminator after the four data bytes is left to the introducer loop, which skips
// zero bytes anyway.
int32_t read_graphic_control(GIF_decoder_context *ctx, gif_block_header *b) {
    b->gce_block_size = 0;
    b->gce_flags = 0;
    b->delay_time = 0;
    b->transparent_index = 0;
    int32_t status = gif_fetch_byte(ctx, &b->gce_block_size);
    if (status != GIFD_OK) return status;
    if (b->gce_block_size != 4) return GIFD_ERR_GCE_SIZE;
    // All eight bits are kept, the user-input bit 1 among them.
    status = gif_fetch_byte(ctx, &b->gce_flags);
    if (status != GIFD_OK) return status;
    status = gif_fetch_u16(ctx, &b->delay_time);
    if (status != GIFD_OK) return status;
    return gif_fetch_byte(ctx, &b->transparent_index);
}

// Only the two known looping extensions carry a loop count; other application data (XMP,
// ICC profiles, ...) must not change it.
bool is_loop_extension(const gif_block_header *b) {
    return (memcmp(b->app_identifier, "NETSCAPE", 8) == 0 &&
            memcmp(b->app_auth_code, "2.0", 3) == 0) ||
           (memcmp(b->app_identifier, "ANIMEXTS", 8) == 0 &&
            memcmp(b->app_auth_code, "1.0", 3) == 0);
}

// The first data sub-block of `length` (1..255) bytes. Bytes 2 and 3 are the loop-count
// positions whatever the identifier; every other byte replaces app_data_byte in turn.
int32_t read_application_data(GIF_decoder_context *ctx, gif_block_header *b, int32_t length,
                              gif_loop_seen *loop) {
    int32_t status = gif_fetch_byte(ctx, &b->app_data_byte);
    if (status != GIFD_OK) return status;
    int32_t next = 1;
    if (length >= 3) {
        uint16_t count = 0;
        status = gif_fetch_u16(ctx, &count);
        if (status != GIFD_OK) return status;
        if (b->app_data_byte == 1 && is_loop_extension(b)) {
            b->loop_count = count;
            if (loop != nullptr) loop->seen = 1;
        }
        next = 3;
    }
    for (; next < length; ++next) {
        status = gif_fetch_byte(ctx, &b->app_data_byte);
        if (status != GIFD_OK) return status;
    }
    return GIFD_OK;
}

// The application extension's header block of `size` bytes: usually 11 (an 8-byte identifier
// and a 3-byte authentication code), but writers exist that give other sizes (a 4-byte "MBPW"
// header is one). The size byte is honoured: what fits goes into the identifier and then the
// code, anything beyond is passed over, so the data sub-blocks are found where they are.
int32_t read_application_header(GIF_decoder_context *ctx, gif_block_header *b, int32_t size) {
    const int32_t id_bytes = size < 8 ? size : 8;
    int32_t status = gif_fetch_bytes(ctx, b->app_identifier, id_bytes);
    if (status != GIFD_OK) return status;
    const int32_t rest = size - id_bytes;
    const int32_t code_bytes = rest < 3 ? rest : 3;
    status = gif_fetch_bytes(ctx, b->app_auth_code, code_bytes);
    if (status != GIFD_OK) return status;
    return gif_skip_bytes(ctx, rest - code_bytes);
}

int32_t read_application(GIF_decoder_context *ctx, gif_block_header *b, gif_loop_seen *loop) {
    b->app_block_size = 0;
    memset(b->app_identifier, 0, sizeof(b->app_identifier));
    memset(b->app_auth_code, 0, sizeof(b->app_auth_code));
    b->app_data_byte = 0;
    int32_t status = gif_fetch_byte(ctx, &b->app_block_size);
    if (status != GIFD_OK) return status;
    status = read_application_header(ctx, b, b->app_block_size);
    if (status != GIFD_OK) return status;
    uint8_t length = 0;
    status = gif_fetch_byte(ctx, &length);
    if (status != GIFD_OK) return status;
    if (length == 0) return GIFD_OK; // the terminator: no data at all
    status = read_application_data(ctx, b, length, loop);
    if (status != GIFD_OK) return status;
    return gif_skip_sub_blocks(ctx);
}

// Comments, plain text and labels this library does not know are all sub-block sequences
// (plain text's fixed header included), so they are passed over alike.
int32_t read_extension(GIF_decoder_context *ctx, gif_block_header *b, gif_loop_seen *loop) {
    uint8_t label = 0;
    int32_t status = gif_fetch_byte(ctx, &label);
    if (status != GIFD_OK) return status;
    if (label == kGraphicControlLabel) return read_graphic_control(ctx, b);
    if (label == kApplicationLabel) return read_application(ctx, b, loop);
    return gif_skip_sub_blocks(ctx);
}

int32_t read_image_descriptor(GIF_decoder_context *ctx, gif_block_header *b) {
    b->left = b->top = b->width = b->height = 0;
    b->packed = b->lct_flag = b->interlace = b->sort_flag = b->lct_size = 0;
    int32_t status = read_signed16(ctx, &b->left);
    if (status == GIFD_OK) status = read_signed16(ctx, &b->top);
    if (status == GIFD_OK) status = read_signed16(ctx, &b->width);
    if (status == GIFD_OK) status = read_signed16(ctx, &b->height);
    if (status == GIFD_OK) status = gif_fetch_byte(ctx, &b->packed);
    if (status != GIFD_OK) return status;
    b->lct_flag = (b->packed >> 7) & 1;
    b->interlace = (b->packed >> 6) & 1;
    b->sort_flag = (b->packed >> 5) & 1;
    b->lct_size = b->packed & 0x07;
    return GIFD_OK;
}

} // namespace

// Every round of the loop takes at least one byte, so an input that ends also ends the scan.
int32_t gif_scan_blocks(GIF_decoder_context *ctx, gif_block_header *block, gif_loop_seen *loop) {
    for (;;) {
        uint8_t introducer = 0;
        int32_t status = gif_fetch_byte(ctx, &introducer);
        if (status != GIFD_OK) return status;
        switch (introducer) {
        case 0x00: // padding, and the terminator a graphic control extension leaves
            break;
        case kExtensionIntroducer:
            status = read_extension(ctx, block, loop);
            if (status != GIFD_OK) return status;
            break;
        case kImageSeparator:
            return read_image_descriptor(ctx, block);
        case kTrailer:
            return GIFD_END_OF_STREAM;
        default:
            // Guessing on would read image data from the wrong place.
            return GIFD_ERR_BLOCK_TYPE;
        }
    }
}

} // namespace gif_dec
