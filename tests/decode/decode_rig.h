// Runs whole streams through the library the way a host does and keeps what the tests look at:
// the status of every GIF_decode, the picture after it (in a guarded block) and a few context
// fields.
#ifndef GIFDEC_TESTS_DECODE_DECODE_RIG_H
#define GIFDEC_TESTS_DECODE_DECODE_RIG_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gif_dec.h"
#include "gif_encoder.h"
#include "record/stream_state.h"
#include "test_session.h"

namespace decoderig {

struct Options {
    size_t chunk = SIZE_MAX; // bytes per callback call
    int32_t format = GIF_OUT_RGB888;
    uint8_t fill = 0x77; // what the picture holds before the first frame
    bool scale = false;  // reduce to fit out_width x out_height
    uint16_t out_width = 0;
    uint16_t out_height = 0;
    long end_at = -1;  // the input ends after this many bytes
    long fail_at = -1; // the callback fails once this many bytes are delivered
    // Given to GIF_set_decode_options after GIF_decoder_init when `set_options`; the picture
    // is then allocated at options.picture_stride (its bytes between rows kept in picture()).
    bool set_options = false;
    GIF_decode_options options = {sizeof(GIF_decode_options), 0, 0xECE9D8u, 0};
};

// Options with the older reduced rule (transparent as black).
inline Options with_flags(Options o, uint32_t flags) {
    o.set_options = true;
    o.options.flags = flags;
    return o;
}

struct FrameResult {
    int32_t status;
    std::vector<uint8_t> picture; // after this GIF_decode
    int32_t frame_number;
    uint8_t disposal_method;
    uint8_t transparent_flag;
};

struct Run {
    int32_t end_status = 0; // what ended the run: GIFD_END_OF_STREAM when all went well
    std::vector<FrameResult> frames;
    int32_t width = 0; // the picture's size (scaled_width x scaled_height)
    int32_t height = 0;
    int32_t factor = 0;
    bool guards_intact = false;

    const std::vector<uint8_t> &picture() const { return frames.back().picture; }
};

inline Run run(const std::vector<uint8_t> &gif, const Options &o = Options()) {
    Run r;
    testhost::Session s(gif, o.chunk);
    s.feed.end_at = o.end_at;
    s.feed.fail_at = o.fail_at;
    int32_t status = s.open(o.scale ? 1 : 0, o.out_width, o.out_height);
    if (status != GIFD_OK) {
        r.end_status = status;
        return r;
    }
    r.width = s.ctx.scaled_width;
    r.height = s.ctx.scaled_height;
    r.factor = s.ctx.state->scale_factor;
    const size_t row_bytes = static_cast<size_t>(r.width) * testhost::bytes_per_pixel(o.format);
    const size_t stride = o.set_options && o.options.picture_stride != 0
                              ? static_cast<size_t>(o.options.picture_stride)
                              : row_bytes;
    testhost::GuardedBlock picture(
        r.height > 0 && r.width > 0 ? stride * static_cast<size_t>(r.height - 1) + row_bytes : 0);
    std::fill(picture.data(), picture.data() + picture.size(), o.fill);
    s.ctx.output_format = o.format;
    if (o.set_options) {
        status = GIF_set_decode_options(&s.ctx, &o.options);
        EXPECT_EQ(status, GIFD_OK);
        if (status != GIFD_OK) {
            r.end_status = status;
            return r;
        }
    }
    for (;;) {
        status = s.next_frame();
        if (status != GIFD_OK) break;
        status = GIF_decode(&s.ctx, picture.data());
        r.frames.push_back({status,
                            std::vector<uint8_t>(picture.data(), picture.data() + picture.size()),
                            s.ctx.frame_number, s.ctx.disposal_method, s.ctx.transparent_flag});
        if (status != GIFD_FRAME_DONE) break;
    }
    r.end_status = status;
    r.guards_intact = picture.guards_intact() && s.guards_intact();
    return r;
}

// An RGB888 picture of `width` x `height` pixels, all `fill`, for building expectations.
inline std::vector<uint8_t> filled(int width, int height, uint8_t fill = 0x77) {
    return std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, fill);
}

inline void set_rgb(std::vector<uint8_t> &picture, int width, int x, int y, gifhost::Rgb c) {
    uint8_t *p = &picture[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// A frame of the given rectangle and indices (no graphic control extension).
inline gifhost::GifFrame frame(int left, int top, int width, int height,
                               std::vector<uint8_t> indices) {
    return gifhost::frame_at(left, top, width, height, std::move(indices));
}

inline gifhost::GifStream stream(int width, int height, std::vector<gifhost::Rgb> table,
                                 std::vector<gifhost::GifFrame> frames) {
    gifhost::GifStream s;
    s.width = static_cast<uint16_t>(width);
    s.height = static_cast<uint16_t>(height);
    s.global_table = std::move(table);
    s.frames = std::move(frames);
    return s;
}

// The tests that take this parameter run with the stream delivered whole and one byte per
// callback call.
inline std::string delivery_name(const ::testing::TestParamInfo<size_t> &info) {
    return info.param == 1 ? "byte_by_byte" : "whole";
}

} // namespace decoderig

#define DECODE_BY_DELIVERY(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Delivery, suite, ::testing::Values(SIZE_MAX, size_t(1)),              \
                             decoderig::delivery_name)

#endif
