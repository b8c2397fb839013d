// A bare reader setting for the stream reader's tests: a context bound to a stream record of
// the test's own in block 0, fed from a byte vector in chunks of any size. The callback
// can also fail with a host status, or answer a used-up input with any count (0 or negative).
#ifndef GIFDEC_TESTS_READER_READER_RIG_H
#define GIFDEC_TESTS_READER_READER_RIG_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"

namespace readertest {

// A status of the host's own, distinct from every library code.
constexpr int32_t kHostStatus = 0x4242;

struct Rig {
    GIF_decoder_context ctx{}; // first member: the callback finds the rig from the context
    gif_stream_state st{};
    std::vector<uint8_t> bytes;
    size_t chunk = SIZE_MAX; // bytes per callback call
    size_t pos = 0;          // bytes delivered so far
    int calls = 0;           // callback calls so far
    long fail_at = -1;       // >= 0: once this many bytes are delivered, return kHostStatus
    int32_t end_count = 0;   // the count reported once every byte is delivered
    bool null_data = false;  // deliver a null buffer address with a nonzero count

    explicit Rig(std::vector<uint8_t> b, size_t chunk_size = SIZE_MAX)
        : bytes(std::move(b)), chunk(chunk_size ? chunk_size : 1) {
        ctx.read_data = &Rig::callback;
        // Bound as GIF_decoder_init binds block 0, standing between two calls.
        ctx.state = &st;
        ctx.mem_blocks[0].base = &st;
        gif_dec::gif_record_begin(&st);
        st.phase = gif_dec::GIF_PHASE_READY;
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Bytes handed out to the library's readers so far.
    size_t taken() const {
        long unread = st.input_size > 0 && st.input_pos >= 0 ? st.input_size - st.input_pos : 0;
        return pos - static_cast<size_t>(unread);
    }

    static int32_t callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
        Rig *r = reinterpret_cast<Rig *>(ctx);
        r->calls++;
        if (r->fail_at >= 0 && r->pos >= static_cast<size_t>(r->fail_at)) return kHostStatus;
        size_t limit = r->bytes.size();
        if (r->fail_at >= 0 && static_cast<size_t>(r->fail_at) < limit) limit = r->fail_at;
        size_t n = r->pos < limit ? std::min(r->chunk, limit - r->pos) : 0;
        *data = r->null_data ? nullptr : r->bytes.data() + r->pos;
        *size = n ? static_cast<int32_t>(n) : r->end_count;
        r->pos += n;
        return 0;
    }
};

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The delivery sizes every stream-reading behaviour is checked with.
inline const std::vector<size_t> &chunk_sizes() {
    static const std::vector<size_t> sizes = {1, 2, 3, 7, SIZE_MAX};
    return sizes;
}

} // namespace readertest

#endif
