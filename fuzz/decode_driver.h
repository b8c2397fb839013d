// The whole-sequence driver: the host's calls (query, init, then frame query, frame init and
// decode until the trailer) on a fuzz input, with the settings taken from its first bytes.
//
// Input layout:
//   byte 0     bits 0-2 output format; bit 3 first try GIF_decode with an invalid format (it
//              must be refused with GIFD_ERR_OUTPUT_FORMAT and then succeed with the valid one);
//              bit 4 scaling on; bit 5 replay (decode again on the same context, one byte per
//              callback call, with frame blocks that arrive full of another byte: the statuses
//              and the picture must be those of a clean decode with the input's own buffer
//              size; without a fault the project's host layer, which reuses its blocks
//              uncleared, must draw that picture too); bits 6-7 input fault: 1 the callback
//              fails at byte k, 2 the input ends at byte k, 3 no fault and a 32-bit format
//              instead of bits 0-2 (GIF_OUT_XRGB8888 for an even k, GIF_OUT_ARGB8888 for odd)
//   bytes 1-4  target width and height (little-endian 16 bits each)
//   byte 5     bytes per callback call (0: everything at once)
//   bytes 6-7  k, the fault offset (little-endian)
//   byte 8     the byte the picture holds before the first frame
//   the rest   the GIF stream
//
// After every call: the status is one the library defines (or the feed's own failure code),
// no guard byte around any block or around the picture has changed, the tenth memory entry is
// untouched, the input buffers were not written to, and the sequence ends within a bound set
// by the input's length. The host refuses (like a real one) frames and pictures above a few
// MiB, so that one input cannot make the fuzzer allocate gigabytes.
#ifndef GIFDEC_FUZZ_DECODE_DRIVER_H
#define GIFDEC_FUZZ_DECODE_DRIVER_H

#include "driver_common.h"
#include "gif_host.h"
#include "gif_source.h"

namespace fuzzdrv {

constexpr size_t kDecodeControlBytes = 9;

struct DecodeSetup {
    int32_t format = GIF_OUT_RGB888;
    bool bad_format_first = false;
    int32_t scale_enable = 0;
    uint16_t out_width = 0;
    uint16_t out_height = 0;
    size_t chunk = SIZE_MAX;
    long fail_at = -1;
    long end_at = -1;
    bool replay = false;
    uint8_t fill = 0;
};

inline DecodeSetup parse_decode_setup(ByteReader &in) {
    DecodeSetup s;
    uint8_t flags = in.u8();
    s.format = flags & 7;
    s.bad_format_first = (flags & 0x08) != 0;
    s.scale_enable = (flags & 0x10) ? 1 : 0;
    s.replay = (flags & 0x20) != 0;
    s.out_width = in.u16();
    s.out_height = in.u16();
    uint8_t chunk = in.u8();
    s.chunk = chunk ? chunk : SIZE_MAX;
    long k = in.u16();
    if ((flags >> 6) == 1) s.fail_at = k;
    if ((flags >> 6) == 2) s.end_at = k;
    if ((flags >> 6) == 3) s.format = k % 2 == 0 ? GIF_OUT_XRGB8888 : GIF_OUT_ARGB8888;
    s.fill = in.u8();
    return s;
}

// Host-side limits of the driver.
struct DecodeLimits {
    size_t max_frame_bytes = size_t(1) << 20;   // one frame's index buffer
    size_t max_picture_bytes = size_t(1) << 20; // the picture
    size_t max_pixel_work = size_t(8) << 20;    // sum of the index buffers of all frames
};

// What one pass over the stream left.
struct StreamRun {
    std::vector<int32_t> statuses; // every call's status, in order
    std::vector<uint8_t> picture;  // after the last call (empty without a picture)
    bool refused = false;          // stopped by the driver's limits
};

class DecodeHost {
  public:
    DecodeHost(const uint8_t *gif, size_t size, const DecodeSetup &setup, Report &report,
               const DecodeLimits &limits = DecodeLimits())
        : setup_(setup), report_(report), limits_(limits) {
        bound_.self = this;
        bound_.ctx.read_data = &DecodeHost::callback;
        feed_.bytes = gif;
        feed_.size = size;
        feed_.chunk = setup.chunk;
        // The tenth entry belongs to no request: a pattern the library must leave alone.
        memset(&bound_.ctx.mem_blocks[GIF_MEM_TABLE_ENTRIES - 1], 0x5C, sizeof(GIF_mem_block));
    }
    DecodeHost(const DecodeHost &) = delete;
    DecodeHost &operator=(const DecodeHost &) = delete;

    void set_chunk(size_t chunk) { feed_.chunk = chunk; }
    // What the frame blocks hold when they are handed over.
    void set_block_fill(uint8_t fill) { block_fill_ = fill; }
    void set_faults(long fail_at, long end_at) {
        feed_.fail_at = fail_at;
        feed_.end_at = end_at;
    }

    // One pass of the protocol from the stream's first byte.
    StreamRun run(bool keep_picture) {
        StreamRun out;
        run_stream(out);
        check_stream_is_over(out);
        if (picture_ && keep_picture)
            out.picture.assign(picture_->data(), picture_->data() + picture_->size());
        feed_.release();
        check_buffers("after the run");
        return out;
    }

  private:
    struct Bound {
        GIF_decoder_context ctx;
        DecodeHost *self;
    };
    static int32_t callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
        return reinterpret_cast<Bound *>(ctx)->self->feed_.deliver(data, size);
    }

    GIF_decoder_context &ctx() { return bound_.ctx; }

    void check_buffers(const char *when) {
        for (size_t i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i)
            if (blocks_[i] && !blocks_[i]->guards_intact())
                report_.fail("a write outside a memory block", static_cast<long>(i), calls_);
        if (picture_ && !picture_->guards_intact())
            report_.fail("a write outside the picture", calls_, 0);
        GIF_mem_block pattern;
        memset(&pattern, 0x5C, sizeof pattern);
        if (memcmp(&pattern, &bound_.ctx.mem_blocks[GIF_MEM_TABLE_ENTRIES - 1], sizeof pattern))
            report_.fail("the tenth memory entry was written", calls_, 0);
        if (feed_.input_written) report_.fail("the library wrote into an input buffer", calls_, 0);
        (void)when;
    }

    // Common checks after each call; returns the status.
    int32_t after(int32_t status, StreamRun &out) {
        ++calls_;
        out.statuses.push_back(status);
        if (!library_status(status) && status != kFeedFailure)
            report_.fail("a status the library does not define", status, calls_);
        if (status == GIFD_ERR_NULL_BLOCK || status == GIFD_ERR_ALIGNMENT)
            report_.fail("a refusal of blocks the host did supply", status, calls_);
        if (ctx().mem_count < 0 || ctx().mem_count >= GIF_MEM_TABLE_ENTRIES)
            report_.fail("mem_count outside the table", ctx().mem_count, calls_);
        check_buffers("after a call");
        return status;
    }

    // Once a stream has ended or failed, every frame call returns the status that ended it and
    // touches nothing: no byte read, the picture and the context as they were.
    void check_stream_is_over(const StreamRun &out) {
        if (out.refused || out.statuses.empty() || ctx().state == nullptr) return;
        const int32_t last = out.statuses.back();
        if (last == GIFD_OK || last == GIFD_FRAME_DONE) return;
        const std::vector<uint8_t> picture =
            picture_ ? std::vector<uint8_t>(picture_->data(), picture_->data() + picture_->size())
                     : std::vector<uint8_t>();
        const GIF_decoder_context before = ctx();
        const size_t delivered = feed_.pos;
        uint8_t spare = 0;
        const int32_t again[] = {GIF_query_dec_mem_frame(&ctx()), GIF_decoder_init_frame(&ctx()),
                                 GIF_decode(&ctx(), picture_ ? picture_->data() : &spare)};
        for (int32_t status : again)
            if (status != last) report_.fail("a call after the end of the stream", status, last);
        if (memcmp(&before, &ctx(), sizeof before) != 0 || feed_.pos != delivered ||
            (!picture.empty() && memcmp(picture.data(), picture_->data(), picture.size()) != 0))
            report_.fail("a call after the end of the stream changed something", last);
    }

    // Blocks for entries first..mem_count-1; frame blocks come filled with block_fill_.
    bool allocate(int first, bool frame) {
        for (int i = first; i < ctx().mem_count; ++i) {
            const GIF_mem_block &e = ctx().mem_blocks[i];
            if (e.size < 0 || e.attr1 != 0 || e.attr2 != 2 || e.base != nullptr) {
                report_.fail("a malformed memory request", i, e.size);
                return false;
            }
            blocks_[i].reset(
                new GuardedBuffer(static_cast<size_t>(e.size), frame ? block_fill_ : 0));
            ctx().mem_blocks[i].base = blocks_[i]->data();
        }
        return true;
    }

    void check_stream_request() {
        const GIF_decoder_context &c = ctx();
        if (c.mem_count != 1 && c.mem_count != 2) report_.fail("stream request count", c.mem_count);
        if (c.mem_count == 2) {
            int32_t n = c.mem_blocks[1].size;
            bool table = false;
            for (int s = 0; s < 8; ++s) table = table || n == 3 * (2 << s);
            if (!table) report_.fail("global table request size", n);
        }
        if (c.state != nullptr) report_.fail("state link left set by the query");
    }

    // Returns false when the driver refuses the frame.
    bool check_frame_request(int first) {
        const GIF_decoder_context &c = ctx();
        int count = c.mem_count - first;
        if (count != 6 && count != 7) {
            report_.fail("frame request count", c.mem_count, first);
            return false;
        }
        const int32_t fixed[4] = {256, 8192, 4096, 4097};
        for (int i = 0; i < 4; ++i)
            if (c.mem_blocks[first + 1 + i].size != fixed[i])
                report_.fail("fixed frame block size", i, c.mem_blocks[first + 1 + i].size);
        int32_t index_size = c.mem_blocks[first].size;
        if (index_size < 0) return true; // allocate() reports it
        work_ += static_cast<size_t>(index_size);
        return static_cast<size_t>(index_size) <= limits_.max_frame_bytes &&
               work_ <= limits_.max_pixel_work;
    }

    void run_stream(StreamRun &out) {
        GIF_decoder_context &c = ctx();
        work_ = 0;
        feed_.restart();
        if (after(GIF_query_dec_mem(&c), out) != GIFD_OK) return;
        check_stream_request();
        if (c.mem_blocks[0].size > (1 << 16)) {
            report_.fail("a stream state block of implausible size", c.mem_blocks[0].size);
            return;
        }
        if (!allocate(0, false)) return;
        picture_.reset();
        feed_.restart();
        c.scale_enable = setup_.scale_enable;
        c.out_width = setup_.out_width;
        c.out_height = setup_.out_height;
        c.frame_number = 12345;
        c.disposal_method = 2;
        int32_t status = after(GIF_decoder_init(&c), out);
        if (setup_.scale_enable && (setup_.out_width == 0 || setup_.out_height == 0) &&
            status == GIFD_OK)
            report_.fail("scaling to a target of size 0 was accepted");
        if (status != GIFD_OK) return;
        if (c.frame_number != -1 || c.disposal_method != 0)
            report_.fail("init left frame_number or disposal_method", c.frame_number,
                         c.disposal_method);
        if (c.scaled_width < 0 || c.scaled_height < 0 || c.scaled_width > c.screen_width ||
            c.scaled_height > c.screen_height)
            report_.fail("scaled picture size", c.scaled_width, c.scaled_height);
        if (!setup_.scale_enable &&
            (c.scaled_width != c.screen_width || c.scaled_height != c.screen_height))
            report_.fail("a reduced picture without scaling", c.scaled_width, c.scaled_height);

        size_t picture_bytes = static_cast<size_t>(c.scaled_width) *
                               static_cast<size_t>(c.scaled_height) *
                               static_cast<size_t>(bytes_per_pixel(setup_.format));
        if (picture_bytes > limits_.max_picture_bytes) {
            out.refused = true;
            return;
        }
        picture_.reset(new GuardedBuffer(picture_bytes, setup_.fill));
        c.output_format = setup_.format;

        // Every frame takes at least two bytes (its descriptor's introducer and its code size).
        const size_t max_frames = feed_.size / 2 + 2;
        for (size_t frame = 0; frame <= max_frames; ++frame) {
            status = after(GIF_query_dec_mem_frame(&c), out);
            if (status == GIFD_FRAME_DONE) report_.fail("a frame query reported a frame done");
            if (status != GIFD_OK) return;
            const int first = c.gct_flag ? 2 : 1;
            if (!check_frame_request(first)) {
                out.refused = true;
                return;
            }
            if (!allocate(first, true)) return;
            if (after(GIF_decoder_init_frame(&c), out) != GIFD_OK) return;
            if (c.interlace_pass != 0) report_.fail("interlace_pass after frame init");
            const int32_t number = c.frame_number;
            if (setup_.bad_format_first) {
                c.output_format = 10 + static_cast<int32_t>(frame % 3) * 1000;
                status = after(GIF_decode(&c, picture_->data()), out);
                if (status != GIFD_ERR_OUTPUT_FORMAT)
                    report_.fail("an invalid output format was not refused", status);
                if (c.frame_number != number)
                    report_.fail("a refused decode changed frame_number", c.frame_number);
                c.output_format = setup_.format;
            }
            status = after(GIF_decode(&c, picture_->data()), out);
            if (status == GIFD_OK || status == GIFD_END_OF_STREAM)
                report_.fail("GIF_decode returned a non-decode status", status);
            if (c.frame_number != number + 1)
                report_.fail("frame_number did not advance by one", number, c.frame_number);
            if (status != GIFD_FRAME_DONE) return;
        }
        report_.fail("the frame sequence does not end", static_cast<long>(feed_.size));
    }

    Bound bound_{};
    DecodeSetup setup_;
    Report &report_;
    DecodeLimits limits_;
    ChunkFeed feed_;
    std::unique_ptr<GuardedBuffer> blocks_[GIF_MEM_TABLE_ENTRIES];
    std::unique_ptr<GuardedBuffer> picture_;
    size_t work_ = 0;
    long calls_ = 0;
    uint8_t block_fill_ = 0;
};

// The project's host layer on the same stream and settings: it reuses its blocks from frame to
// frame without clearing them, so its picture shows whether anything depends on what a block
// held before. Returns false when it stopped at a limit (or a status with no counterpart here).
inline bool host_layer_picture(const uint8_t *gif, size_t size, const DecodeSetup &setup,
                               const DecodeLimits &limits, std::vector<uint8_t> &picture) {
    gifhost::MemorySource source(gif, size, setup.chunk == SIZE_MAX ? 0 : setup.chunk);
    gifhost::Decoder decoder;
    gifhost::Options options;
    options.output_format = setup.format;
    options.fit_width = setup.out_width;
    options.fit_height = setup.out_height;
    options.fill = setup.fill;
    options.limits.max_frame_bytes = limits.max_frame_bytes;
    options.limits.max_picture_bytes = limits.max_picture_bytes;
    int32_t status = decoder.open(source, options);
    size_t work = 0;
    while (status == GIFD_OK) {
        status = decoder.next_frame();
        const GIF_decoder_context &c = decoder.context();
        work += static_cast<size_t>(c.frame_width > 0 ? c.frame_width : 0) *
                static_cast<size_t>(c.frame_height > 0 ? c.frame_height : 0);
        if (status == GIFD_FRAME_DONE) status = work <= limits.max_pixel_work ? GIFD_OK : -1;
    }
    if (status == -1 || status >= 1000 || decoder.picture() == nullptr) return false;
    picture.assign(decoder.picture(), decoder.picture() + decoder.picture_bytes());
    return true;
}

inline void compare_runs(const StreamRun &a, const StreamRun &b, const char *what, Report &r) {
    if (a.refused || b.refused) return;
    if (a.statuses != b.statuses)
        r.fail(what, static_cast<long>(a.statuses.size()), static_cast<long>(b.statuses.size()));
    else if (a.picture != b.picture)
        r.fail(what, -1, -1);
}

// Runs one fuzz input; the report names the first broken property.
inline Report run_decode_case(const uint8_t *data, size_t size) {
    Report report;
    ByteReader in(data, size);
    DecodeSetup setup = parse_decode_setup(in);
    const uint8_t *gif = in.rest();
    size_t gif_size = in.left();

    DecodeHost host(gif, gif_size, setup, report);
    host.set_faults(setup.fail_at, setup.end_at);
    StreamRun first = host.run(setup.replay);
    if (setup.replay && report.ok()) {
        // A fresh query on the same context must not depend on how the last stream ended,
        // nor on how the input is cut into buffers: this time one byte per callback call.
        // And not on what the frame blocks held before: this time they come filled.
        host.set_faults(-1, -1);
        host.set_chunk(1);
        host.set_block_fill(static_cast<uint8_t>(~setup.fill));
        StreamRun again = host.run(true);
        if (setup.fail_at < 0 && setup.end_at < 0) {
            compare_runs(first, again, "a second decode on the same context differs", report);
            std::vector<uint8_t> hosted;
            const bool same_fit = setup.scale_enable ? setup.out_width && setup.out_height
                                                     : !setup.out_width && !setup.out_height;
            if (report.ok() && same_fit && !first.refused &&
                host_layer_picture(gif, gif_size, setup, DecodeLimits(), hosted) &&
                hosted != first.picture)
                report.fail("the host layer's picture differs", static_cast<long>(hosted.size()),
                            static_cast<long>(first.picture.size()));
        } else {
            DecodeSetup clean = setup;
            clean.fail_at = clean.end_at = -1;
            DecodeHost fresh(gif, gif_size, clean, report);
            StreamRun reference = fresh.run(true);
            compare_runs(reference, again, "a decode after a fault differs from a clean one",
                         report);
        }
    }
    return report;
}

} // namespace fuzzdrv

#endif
