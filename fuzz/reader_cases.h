// Fuzz cases for the exported stream readers and for interlaced placement (GIF_send_data),
// called directly: readers in any order on any bytes delivered in any chunks, and placement
// with made-up frame sizes, passes, positions, tables and strings.
#ifndef GIFDEC_FUZZ_READER_CASES_H
#define GIFDEC_FUZZ_READER_CASES_H

#include "driver_common.h"
#include "record/call_order.h"
#include "record/stream_state.h"

namespace fuzzdrv {

// Display rows of an interlaced frame in the order the format stores them.
inline std::vector<int32_t> interlaced_rows(int32_t height) {
    std::vector<int32_t> rows;
    // The rows come out as four sweeps that together cover each row once. A height of 10 gives 0,
    // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; a height of zero or less gives an empty list.
    const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    return rows;
}

// Builds a decoder context and its record by hand, without running a decode, then makes up to 40
// placement calls, each starting from the address the previous one returned. The guards are
// checked after each call; the picture is compared once at the end, and only for a valid start.
inline void send_data_case(ByteReader &in, Report &r) {
    // Each of the first four entries is one less than the matching row step in interlaced_rows (8,
    // 8, 4, 2): the rows passed over between two stored ones. kFirst holds the same starting rows
    // as that function.
    static const uint8_t kSkip[8] = {7, 7, 3, 1, 0, 0, 0, 0};
    static const uint8_t kFirst[8] = {0, 4, 2, 1, 0, 0, 0, 0};
    GIF_decoder_context ctx{};
    GuardedBuffer state_block(sizeof(gif_stream_state));
    gif_stream_state *st = reinterpret_cast<gif_stream_state *>(state_block.data());
    ctx.state = st;
    // Bit 0 picks a tall or a wide frame, bits 1 and 2 ask for a valid start when either is set,
    // and bit 3 randomises the tables but counts only without a valid start. Mode 9, for example,
    // is a tall frame with an arbitrary start and random tables.
    const uint8_t mode = in.u8();
    const bool tall = mode & 1;
    ctx.frame_width = static_cast<int16_t>(tall ? in.range(-2, 12) : in.range(-2, 300));
    ctx.frame_height = static_cast<int16_t>(tall ? in.range(-2, 2000) : in.range(-2, 40));
    // Placement is bounded by the frame the record latched, not by the context's fields.
    st->own.shown.width = ctx.frame_width;
    st->own.shown.height = ctx.frame_height;
    // Both sides are tested before multiplying because the product is unsigned: -1 by -2 would
    // wrap round to 2, and -2 by 40 to a huge size.
    const size_t total = ctx.frame_width > 0 && ctx.frame_height > 0
                             ? static_cast<size_t>(ctx.frame_width) * ctx.frame_height
                             : 0;
    // A valid start (pass 0, position 0, the format's tables) can be checked pixel by pixel;
    // anything else only has to stay inside the buffer.
    const bool valid_start = (mode & 6) != 0;
    // One guarded block holds both tables, the skips in bytes 0 to 7 and the first rows in bytes 8
    // to 15. They are copies, since the random case overwrites them.
    GuardedBuffer tables(16);
    memcpy(tables.data(), kSkip, 8);
    memcpy(tables.data() + 8, kFirst, 8);
    if (!valid_start) {
        // A leading byte below 200 keeps the value close to the legal range, where the boundary
        // cases lie; 200 to 255 takes any 32-bit value.
        ctx.interlace_pass = static_cast<int32_t>(in.u8() < 200 ? in.range(-2, 6) : in.u32());
        ctx.interlace_pos =
            static_cast<int32_t>(in.u8() < 200 ? in.range(-3, total + 3) : in.u32());
        if (mode & 8) fill_from(in, tables.data(), tables.size());
    }
    // The fill byte must stay equal to the one in expected below, or places that no pixel reached
    // would count as differences.
    GuardedBuffer index(total, 0xEE);
    st->interlace_base = index.data();
    // Bound as GIF_decode leaves a stream: block 0 and the index buffer (first frame entry).
    ctx.mem_blocks[0].base = st;
    ctx.mem_blocks[1].base = index.data();
    gif_dec::gif_record_begin(st);
    st->phase = gif_dec::GIF_PHASE_FRAME_DECODED;
    st->own.first_frame_entry = 1;
    st->own.bound[0] = st;
    st->own.bound[1] = index.data();
    GuardedBuffer pixels(4097);

    std::vector<uint8_t> stream; // every pixel handed over, in the order it must be placed
    uint8_t next_value = 0;
    // An arbitrary position is folded into the buffer. A negative one converts to a large unsigned
    // value before the remainder, so the result is still below total; an empty frame skips the
    // division by zero.
    uint8_t *out = index.data() + (valid_start ? 0 : (total ? ctx.interlace_pos % total : 0));
    const int calls = in.u8() % 40 + 1;
    for (int call = 0; call < calls && r.ok(); ++call) {
        const uint8_t kind = in.u8();
        // Kinds 0 to 7 ask for an empty or negative count, 8 to 39 for a possibly long run, and
        // the rest for a short one. With a count of zero or less the loop below records nothing,
        // so such a call is expected to place nothing.
        const int32_t count = static_cast<int32_t>(kind < 8    ? in.range(-3, 0)
                                                   : kind < 40 ? in.range(1, 4097)
                                                               : in.range(1, 12));
        // Pixels are taken last one first: number them so the order they arrive in is known.
        for (int32_t i = count - 1; i >= 0; --i) {
            // With a count of 3 and next_value at 0, pixels becomes 2, 1, 0 while stream receives
            // 0, 1, 2. The numbering runs on across calls.
            pixels.data()[i] = next_value;
            stream.push_back(next_value++);
        }
        uint8_t *result =
            GIF_send_data(&ctx, out, count, pixels.data(), tables.data(), tables.data() + 8);
        if (!index.guards_intact() || !pixels.guards_intact() || !tables.guards_intact())
            r.fail("send_data: a write outside its buffers", call, count);
        // The address just past the last pixel is accepted, as is an unchanged one, which an empty
        // frame or an empty count can give.
        if (result != out && (result < index.data() || result > index.data() + total))
            r.fail("send_data: returned address outside the index buffer", call, count);
        out = result;
    }
    if (!valid_start || !r.ok()) return;
    // The k-th pixel handed over lands in the k-th stored row's place; pixels past the frame
    // are dropped, places never reached keep their byte.
    std::vector<uint8_t> expected(total, 0xEE);
    if (total > 0) {
        // In a frame 3 wide and 10 high, pixel 7 is in stored row 7 / 3 = 2, which is display row
        // 4, at column 1, so it belongs at 4 * 3 + 1 = 13. Stopping at total keeps k / w inside
        // rows.
        const std::vector<int32_t> rows = interlaced_rows(ctx.frame_height);
        const size_t w = static_cast<size_t>(ctx.frame_width);
        for (size_t k = 0; k < stream.size() && k < total; ++k)
            expected[static_cast<size_t>(rows[k / w]) * w + k % w] = stream[k];
    }
    if (total > 0 && memcmp(expected.data(), index.data(), total) != 0)
        r.fail("send_data: pixels not in interlaced order", ctx.frame_width, ctx.frame_height);
}

// Reader sequences. The feed delivers the rest of the input; the ops come from its front.
class ReaderCase {
  public:
    ReaderCase(ByteReader &in, Report &r) : in_(in), r_(r), state_block_(sizeof(gif_stream_state)) {
        // The context holds pointers to this object and to its state block, so a ReaderCase must
        // stay where it was built; a copy would still call back into the first one.
        bound_.self = this;
        bound_.ctx.read_data = &ReaderCase::callback;
        bound_.ctx.state = reinterpret_cast<gif_stream_state *>(state_block_.data());
        // Bound as GIF_decoder_init binds block 0, between two calls.
        bound_.ctx.mem_blocks[0].base = bound_.ctx.state;
        gif_dec::gif_record_begin(bound_.ctx.state);
        bound_.ctx.state->phase = gif_dec::GIF_PHASE_READY;
    }

    void run() {
        const int ops = in_.u8() % 48 + 1;
        // The operations get their own bytes and their own reader, so what they draw as arguments
        // never shifts where the stream begins.
        std::vector<uint8_t> op_codes = in_.bytes(static_cast<size_t>(ops) * 4);
        const uint8_t chunk = in_.u8();
        feed_.chunk = chunk ? chunk : SIZE_MAX;
        const uint8_t fault = in_.u8();
        const long k = in_.u8();
        // Values from 224 make the feed fail at k, 192 to 223 make it end there, and lower ones
        // leave it alone. k is read in all three cases, so the input layout stays the same.
        if (fault >= 224)
            feed_.fail_at = k;
        else if (fault >= 192)
            feed_.end_at = k;
        // The feed is given only a pointer and a size, so stream_ must not change while operations
        // run.
        stream_ = in_.bytes(in_.left());
        feed_.bytes = stream_.data();
        feed_.size = stream_.size();
        ByteReader ops_in(op_codes.data(), op_codes.size());
        for (int i = 0; i < ops && r_.ok(); ++i) op(ops_in, i);
        feed_.release();
        if (feed_.input_written) r_.fail("readers: a write into an input buffer");
    }

  private:
    // ctx must remain the first member: the callback receives only the context's address and casts
    // it back to Bound to reach self.
    struct Bound {
        GIF_decoder_context ctx;
        ReaderCase *self;
    };
    static int32_t callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
        return reinterpret_cast<Bound *>(ctx)->self->feed_.deliver(data, size);
    }

    // Shared checks after a reader call. A failure status is acceptable, since the bytes are
    // arbitrary, as long as the library defines it or it is the feed's own.
    void check(int32_t status, bool guards, int op_index) {
        if (!library_status(status) && status != kFeedFailure)
            r_.fail("readers: a status the library does not define", status, op_index);
        if (!guards) r_.fail("readers: a write outside the destination", op_index, status);
        if (!state_block_.guards_intact()) r_.fail("readers: a write outside the state block");
        const gif_stream_state *st = bound_.ctx.state;
        // A position equal to the size is valid and means the buffer is used up. With no input
        // held, the position is not judged.
        if (st->input_size > 0 && (st->input_pos < 0 || st->input_pos > st->input_size))
            r_.fail("readers: position outside the buffer", st->input_pos, st->input_size);
    }

    void op(ByteReader &ops_in, int i) {
        GIF_decoder_context *ctx = &bound_.ctx;
        const uint8_t code = ops_in.u8();
        switch (code % 9) {
        case 0:
            check(GIF_req_data(ctx), true, i);
            break;
        case 1:
        case 2: {
            GuardedBuffer b(1, 0x77);
            int32_t s =
                code % 9 == 1 ? GIF_read_byte_header(ctx, b.data()) : ReadINT8little(ctx, b.data());
            check(s, b.guards_intact(), i);
            break;
        }
        case 3: {
            GuardedBuffer b(2, 0x77);
            int32_t s = ReadINT16little(ctx, reinterpret_cast<uint16_t *>(b.data()));
            // The two bytes may arrive in separate chunks. If the input stops after the first, the
            // destination must still hold its fill, so a half-read value is never stored.
            if (s != GIFD_OK && (b.data()[0] != 0x77 || b.data()[1] != 0x77))
                r_.fail("ReadINT16little wrote its destination on a failure", s, i);
            check(s, b.guards_intact(), i);
            break;
        }
        case 4: {
            GuardedBuffer b(sizeof(gif_file_header), 0x77);
            check(read_gif_file_header(ctx, reinterpret_cast<gif_file_header *>(b.data())),
                  b.guards_intact(), i);
            break;
        }
        case 5: {
            GuardedBuffer b(sizeof(gif_screen_header), 0x77);
            check(read_gif_screen_header(ctx, reinterpret_cast<gif_screen_header *>(b.data())),
                  b.guards_intact(), i);
            break;
        }
        case 6: {
            GuardedBuffer b(3, 0x77);
            const int32_t components = static_cast<int32_t>(ops_in.range(-4, 8));
            const size_t before = feed_.pos;
            int32_t s = read_rgb(ctx, b.data(), components);
            // Zero components must succeed without fetching, even when an earlier operation has
            // already met the end or a failure of the feed. Counts of 1 to 3 may succeed or fail,
            // depending on the input.
            if (components == 0 && (s != GIFD_OK || feed_.pos != before))
                r_.fail("read_rgb with no component read something", s, i);
            if ((components < 0 || components > 3) && s == GIFD_OK)
                r_.fail("read_rgb accepted a component count outside 0..3", components, i);
            check(s, b.guards_intact(), i);
            break;
        }
        case 7: {
            const int32_t entries = static_cast<int32_t>(ops_in.range(-3, 300));
            const int32_t components = static_cast<int32_t>(ops_in.range(-2, 5));
            // The room is three bytes per entry whatever the component count, so 300 entries get
            // 900 bytes and a count above 3 gets no extra. Zero or negative entries get an empty
            // buffer, where any write is out of bounds.
            GuardedBuffer b(entries > 0 ? 3 * static_cast<size_t>(entries) : 0, 0x77);
            check(read_color_table(ctx, b.data(), entries, components), b.guards_intact(), i);
            break;
        }
        default: {
            GuardedBuffer b(sizeof(gif_block_header), 0x77);
            check(read_gif_block_header(ctx, reinterpret_cast<gif_block_header *>(b.data())),
                  b.guards_intact(), i);
            break;
        }
        }
    }

    // Both references belong to the caller and must outlive this object.
    ByteReader &in_;
    Report &r_;
    Bound bound_{};
    GuardedBuffer state_block_;
    ChunkFeed feed_;
    std::vector<uint8_t> stream_;
};

} // namespace fuzzdrv

#endif
