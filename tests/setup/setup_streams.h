// Small hand-made streams for the setup calls' tests, and the host steps around them.
#ifndef GIFDEC_TESTS_SETUP_SETUP_STREAMS_H
#define GIFDEC_TESTS_SETUP_SETUP_STREAMS_H

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gif_dec.h"
#include "reader/pull_input.h"
#include "reader/sub_blocks.h"
#include "test_session.h"

namespace setuptest {

using Bytes = std::vector<uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The 13-byte head: six signature bytes and the logical screen descriptor.
inline Bytes head(uint16_t width, uint16_t height, uint8_t packed, const char *sig = "GIF89a",
                  uint8_t background = 0, uint8_t aspect = 0) {
    Bytes v(sig, sig + 6);
    Bytes screen = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                    packed,         background,          aspect};
    v.insert(v.end(), screen.begin(), screen.end());
    return v;
}

// A colour table of `entries` entries; entry i is R = i, G = i + 1, B = i + 2 (mod 256).
inline Bytes table(int entries) {
    Bytes v;
    for (int i = 0; i < entries; ++i) {
        v.push_back(uint8_t(i));
        v.push_back(uint8_t(i + 1));
        v.push_back(uint8_t(i + 2));
    }
    return v;
}

inline Bytes descriptor(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                        uint8_t packed = 0) {
    return {0x2C,
            uint8_t(left),
            uint8_t(left >> 8),
            uint8_t(top),
            uint8_t(top >> 8),
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            packed};
}

// A graphic control extension with its terminator.
inline Bytes gce(uint8_t flags, uint16_t delay, uint8_t transparent) {
    return {0x21, 0xF9, 0x04, flags, uint8_t(delay), uint8_t(delay >> 8), transparent, 0x00};
}

inline Bytes loop_extension(uint16_t count) {
    Bytes v = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    Bytes data = {0x03, 0x01, uint8_t(count), uint8_t(count >> 8), 0x00};
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// Image data as the frame calls leave it for the decoder: code size, one sub-block, terminator.
inline Bytes image_data() { return {0x02, 0x02, 0x44, 0x01, 0x00}; }

// Decodes the frame set up (into a scratch picture), so that the next frame query, which only
// follows a decoded frame, starts at the next block. GIFD_OK when the frame was decoded.
inline int32_t skip_image_data(GIF_decoder_context *ctx) {
    std::vector<uint8_t> picture(size_t(ctx->scaled_width) * size_t(ctx->scaled_height) * 3 + 1);
    ctx->output_format = GIF_OUT_RGB888;
    const int32_t status = GIF_decode(ctx, picture.data());
    return status == GIFD_FRAME_DONE ? GIFD_OK : status;
}

// The bytes of the context, for "nothing changed" checks.
inline Bytes snapshot(const GIF_decoder_context &ctx) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&ctx);
    return Bytes(p, p + sizeof(ctx));
}

} // namespace setuptest

#endif
