// The call-sequence driver: a host that makes any exported call in any order on one context,
// overwrites published fields, frees and moves block 0 and the frame blocks, and acts from
// inside the callback (calls the library again, frees or moves block 0, queries anew, fails,
// removes the callback), all against the header's promises.
//
// Input layout: byte 0 the number of operations (1 to 64), byte 1 the bytes per callback call
// (0: everything at once), then three bytes per operation (a selector and two arguments), then
// the GIF stream.
//
// After every operation: the status is one the library defines or the feed's own failure; a
// call from inside a callback was refused (GIFD_ERR_CALL_ORDER, or GIFD_ERR_NULL_BLOCK inside
// the query, which has no block 0 yet); a call whose record the callback took away returned
// GIFD_ERR_NULL_BLOCK and (under AddressSanitizer, which sees the freed block) touched nothing;
// a callback failure came back unchanged; a refusal that called no callback changed neither
// the context nor the picture; no guard byte around a block or the picture changed; the tenth
// memory entry is untouched. The host allocates at most 1 MiB per block and for the picture.
#ifndef GIFDEC_FUZZ_SEQUENCE_DRIVER_H
#define GIFDEC_FUZZ_SEQUENCE_DRIVER_H

#include <stddef.h>

#include "driver_common.h"

namespace fuzzdrv {

// What the callback does at its chosen call within an operation.
enum class InnerAction : uint8_t {
    kNone,
    kFrameCall,    // a frame call: refused
    kInit,         // GIF_decoder_init: refused
    kReader,       // a stream reader: refused
    kQuery,        // GIF_query_dec_mem: the running call loses its record
    kFreeBlock0,   // block 0 freed, its entry nulled: likewise
    kMoveBlock0,   // block 0 copied elsewhere, the entry updated, the old one freed: likewise
    kFail,         // the callback fails: its status comes back
    kNullCallback, // the callback removes itself
    kDispose,      // GIF_dispose_background: does nothing from here
    kSendData,     // GIF_send_data: places nothing
    kCount
};

class SequenceHost {
  public:
    static constexpr size_t kMaxBlock = size_t(1) << 20;
    static constexpr int32_t kSecondFailure = 0x0BAD;

    GIF_decoder_context ctx{}; // first member: the callback finds the host from the context

    SequenceHost(ByteReader &in, Report &report) : in_(in), r_(report) {
        ctx.read_data = &SequenceHost::callback;
    }

    void run() {
        const int ops = in_.u8() % 64 + 1;
        const uint8_t chunk = in_.u8();
        chunk_ = chunk ? chunk : SIZE_MAX;
        op_bytes_ = in_.bytes(static_cast<size_t>(ops) * 3);
        stream_ = in_.bytes(in_.left());
        for (size_t i = 0; i + 2 < op_bytes_.size() && r_.ok(); i += 3) {
            operation(op_bytes_[i], op_bytes_[i + 1], op_bytes_[i + 2]);
            check_guards();
        }
    }

  private:
    // ---- the feed -----------------------------------------------------------------------
    static int32_t callback(const uint8_t **data, int32_t *size, GIF_decoder_context *c) {
        SequenceHost *h = reinterpret_cast<SequenceHost *>(c);
        return h->deliver(data, size);
    }

    int32_t deliver(const uint8_t **data, int32_t *size) {
        ++calls_in_op_;
        if (depth_ == 0 && action_ != InnerAction::kNone && calls_in_op_ == action_at_) {
            const InnerAction a = action_;
            action_ = InnerAction::kNone;
            if (a == InnerAction::kFail) {
                callback_failed_ = true;
                return kFeedFailure;
            }
            act_inside(a);
        }
        current_.reset(); // the previous buffer is let go only now
        size_t n = pos_ < stream_.size() ? stream_.size() - pos_ : 0;
        if (n > chunk_) n = chunk_;
        current_.reset(new uint8_t[n ? n : 1]);
        if (n) memcpy(current_.get(), stream_.data() + pos_, n);
        pos_ += n;
        *data = current_.get();
        *size = static_cast<int32_t>(n);
        return GIFD_OK;
    }

    // A refused inner call: 70, or 54 when the running call is the query (no block 0 yet).
    void expect_refused(int32_t status, const char *what) {
        if (status == GIFD_ERR_CALL_ORDER) return;
        if (status == GIFD_ERR_NULL_BLOCK && !running_on_block0_) return;
        r_.fail(what, status);
    }

    void act_inside(InnerAction a) {
        ++depth_;
        uint8_t byte = 0;
        switch (a) {
        case InnerAction::kFrameCall:
            expect_refused(GIF_query_dec_mem_frame(&ctx), "inside: frame query not refused");
            expect_refused(GIF_decoder_init_frame(&ctx), "inside: frame init not refused");
            expect_refused(GIF_decode(&ctx, picture_ptr()), "inside: decode not refused");
            {
                const GIF_decode_options o = {sizeof(GIF_decode_options), 0, 0, 0};
                GIF_frame_info info{};
                info.size = sizeof(info);
                expect_refused(GIF_set_decode_options(&ctx, &o), "inside: options not refused");
                expect_refused(GIF_get_frame_info(&ctx, &info), "inside: frame facts not refused");
            }
            break;
        case InnerAction::kInit:
            if (GIF_decoder_init(&ctx) != GIFD_ERR_CALL_ORDER) r_.fail("inside: init not refused");
            break;
        case InnerAction::kReader: {
            uint16_t word = 0;
            gif_block_header block;
            expect_refused(GIF_read_byte_header(&ctx, &byte), "inside: byte reader not refused");
            expect_refused(ReadINT16little(&ctx, &word), "inside: word reader not refused");
            expect_refused(read_gif_block_header(&ctx, &block), "inside: scanner not refused");
            expect_refused(GIF_req_data(&ctx), "inside: GIF_req_data not refused");
            break;
        }
        case InnerAction::kQuery:
            GIF_query_dec_mem(&ctx);
            record_taken_ = true;
            break;
        case InnerAction::kFreeBlock0:
            free_block0();
            record_taken_ = running_on_block0_;
            break;
        case InnerAction::kMoveBlock0:
            if (move_block0()) record_taken_ = running_on_block0_;
            break;
        case InnerAction::kNullCallback:
            ctx.read_data = nullptr;
            callback_removed_ = true;
            break;
        case InnerAction::kDispose:
            if (picture_ && picture_->size() > 0) {
                const std::vector<uint8_t> before(picture_->data(),
                                                  picture_->data() + picture_->size());
                GIF_dispose_background(&ctx, picture_->data());
                if (memcmp(before.data(), picture_->data(), before.size()) != 0)
                    r_.fail("inside: GIF_dispose_background wrote");
            }
            break;
        case InnerAction::kSendData: {
            const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            static const uint8_t kSkip[8] = {7, 7, 3, 1, 0, 0, 0, 0};
            static const uint8_t kFirst[8] = {0, 4, 2, 1, 0, 0, 0, 0};
            const int32_t pass = ctx.interlace_pass;
            const int32_t pos = ctx.interlace_pos;
            if (GIF_send_data(&ctx, nullptr, 16, pixels, kSkip, kFirst) != nullptr ||
                ctx.interlace_pass != pass || ctx.interlace_pos != pos)
                r_.fail("inside: GIF_send_data placed pixels");
            break;
        }
        default:
            break;
        }
        --depth_;
    }

    // ---- blocks -------------------------------------------------------------------------
    uint8_t *picture_ptr() { return picture_ ? picture_->data() : nullptr; }

    void free_block0() {
        ctx.mem_blocks[0].base = nullptr;
        blocks_[0].reset();
    }

    bool move_block0() {
        if (!blocks_[0]) return false;
        std::unique_ptr<GuardedBuffer> copy(new GuardedBuffer(blocks_[0]->size()));
        memcpy(copy->data(), blocks_[0]->data(), blocks_[0]->size());
        ctx.mem_blocks[0].base = copy->data();
        blocks_[0] = std::move(copy); // the old block is freed: nothing may read it again
        return true;
    }

    // The requests as a query call wrote them: what the host allocates by, whatever it later
    // writes over the published fields.
    void note_requests() {
        requested_count_ = ctx.mem_count;
        for (int i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) requested_[i] = ctx.mem_blocks[i].size;
    }

    // A host that allocates the stream blocks by the table as it stands, whether or not a query
    // succeeded: entries 0 to mem_count - 1 (entry 0 at least) at the sizes they hold now.
    bool allocate_as_table() {
        const int32_t count = ctx.mem_count < 1 ? 1 : ctx.mem_count;
        if (count > GIF_MEM_TABLE_ENTRIES - 1) return false;
        table_blocks_ = count;
        for (int i = 0; i < count; ++i) {
            const int32_t size = ctx.mem_blocks[i].size;
            if (size < 0 || static_cast<size_t>(size) > kMaxBlock) return false;
            blocks_[i].reset(new GuardedBuffer(static_cast<size_t>(size)));
            ctx.mem_blocks[i].base = blocks_[i]->data();
        }
        return true;
    }

    void drop_table_blocks() {
        for (int i = 0; i < table_blocks_; ++i) {
            ctx.mem_blocks[i].base = nullptr;
            blocks_[i].reset();
        }
        table_blocks_ = 0;
    }

    // Allocates every requested entry from `first` on whose base is null or whose block is
    // smaller than the request (one allocate_as_table made: every host gives at least the size
    // requested), every one when `fresh`.
    bool allocate(int first, bool fresh) {
        const int32_t count = requested_count_;
        if (count < 0 || count > GIF_MEM_TABLE_ENTRIES - 1) return false;
        for (int i = first; i < count; ++i) {
            const int32_t size = requested_[i];
            if (size < 0 || static_cast<size_t>(size) > kMaxBlock) return false;
            if (ctx.mem_blocks[i].base != nullptr && !fresh && blocks_[i] &&
                blocks_[i]->size() >= static_cast<size_t>(size))
                continue;
            blocks_[i].reset(new GuardedBuffer(static_cast<size_t>(size)));
            ctx.mem_blocks[i].base = blocks_[i]->data();
        }
        return true;
    }

    void check_guards() {
        for (const auto &b : blocks_)
            if (b && !b->guards_intact()) r_.fail("a write outside a block");
        if (picture_ && !picture_->guards_intact()) r_.fail("a write outside the picture");
        const GIF_mem_block &tenth = ctx.mem_blocks[GIF_MEM_TABLE_ENTRIES - 1];
        if (tenth.size != 0 || tenth.attr1 != 0 || tenth.attr2 != 0 || tenth.base != nullptr)
            r_.fail("the tenth memory entry was written");
    }

    // A published field the host overwrites (the host's settings, the callback, the state
    // link and the block addresses excepted).
    void overwrite_field(uint8_t which, uint8_t value) {
        static const size_t kFields[] = {
            offsetof(GIF_decoder_context, mem_count),
            offsetof(GIF_decoder_context, screen_width),
            offsetof(GIF_decoder_context, scaled_width),
            offsetof(GIF_decoder_context, scaled_height),
            offsetof(GIF_decoder_context, background_index),
            offsetof(GIF_decoder_context, gct_size),
            offsetof(GIF_decoder_context, gct_flag),
            offsetof(GIF_decoder_context, frame_left),
            offsetof(GIF_decoder_context, frame_top),
            offsetof(GIF_decoder_context, frame_width),
            offsetof(GIF_decoder_context, frame_height),
            offsetof(GIF_decoder_context, interlace),
            offsetof(GIF_decoder_context, lct_flag),
            offsetof(GIF_decoder_context, transparent_flag),
            offsetof(GIF_decoder_context, disposal_method),
            offsetof(GIF_decoder_context, transparent_index),
            offsetof(GIF_decoder_context, interlace_pass),
            offsetof(GIF_decoder_context, interlace_pos),
            offsetof(GIF_decoder_context, frame_number),
        };
        constexpr size_t kCount = sizeof kFields / sizeof kFields[0];
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&ctx);
        if (which < kCount) {
            bytes[kFields[which]] = value;
        } else {
            // A request size: any of the ten entries' size bytes but the tenth's.
            const int entry = which % (GIF_MEM_TABLE_ENTRIES - 1);
            bytes[offsetof(GIF_decoder_context, mem_blocks) + entry * sizeof(GIF_mem_block) +
                  offsetof(GIF_mem_block, size) + value % 4] = value;
        }
    }

    // ---- operations ---------------------------------------------------------------------
    void operation(uint8_t selector, uint8_t a, uint8_t b) {
        switch (selector % 17) {
        case 0: // query, on a restarted input
            pos_ = 0;
            if (call([this] { return GIF_query_dec_mem(&ctx); }, false) == GIFD_OK) note_requests();
            break;
        case 1: { // allocate the stream blocks (by the table as it stands: a&4) and init
            const bool as_table = (a & 4) != 0;
            if (!(as_table ? allocate_as_table() : allocate(0, (a & 1) != 0))) break;
            pos_ = 0;
            ctx.scale_enable = a & 2 ? 1 : 0;
            ctx.out_width = static_cast<uint16_t>(b % 40);
            ctx.out_height = static_cast<uint16_t>(a % 40);
            if (call([this] { return GIF_decoder_init(&ctx); }, true) == GIFD_OK) {
                const size_t w = ctx.scaled_width > 0 ? static_cast<size_t>(ctx.scaled_width) : 0;
                const size_t h = ctx.scaled_height > 0 ? static_cast<size_t>(ctx.scaled_height) : 0;
                picture_.reset(w * h * 4 <= kMaxBlock ? new GuardedBuffer(w * h * 4, b) : nullptr);
                picture_width_ = w;
                picture_height_ = h;
            } else if (as_table) {
                // The host takes back the blocks the library did not take: sizes it writes over
                // later never describe them.
                drop_table_blocks();
            }
            break;
        }
        case 2:
            if (call([this] { return GIF_query_dec_mem_frame(&ctx); }, true) == GIFD_OK)
                note_requests();
            break;
        case 3: // allocate the frame blocks and init the frame
            if (!allocate(1, false)) break;
            call([this] { return GIF_decoder_init_frame(&ctx); }, true);
            break;
        case 4:
            ctx.output_format = a % 11;
            call([this] { return GIF_decode(&ctx, picture_ptr()); }, true);
            break;
        case 5:
            reader(a, b);
            break;
        case 6:
            send_data(a, b);
            break;
        case 7:
            if (picture_) {
                overwrite_field(static_cast<uint8_t>(4 + a % 11), b);
                ctx.output_format = b % 11;
                GIF_dispose_background(&ctx, picture_->data());
            }
            break;
        case 8:
            free_block0();
            break;
        case 9:
            move_block0();
            break;
        case 10: // the frame blocks freed, their entries nulled first
            for (int i = 1; i < GIF_MEM_TABLE_ENTRIES - 1; ++i) {
                if (i == 1 && ctx.gct_flag) continue;
                ctx.mem_blocks[i].base = nullptr;
                blocks_[i].reset();
            }
            break;
        case 11:
            overwrite_field(a, b);
            break;
        case 12: // the callback acts at its b-th call of the next operation
            action_ = static_cast<InnerAction>(a % static_cast<uint8_t>(InnerAction::kCount));
            action_at_ = b % 8 + 1;
            break;
        case 13:
            chunk_ = a ? a : SIZE_MAX;
            break;
        case 14: // the callback fails at its b-th call of the next operation
            action_ = InnerAction::kFail;
            action_at_ = b % 16 + 1;
            break;
        case 16:
            options_and_facts(a, b);
            break;
        default: // a GIF_decode with every frame blocks' callback failing late
            ctx.output_format = a % 8;
            action_ = static_cast<InnerAction>(b % static_cast<uint8_t>(InnerAction::kCount));
            action_at_ = a % 4 + 1;
            call([this] { return GIF_decode(&ctx, picture_ptr()); }, true);
            break;
        }
    }

    // Decode options from `a` and `b` (a stride around the widest packed row, the flags, a
    // short record, the format), the picture grown to any stride accepted; then the frame facts,
    // whose rectangles must lie on the picture.
    void options_and_facts(uint8_t a, uint8_t b) {
        GIF_decode_options o = {sizeof(GIF_decode_options), 0, b * 0x010101u, 0};
        const size_t w = picture_width_, h = picture_height_;
        if (a & 1) o.picture_stride = static_cast<int32_t>(w * 4) + b % 11 - 5;
        if (a & 2) o.flags = GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK;
        if (a & 4) o.flags |= 1u << (b % 32);
        if (a & 8) o.size = b % 20;
        ctx.output_format = (a >> 4) % 11;
        const int32_t status = GIF_set_decode_options(&ctx, &o);
        if (status == GIFD_OK && o.picture_stride > 0 && h > 0) {
            // Enough for any format at this stride, and for packed rows of 4 bytes.
            size_t bytes = static_cast<size_t>(o.picture_stride) * (h - 1) + w * 4;
            if (bytes < w * h * 4) bytes = w * h * 4;
            picture_.reset(bytes <= kMaxBlock ? new GuardedBuffer(bytes, b) : nullptr);
        }
        GIF_frame_info info{};
        info.size = a & 0x80 ? sizeof(info) : GIF_FRAME_INFO_MIN_SIZE - b % 2;
        if (GIF_get_frame_info(&ctx, &info) != GIFD_OK) return;
        const auto on_picture = [w, h](int32_t left, int32_t top, int32_t width, int32_t height) {
            if (width == 0 && height == 0) return left == 0 && top == 0;
            return left >= 0 && top >= 0 && width > 0 && height > 0 &&
                   static_cast<size_t>(left) + static_cast<size_t>(width) <= w &&
                   static_cast<size_t>(top) + static_cast<size_t>(height) <= h;
        };
        if (!on_picture(info.picture_left, info.picture_top, info.picture_width,
                        info.picture_height) ||
            !on_picture(info.restore_left, info.restore_top, info.restore_width,
                        info.restore_height))
            r_.fail("frame facts: a rectangle off the picture", info.picture_width,
                    info.restore_width);
    }

    // Runs one status-returning call and checks what it returned against what happened.
    template <typename Call>
    int32_t call(Call c, bool on_block0) {
        calls_in_op_ = 0;
        record_taken_ = callback_failed_ = callback_removed_ = false;
        // Whether the running call works on block 0's record (the query has its own).
        running_on_block0_ = on_block0;
        uint8_t before[sizeof ctx];
        memcpy(before, &ctx, sizeof ctx);
        std::vector<uint8_t> picture_before;
        if (picture_) picture_before.assign(picture_->data(), picture_->data() + picture_->size());
        const int32_t status = c();
        if (trace_) fprintf(stderr, "call: status %d, %ld callback calls\n", status, calls_in_op_);
        action_ = InnerAction::kNone;
        if (callback_removed_) ctx.read_data = &SequenceHost::callback;
        if (!library_status(status) && status != kFeedFailure)
            r_.fail("a status the library does not define", status);
        if (record_taken_ && status != GIFD_ERR_NULL_BLOCK)
            r_.fail("a call whose record the callback took away went on", status);
        if (!record_taken_ && callback_failed_ && !callback_removed_ && status != kFeedFailure)
            r_.fail("the callback's status was lost", status);
        const bool refusal = status == GIFD_ERR_NULL_BLOCK || status == GIFD_ERR_TARGET_SIZE ||
                             status == GIFD_ERR_OUTPUT_FORMAT || status == GIFD_ERR_ALIGNMENT ||
                             status == GIFD_ERR_CALL_ORDER || status == GIFD_ERR_OPTION;
        if (refusal && calls_in_op_ == 0) {
            if (memcmp(before, &ctx, sizeof ctx) != 0)
                r_.fail("a refusal changed the context", status);
            if (picture_ && picture_->size() > 0 && picture_before.size() == picture_->size() &&
                memcmp(picture_before.data(), picture_->data(), picture_->size()) != 0)
                r_.fail("a refusal drew into the picture", status);
        }
        return status;
    }

    void reader(uint8_t a, uint8_t b) {
        uint8_t byte = 0;
        uint16_t word = 0;
        gif_file_header file;
        gif_screen_header screen;
        gif_block_header block;
        uint8_t table[768];
        const bool null_dest = (b & 1) != 0;
        switch (a % 10) {
        case 0:
            call([&] { return GIF_read_byte_header(&ctx, null_dest ? nullptr : &byte); }, true);
            break;
        case 1:
            call([&] { return ReadINT8little(&ctx, null_dest ? nullptr : &byte); }, true);
            break;
        case 2:
            call([&] { return ReadINT16little(&ctx, null_dest ? nullptr : &word); }, true);
            break;
        case 3:
            call([&] { return read_gif_file_header(&ctx, null_dest ? nullptr : &file); }, true);
            break;
        case 4:
            call([&] { return read_gif_screen_header(&ctx, null_dest ? nullptr : &screen); }, true);
            break;
        case 5:
            call([&] { return read_rgb(&ctx, null_dest ? nullptr : table, b % 5); }, true);
            break;
        case 6:
            call([&] { return read_color_table(&ctx, null_dest ? nullptr : table, b % 257, 3); },
                 true);
            break;
        case 7:
            call([&] { return read_gif_block_header(&ctx, null_dest ? nullptr : &block); }, true);
            break;
        default:
            call([&] { return GIF_req_data(&ctx); }, true);
            break;
        }
    }

    void send_data(uint8_t a, uint8_t b) {
        static const uint8_t kSkip[8] = {7, 7, 3, 1, 0, 0, 0, 0};
        static const uint8_t kFirst[8] = {0, 4, 2, 1, 0, 0, 0, 0};
        uint8_t pixels[64];
        for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(a + i);
        if (b & 1) ctx.frame_width = static_cast<int16_t>(a * (b & 2 ? 129 : 1));
        if (b & 4) ctx.frame_height = static_cast<int16_t>(b * (a & 1 ? 129 : 1));
        if (b & 8) ctx.interlace_pass = a % 6 - 1;
        if (b & 16) ctx.interlace_pos = (b & 32) ? a * 977 : a;
        GIF_send_data(&ctx, nullptr, a % 65, pixels, kSkip, kFirst);
    }

    ByteReader &in_;
    Report &r_;
    std::vector<uint8_t> op_bytes_;
    std::vector<uint8_t> stream_;
    size_t pos_ = 0;
    size_t chunk_ = SIZE_MAX;
    std::unique_ptr<uint8_t[]> current_;
    std::unique_ptr<GuardedBuffer> blocks_[GIF_MEM_TABLE_ENTRIES];
    int table_blocks_ = 0; // entries the last allocate_as_table allocated
    std::unique_ptr<GuardedBuffer> picture_;
    size_t picture_width_ = 0; // scaled_width and scaled_height as GIF_decoder_init left them
    size_t picture_height_ = 0;
    InnerAction action_ = InnerAction::kNone;
    long action_at_ = 0;
    long calls_in_op_ = 0;
    int depth_ = 0;
    bool trace_ = getenv("GIFDEC_SEQUENCE_TRACE") != nullptr; // each call's status on stderr
    int32_t requested_count_ = 0;
    int32_t requested_[GIF_MEM_TABLE_ENTRIES] = {};
    bool running_on_block0_ = false;
    bool record_taken_ = false;
    bool callback_failed_ = false;
    bool callback_removed_ = false;
};

inline Report run_sequence_case(const uint8_t *data, size_t size) {
    Report report;
    ByteReader in(data, size);
    // On the heap: the context must be the first member, and the host is large.
    std::unique_ptr<SequenceHost> host(new SequenceHost(in, report));
    host->run();
    return report;
}

} // namespace fuzzdrv

#endif
