// The decoding sequence as the reliability tests run it: every call's status and how far into
// the stream it had to read, a guarded picture, and the guards of every block checked after
// every call (before the next frame's blocks replace them).
#ifndef GIFDEC_TESTS_RELIABILITY_SEQUENCE_RIG_H
#define GIFDEC_TESTS_RELIABILITY_SEQUENCE_RIG_H

#include <stddef.h>
#include <stdint.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gif_dec.h"
#include "test_session.h"

namespace reliability {

struct Settings {
    int32_t format = GIF_OUT_RGB888;
    int32_t scale_enable = 0;
    uint16_t out_width = 0;
    uint16_t out_height = 0;
    uint8_t fill = 0x5A; // what the picture holds before the first frame
};

struct Call {
    int32_t status;
    // Bytes of the stream the call needed: what the feed had delivered when it returned, plus
    // one when it asked for a byte past the end. Exact only when the feed delivers one byte per
    // callback call, as it does for a clean reference run.
    size_t reached;
};

struct Trace {
    std::vector<Call> calls;
    std::vector<uint8_t> picture;
    bool guards_intact = true;
    size_t pixel_work = 0; // picture bytes plus every frame's index buffer
    bool ended() const { return !calls.empty(); }
    int32_t last() const { return calls.empty() ? GIFD_OK : calls.back().status; }
};

// Runs query, init and every frame on `s` from the stream's first byte (restarting its feed).
// Stops at the first status that ends the sequence, or after `max_frames` frames.
inline Trace run_sequence(testhost::Session &s, const Settings &settings, size_t max_frames) {
    Trace t;
    std::unique_ptr<testhost::GuardedBlock> picture;
    size_t pos_before = 0;
    int calls_before = 0;
    auto start = [&]() {
        pos_before = s.feed.pos;
        calls_before = s.feed.calls;
    };
    auto record = [&](int32_t status) {
        const size_t delivered = s.feed.pos - pos_before;
        const size_t asked = static_cast<size_t>(s.feed.calls - calls_before);
        t.calls.push_back({status, s.feed.pos + (asked > delivered ? 1 : 0)});
        t.guards_intact =
            t.guards_intact && s.guards_intact() && (!picture || picture->guards_intact());
        return status;
    };
    GIF_decoder_context &ctx = s.ctx;
    s.feed.restart();
    start();
    if (record(GIF_query_dec_mem(&ctx)) != GIFD_OK) return t;
    s.allocate(0);
    s.feed.restart();
    ctx.scale_enable = settings.scale_enable;
    ctx.out_width = settings.out_width;
    ctx.out_height = settings.out_height;
    start();
    if (record(GIF_decoder_init(&ctx)) != GIFD_OK) return t;
    const size_t bytes = static_cast<size_t>(ctx.scaled_width) *
                         static_cast<size_t>(ctx.scaled_height) *
                         static_cast<size_t>(testhost::bytes_per_pixel(settings.format));
    picture = std::make_unique<testhost::GuardedBlock>(bytes);
    std::memset(picture->data(), settings.fill, bytes);
    t.pixel_work = bytes;
    ctx.output_format = settings.format;
    for (size_t frame = 0; frame < max_frames; ++frame) {
        start();
        if (record(GIF_query_dec_mem_frame(&ctx)) != GIFD_OK) break;
        t.pixel_work += static_cast<size_t>(ctx.mem_blocks[s.first_frame_entry()].size);
        s.allocate(s.first_frame_entry());
        start();
        if (record(GIF_decoder_init_frame(&ctx)) != GIFD_OK) break;
        start();
        if (record(GIF_decode(&ctx, picture->data())) != GIFD_FRAME_DONE) break;
    }
    t.picture.assign(picture->data(), picture->data() + bytes);
    return t;
}

// Every frame takes at least two bytes of the stream, so a sequence that goes on for more
// frames than this has stopped reading.
inline size_t frame_bound(size_t stream_size) { return stream_size / 2 + 2; }

// Settings that spread the formats and the reduced path over the files of a list.
inline Settings settings_for(size_t file_index, const std::vector<uint8_t> &gif) {
    Settings s;
    s.format = static_cast<int32_t>(file_index % 8);
    if (file_index % 3 == 2 && gif.size() >= 10) {
        const int w = gif[6] | (gif[7] << 8), h = gif[8] | (gif[9] << 8);
        s.scale_enable = 1;
        s.out_width = static_cast<uint16_t>(w / 2 > 0 ? w / 2 : 1);
        s.out_height = static_cast<uint16_t>(h / 2 > 0 ? h / 2 : 1);
    }
    return s;
}

// A test name from a file name: letters and digits only.
inline std::string test_name(const std::string &file) {
    std::string out;
    for (char c : file) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return out;
}

} // namespace reliability

#endif
