// GIF_send_data outside a decode, the tests' reference for interlaced placement: a context and
// stream record bound to a guarded index buffer of a width x height frame as GIF_decode binds
// them (the latched frame bounds every placement), the buffer starting as 0xEE bytes.
#ifndef GIFDEC_TESTS_DECODE_SEND_DATA_PLACEMENT_H
#define GIFDEC_TESTS_DECODE_SEND_DATA_PLACEMENT_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode/interlace_geometry.h"
#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "test_session.h"

struct Placement {
    GIF_decoder_context ctx{};
    gif_stream_state state{};
    testhost::GuardedBlock buffer;
    uint8_t *next;

    Placement(int width, int height) : buffer(static_cast<size_t>(std::max(width * height, 0))) {
        std::fill(buffer.data(), buffer.data() + buffer.size(), 0xEE);
        ctx.state = &state;
        ctx.frame_width = static_cast<int16_t>(width);
        ctx.frame_height = static_cast<int16_t>(height);
        state.own.shown.width = static_cast<int16_t>(width);
        state.own.shown.height = static_cast<int16_t>(height);
        state.interlace_base = buffer.data();
        // Block 0 and the index buffer (the first frame entry, no global table) bound, a frame
        // decoded.
        ctx.mem_blocks[0].base = &state;
        ctx.mem_blocks[1].base = buffer.data();
        gif_dec::gif_record_begin(&state);
        state.phase = gif_dec::GIF_PHASE_FRAME_DECODED;
        state.own.first_frame_entry = 1;
        state.own.bound[0] = &state;
        state.own.bound[1] = buffer.data();
        next = buffer.data();
    }

    // Places `pixels` (in stream order) in strings of `piece` pixels.
    void send(const std::vector<uint8_t> &pixels, size_t piece) {
        for (size_t at = 0; at < pixels.size(); at += piece) {
            const size_t n = std::min(piece, pixels.size() - at);
            // GIF_send_data takes its pixels from the last one given down to the first.
            std::vector<uint8_t> reversed(pixels.begin() + at, pixels.begin() + at + n);
            std::reverse(reversed.begin(), reversed.end());
            next = GIF_send_data(&ctx, next, static_cast<int32_t>(n), reversed.data(),
                                 gif_dec::interlace_row_skip, gif_dec::interlace_first_row);
        }
    }
};

// What GIF_send_data leaves after placing `pixels` in strings of `piece`: the index buffer and
// the cursor.
struct Placed {
    std::vector<uint8_t> indices;
    int32_t pass;
    int32_t pos;
};

inline Placed place_through_send_data(const std::vector<uint8_t> &pixels, int width, int height,
                                      size_t piece) {
    Placement p(width, height);
    p.send(pixels, piece);
    return {std::vector<uint8_t>(p.buffer.data(), p.buffer.data() + p.buffer.size()),
            p.ctx.interlace_pass, p.ctx.interlace_pos};
}

#endif
