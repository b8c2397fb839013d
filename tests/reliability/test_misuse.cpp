// A host's slips through the exported calls: calls out of order, calls repeated, calls after
// each kind of failure and after the end of the stream, a reused context, null arguments,
// blocks that moved, and published fields the host overwrote. Each slip gets its status; a
// refused call reads and writes nothing (context, blocks, picture and input all as they were)
// and the right call afterwards goes on as if the slip had not happened; no byte around any
// block or the picture ever changes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gif_encoder.h"
#include "test_session.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;
using testhost::GuardedBlock;
using testhost::Session;

constexpr uint8_t kPictureFill = 0x5A;

// Three frames over a 16-entry global table, background index 1: a plain one that asks to be
// restored, an interlaced one with transparency and a local table, and a last plain one.
GifStream three_frames() {
    GifStream s;
    s.width = 12;
    s.height = 10;
    s.background = 1;
    for (int i = 0; i < 16; ++i)
        s.global_table.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(7 * i)});
    GifFrame a = gifhost::frame_at(1, 1, 8, 6, Bytes(48, 3));
    a.has_gce = true;
    a.disposal = 2;
    a.delay = 40;
    Bytes b_pixels(7 * 9);
    for (size_t i = 0; i < b_pixels.size(); ++i) b_pixels[i] = uint8_t(i % 5);
    GifFrame b = gifhost::frame_at(4, 0, 7, 9, b_pixels);
    b.interlaced = true;
    b.has_gce = true;
    b.transparent = true;
    b.transparent_index = 0;
    b.local_table = {{1, 2, 3}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}};
    GifFrame c = gifhost::frame_at(0, 5, 12, 5, Bytes(60, 9));
    s.frames = {a, b, c};
    return s;
}

Bytes stream_bytes() { return gifhost::encode_gif(three_frames()); }

// The operations a test host performs; the calls themselves and what it does around them.
enum Op {
    kQuery,         // restart the input, GIF_query_dec_mem
    kBindStream,    // allocate the stream blocks, restart the input
    kBindNoRestart, // allocate the stream blocks, input left where the query stopped
    kInit,          // GIF_decoder_init (and, on success, the picture)
    kQueryFrame,    // GIF_query_dec_mem_frame
    kBindFrame,     // allocate the frame blocks
    kInitFrame,     // GIF_decoder_init_frame
    kDecode,        // GIF_decode
    kNullContext,   // every setup and decode call with a null context
    kNullCallback,  // read_data set to null
    kSetCallback,   // read_data set back
    kNullPicture,   // GIF_decode with a null picture
    kMoveBlock0,    // block 0 copied to a new address, the entry's base changed
    kMoveTable,     // the same for the global table (entry 1)
    kMoveIndex,     // the same for the frame's index buffer
    kMoveLocal,     // the same for the frame's local table
    kPutBack,       // every moved block's base set back to where it was bound
    kFreeFrame,     // the frame blocks freed (their bases stay in the table)
    kFreeAll,       // every block freed
};

struct Step {
    Op op;
    int32_t status; // expected; ignored for the host's own operations
    bool untouched; // a refusal: nothing at all may change
};

Step ok(Op op) { return {op, op == kDecode ? GIFD_FRAME_DONE : GIFD_OK, false}; }
Step refused(Op op, int32_t status) { return {op, status, true}; }
Step ends(Op op, int32_t status) { return {op, status, false}; }
Step host(Op op) { return {op, GIFD_OK, false}; }

// Everything a refused call must leave as it was.
struct Snapshot {
    Bytes context;
    std::vector<Bytes> blocks;
    Bytes picture;
    size_t input_pos = 0;
    int input_calls = 0;
    bool operator==(const Snapshot &o) const {
        return context == o.context && blocks == o.blocks && picture == o.picture &&
               input_pos == o.input_pos && input_calls == o.input_calls;
    }
};

class Host {
  public:
    // One byte per callback call: a call that reads too far shows in the input position.
    explicit Host(Bytes gif, size_t chunk = 1) : s_(std::move(gif), chunk) {}

    // Runs one step and checks its status and, for a refusal, that nothing changed.
    void run(const Step &step, size_t index) {
        SCOPED_TRACE(testing::Message() << "step " << index << " (op " << step.op << ")");
        const Snapshot before = snapshot();
        const int32_t status = perform(step.op);
        if (is_call(step.op)) {
            EXPECT_EQ(status, step.status);
        }
        if (step.untouched) {
            EXPECT_TRUE(snapshot() == before) << "a refused call changed something";
        }
        EXPECT_TRUE(guards_intact());
    }

    // Goes on with the right calls from wherever the stream stands, up to the trailer.
    int32_t finish() {
        int32_t status = GIFD_OK;
        for (int frame = 0; frame < 10; ++frame) {
            // Out of order here means a frame was already queried (or set up): go on with it.
            status = GIF_query_dec_mem_frame(&s_.ctx);
            if (status == GIFD_OK || status == GIFD_ERR_CALL_ORDER) status = continue_frame();
            if (status != GIFD_FRAME_DONE) return status;
        }
        return status;
    }

    // The right calls from the start: query, bind, init, every frame.
    int32_t decode_all() {
        for (Op op : {kQuery, kBindStream, kInit}) {
            const int32_t status = perform(op);
            if (status != GIFD_OK) return status;
        }
        return finish();
    }

    Bytes picture() const {
        return picture_ ? Bytes(picture_->data(), picture_->data() + bytes_) : Bytes();
    }
    bool guards_intact() const {
        for (const auto &b : moved_)
            if (b && !b->guards_intact()) return false;
        return s_.guards_intact() && (!picture_ || picture_->guards_intact());
    }
    Session &session() { return s_; }
    GIF_decoder_context &ctx() { return s_.ctx; }
    uint8_t *picture_data() { return picture_->data(); }

    int32_t perform(Op op) {
        GIF_decoder_context &ctx = s_.ctx;
        switch (op) {
        case kQuery:
            s_.feed.restart();
            return GIF_query_dec_mem(&ctx);
        case kBindStream:
            s_.allocate(0);
            s_.feed.restart();
            return GIFD_OK;
        case kBindNoRestart:
            s_.allocate(0);
            return GIFD_OK;
        case kInit: {
            const int32_t status = GIF_decoder_init(&ctx);
            if (status == GIFD_OK) make_picture();
            return status;
        }
        case kQueryFrame:
            return GIF_query_dec_mem_frame(&ctx);
        case kBindFrame:
            s_.allocate(first_);
            return GIFD_OK;
        case kInitFrame:
            return GIF_decoder_init_frame(&ctx);
        case kDecode:
            return GIF_decode(&ctx, picture_ ? picture_->data() : spare_);
        case kNullContext:
            return null_context_calls();
        case kNullCallback:
            saved_callback_ = ctx.read_data;
            ctx.read_data = nullptr;
            return GIFD_OK;
        case kSetCallback:
            ctx.read_data = saved_callback_;
            return GIFD_OK;
        case kNullPicture:
            return GIF_decode(&ctx, nullptr);
        case kMoveBlock0:
            return move(0);
        case kMoveTable:
            return move(1);
        case kMoveIndex:
            return move(first_);
        case kMoveLocal:
            return move(first_ + 6);
        case kPutBack:
            for (int i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i)
                if (moved_[i]) ctx.mem_blocks[i].base = s_.blocks[i]->data();
            return GIFD_OK;
        case kFreeFrame:
            for (int i = first_; i < GIF_MEM_TABLE_ENTRIES; ++i) free_block(i);
            return GIFD_OK;
        case kFreeAll:
            for (int i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free_block(i);
            return GIFD_OK;
        }
        return -1;
    }

  private:
    static bool is_call(Op op) {
        return op == kQuery || op == kInit || op == kQueryFrame || op == kInitFrame ||
               op == kDecode || op == kNullContext || op == kNullPicture;
    }

    int32_t continue_frame() {
        int32_t status = GIF_decoder_init_frame(&s_.ctx);
        if (status == GIFD_ERR_CALL_ORDER) return GIF_decode(&s_.ctx, picture_->data());
        if (status == GIFD_ERR_NULL_BLOCK) {
            s_.allocate(first_);
            status = GIF_decoder_init_frame(&s_.ctx);
        }
        return status == GIFD_OK ? GIF_decode(&s_.ctx, picture_->data()) : status;
    }

    // Each setup and decode call with a null context: all refuse alike with 54; the exported
    // restore and placement do nothing.
    static int32_t null_context_calls() {
        const int32_t status = GIF_query_dec_mem(nullptr);
        uint8_t byte = 0;
        const int32_t others[] = {GIF_decoder_init(nullptr),       GIF_query_dec_mem_frame(nullptr),
                                  GIF_decoder_init_frame(nullptr), GIF_decode(nullptr, &byte),
                                  GIF_req_data(nullptr),           ReadINT8little(nullptr, &byte)};
        GIF_dispose_background(nullptr, &byte);
        EXPECT_EQ(GIF_send_data(nullptr, &byte, 1, &byte, &byte, &byte), &byte);
        EXPECT_EQ(byte, 0);
        for (int32_t other : others) EXPECT_EQ(other, status);
        return status;
    }

    void make_picture() {
        first_ = s_.ctx.gct_flag ? 2 : 1; // as init published it, before any overwrite
        bytes_ = size_t(s_.ctx.scaled_width) * size_t(s_.ctx.scaled_height) * 3;
        picture_ = std::make_unique<GuardedBlock>(bytes_);
        std::memset(picture_->data(), kPictureFill, bytes_);
        s_.ctx.output_format = GIF_OUT_RGB888;
    }

    int32_t move(int entry) {
        const GuardedBlock &from = *s_.blocks[entry];
        moved_[entry] = std::make_unique<GuardedBlock>(from.size());
        std::memcpy(moved_[entry]->data(), s_.blocks[entry]->data(), from.size());
        s_.ctx.mem_blocks[entry].base = moved_[entry]->data();
        return GIFD_OK;
    }

    void free_block(int entry) {
        if (entry < static_cast<int>(s_.blocks.size())) s_.blocks[entry].reset();
    }

    Snapshot snapshot() const {
        Snapshot snap;
        const uint8_t *c = reinterpret_cast<const uint8_t *>(&s_.ctx);
        snap.context.assign(c, c + sizeof(s_.ctx));
        for (const auto &b : s_.blocks)
            snap.blocks.push_back(b ? Bytes(b->data(), b->data() + b->size()) : Bytes());
        snap.picture = picture();
        snap.input_pos = s_.feed.pos;
        snap.input_calls = s_.feed.calls;
        return snap;
    }

    Session s_;
    std::unique_ptr<GuardedBlock> picture_;
    size_t bytes_ = 0;
    std::unique_ptr<GuardedBlock> moved_[GIF_MEM_TABLE_ENTRIES];
    GIF_read_data_fn saved_callback_ = nullptr;
    uint8_t spare_[4] = {};
    int first_ = 1;
};

// What a clean decode of the stream draws.
Bytes clean_picture(const Bytes &gif) {
    Host h(gif);
    EXPECT_EQ(h.decode_all(), GIFD_END_OF_STREAM);
    return h.picture();
}

struct SequenceCase {
    const char *name;
    std::vector<Step> steps;
    bool finishes; // the right calls afterwards decode the rest to the clean picture
};

const std::vector<Step> kOpen = {ok(kQuery), host(kBindStream), ok(kInit)};
const std::vector<Step> kFrameQueried = {ok(kQuery), host(kBindStream), ok(kInit), ok(kQueryFrame)};
const std::vector<Step> kFrameReady = {ok(kQuery),      host(kBindStream), ok(kInit),
                                       ok(kQueryFrame), host(kBindFrame),  ok(kInitFrame)};
const std::vector<Step> kFrameDone = {ok(kQuery),      host(kBindStream), ok(kInit),
                                      ok(kQueryFrame), host(kBindFrame),  ok(kInitFrame),
                                      ok(kDecode)};

std::vector<Step> then(std::vector<Step> head, std::vector<Step> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<SequenceCase> sequence_cases() {
    const int32_t order = GIFD_ERR_CALL_ORDER, missing = GIFD_ERR_NULL_BLOCK;
    return {
        // Calls before their time.
        {"fresh context: every call but the query",
         {refused(kInit, order), refused(kQueryFrame, missing), refused(kInitFrame, missing),
          refused(kDecode, missing)},
         false},
        {"after the query: frame calls",
         {ok(kQuery), refused(kQueryFrame, missing), refused(kInitFrame, missing),
          refused(kDecode, missing), host(kBindStream), ok(kInit)},
         true},
        {"after init: init, frame init, decode",
         then(kOpen, {refused(kInit, order), refused(kInitFrame, order), refused(kDecode, order)}),
         true},
        {"after the frame query: everything but frame init",
         then(kFrameQueried, {refused(kQueryFrame, order), refused(kDecode, order),
                              refused(kInit, order), refused(kInitFrame, missing)}),
         true},
        {"after frame init: everything but decode",
         then(kFrameReady,
              {refused(kInitFrame, order), refused(kQueryFrame, order), refused(kInit, order)}),
         true},
        {"after decode: decode and frame init again",
         then(kFrameDone,
              {refused(kDecode, order), refused(kInitFrame, order), refused(kInit, order)}),
         true},
        // Null arguments.
        {"null context", then({refused(kNullContext, missing)}, kFrameDone), true},
        {"null callback at the query",
         {host(kNullCallback), refused(kQuery, missing), host(kSetCallback), ok(kQuery)},
         false},
        {"null callback at init",
         {ok(kQuery), host(kBindStream), host(kNullCallback), refused(kInit, missing),
          host(kSetCallback), ok(kInit)},
         true},
        {"null picture", then(kFrameReady, {refused(kNullPicture, missing), ok(kDecode)}), true},
        // Blocks that moved since they were bound.
        {"block 0 moved",
         then(kFrameReady, {host(kMoveBlock0), refused(kDecode, missing),
                            refused(kQueryFrame, missing), host(kPutBack), ok(kDecode)}),
         true},
        {"global table moved",
         then(kFrameReady,
              {host(kMoveTable), refused(kDecode, missing), host(kPutBack), ok(kDecode)}),
         true},
        {"global table moved before a frame init",
         then(kFrameQueried, {host(kBindFrame), host(kMoveTable), refused(kInitFrame, missing),
                              host(kPutBack), ok(kInitFrame)}),
         true},
        {"index buffer moved",
         then(kFrameReady,
              {host(kMoveIndex), refused(kDecode, missing), host(kPutBack), ok(kDecode)}),
         true},
        {"local table moved",
         then(kFrameDone, {ok(kQueryFrame), host(kBindFrame), ok(kInitFrame), host(kMoveLocal),
                           refused(kDecode, missing), host(kPutBack), ok(kDecode)}),
         true},
        // The input was not restarted before init: the head is read from the middle.
        {"input not restarted",
         {ok(kQuery), host(kBindNoRestart), ends(kInit, GIFD_ERR_SIGNATURE),
          refused(kQueryFrame, GIFD_ERR_SIGNATURE), refused(kInitFrame, GIFD_ERR_SIGNATURE),
          refused(kDecode, GIFD_ERR_SIGNATURE), refused(kInit, order), ok(kQuery),
          host(kBindStream), ok(kInit)},
         true},
        // A reused context: a new query starts afresh whatever the old stream left, without
        // touching its blocks (freed here).
        {"query again mid-stream", then(kFrameReady, {ok(kQuery), host(kBindStream), ok(kInit)}),
         true},
        {"query after every block was freed",
         then(kFrameDone, {host(kFreeAll), ok(kQuery), host(kBindStream), ok(kInit)}), true},
    };
}

TEST(Misuse, CallSequences) {
    const Bytes gif = stream_bytes();
    const Bytes clean = clean_picture(gif);
    ASSERT_FALSE(clean.empty());
    for (const SequenceCase &c : sequence_cases()) {
        SCOPED_TRACE(c.name);
        Host h(gif);
        for (size_t i = 0; i < c.steps.size(); ++i) h.run(c.steps[i], i);
        if (c.finishes) {
            EXPECT_EQ(h.finish(), GIFD_END_OF_STREAM);
            EXPECT_EQ(h.picture(), clean);
        }
        EXPECT_TRUE(h.guards_intact());
    }
}

// After the trailer and after every kind of failure the stream is over: each frame call
// returns the status that ended it, touching nothing (not even the freed frame blocks), init
// is out of order, and a new query on the same context decodes the stream afresh.
TEST(Misuse, CallsAfterTheStreamIsOver) {
    struct OverCase {
        const char *name;
        Bytes gif;
        int32_t status;
        long fail_at = -1;
    };
    const Bytes good = stream_bytes();
    std::vector<OverCase> cases = {{"trailer", good, GIFD_END_OF_STREAM}};
    auto variant = [&](const char *name, int32_t status, void (*spoil)(GifStream &)) {
        GifStream v = three_frames();
        spoil(v);
        cases.push_back({name, gifhost::encode_gif(v), status});
    };
    variant("stray byte between frames", GIFD_ERR_BLOCK_TYPE,
            [](GifStream &v) { v.frames[1].raw_before = {0x2A}; });
    variant("graphic control of size 3", GIFD_ERR_GCE_SIZE,
            [](GifStream &v) { v.frames[1].raw_before = {0x21, 0xF9, 0x03, 0, 0, 0, 0}; });
    variant("code size 1", GIFD_ERR_CODE_SIZE, [](GifStream &v) {
        v.frames[1].raw_image_data = {0x01, 0x01, 0x00, 0x00};
    });
    variant("no image data", GIFD_ERR_NO_IMAGE_DATA, [](GifStream &v) {
        v.frames[1].raw_image_data = {0x02, 0x00};
    });
    variant("invalid code", GIFD_ERR_LZW_CODE, [](GifStream &v) {
        v.frames[1].raw_image_data = {0x02, 0x02, 0x04 | (7 << 3), 0x00, 0x00};
    });
    Bytes cut = good;
    cut.resize(good.size() - 20); // inside the last frame's image data
    cases.push_back({"input ends in image data", cut, GIFD_ERR_TRUNCATED});
    cases.push_back({"callback fails", good, testhost::kFeedFailure, long(good.size()) - 20});
    const Bytes clean = clean_picture(good);
    for (const OverCase &c : cases) {
        SCOPED_TRACE(c.name);
        Host h(c.gif);
        h.session().feed.fail_at = c.fail_at;
        ASSERT_EQ(h.decode_all(), c.status);
        h.run(host(kFreeFrame), 0);
        for (Op op : {kQueryFrame, kInitFrame, kDecode, kQueryFrame})
            h.run(refused(op, c.status), 1);
        h.run(refused(kInit, GIFD_ERR_CALL_ORDER), 2);
        // The same context, the intact stream: a fresh start.
        h.session().feed.bytes = good;
        h.session().feed.fail_at = -1;
        EXPECT_EQ(h.decode_all(), GIFD_END_OF_STREAM);
        EXPECT_EQ(h.picture(), clean);
        EXPECT_TRUE(h.guards_intact());
    }
}

// Published fields the host overwrites between the calls (or inside its callback) bound
// nothing: no byte outside a block or the picture changes. Those the decode takes as inputs
// (the restore of a frame whose disposal method the context holds as 2: its rectangle,
// transparency, the table flag, background index and row length) change what is drawn; every
// other overwrite leaves the picture that of a clean decode, as the library reads its own
// copies.
TEST(Misuse, OverwrittenPublishedFieldsBoundNothing) {
    struct Overwrite {
        const char *name;
        void (*apply)(GIF_decoder_context &);
        bool input = false; // a value GIF_decode's restore honours
    };
    const Overwrite overwrites[] = {
        {"scaled_width 2000", [](GIF_decoder_context &c) { c.scaled_width = 2000; }},
        {"scaled size 32767",
         [](GIF_decoder_context &c) { c.scaled_width = c.scaled_height = 32767; }},
        {"screen size", [](GIF_decoder_context &c) { c.screen_width = c.screen_height = 30000; }},
        {"gct_size 7, background_index 200",
         [](GIF_decoder_context &c) {
             c.gct_size = 7;
             c.background_index = 200;
         },
         true},
        {"no global table", [](GIF_decoder_context &c) { c.gct_flag = 0; }, true},
        {"frame rectangle",
         [](GIF_decoder_context &c) {
             c.frame_left = c.frame_top = 3000;
             c.frame_width = c.frame_height = 32767;
         },
         true},
        {"negative frame rectangle",
         [](GIF_decoder_context &c) {
             c.frame_left = -5;
             c.frame_width = c.frame_height = -1;
         },
         true},
        {"interlace on", [](GIF_decoder_context &c) { c.interlace = 1; }},
        {"interlace off", [](GIF_decoder_context &c) { c.interlace = 0; }},
        {"interlace position",
         [](GIF_decoder_context &c) {
             c.interlace_pass = 3;
             c.interlace_pos = 100000;
         }},
        {"local table flag and size",
         [](GIF_decoder_context &c) {
             c.lct_flag = 1;
             c.lct_size = 7;
         }},
        {"transparency",
         [](GIF_decoder_context &c) {
             c.transparent_flag = 1;
             c.transparent_index = 3;
         },
         true},
        {"disposal method 2", [](GIF_decoder_context &c) { c.disposal_method = 2; }, true},
        {"mem_count", [](GIF_decoder_context &c) { c.mem_count = 9; }},
        {"sizes of the entries",
         [](GIF_decoder_context &c) {
             for (GIF_mem_block &e : c.mem_blocks) e.size = 1 << 30;
         }},
    };
    const Bytes gif = stream_bytes();
    const Bytes clean = clean_picture(gif);
    for (const Overwrite &o : overwrites) {
        SCOPED_TRACE(o.name);
        Host h(gif);
        GIF_decoder_context &ctx = h.ctx();
        ASSERT_EQ(h.perform(kQuery), GIFD_OK);
        h.perform(kBindStream);
        ASSERT_EQ(h.perform(kInit), GIFD_OK);
        for (int frame = 0; frame < 3; ++frame) {
            o.apply(ctx);
            ASSERT_EQ(GIF_query_dec_mem_frame(&ctx), GIFD_OK);
            h.perform(kBindFrame);
            o.apply(ctx);
            ASSERT_EQ(GIF_decoder_init_frame(&ctx), GIFD_OK);
            o.apply(ctx);
            ASSERT_EQ(GIF_decode(&ctx, h.picture_data()), GIFD_FRAME_DONE) << "frame " << frame;
            EXPECT_TRUE(h.guards_intact());
        }
        o.apply(ctx);
        EXPECT_EQ(GIF_query_dec_mem_frame(&ctx), GIFD_END_OF_STREAM);
        if (!o.input) {
            EXPECT_EQ(h.picture(), clean);
        }
        // The host's own restore, called with the overwritten fields: inside the picture the
        // library knows, colours from inside the table it read.
        GIF_dispose_background(&ctx, h.picture_data());
        EXPECT_TRUE(h.guards_intact());
    }
}

// A callback that calls the library again from inside a call gets refusals, and the call it
// interrupted goes on undisturbed.
struct Reentrant {
    explicit Reentrant(Bytes gif) : session(std::move(gif), 5) {}
    Session session; // first: the context is the session's first member, the session ours
    GIF_read_data_fn feed = nullptr;
    uint8_t *picture = nullptr;
    std::vector<int32_t> inner;
    int placements = 0; // GIF_send_data calls that placed something (none may)
};

int32_t reenter(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    Reentrant *r = reinterpret_cast<Reentrant *>(ctx);
    uint8_t byte = 0;
    r->inner.push_back(GIF_decoder_init(ctx));
    r->inner.push_back(GIF_query_dec_mem_frame(ctx));
    r->inner.push_back(GIF_decoder_init_frame(ctx));
    r->inner.push_back(GIF_decode(ctx, r->picture ? r->picture : &byte));
    if (r->picture) GIF_dispose_background(ctx, r->picture);
    // Inside GIF_decode the frame's index buffer is bound: placing there is refused all the same.
    const uint8_t pixels[2] = {7, 7};
    const uint8_t row_skip[4] = {7, 7, 3, 1};
    const uint8_t first_row[4] = {0, 4, 2, 1};
    const int32_t pass = ctx->interlace_pass;
    const int32_t pos = ctx->interlace_pos;
    uint8_t out = 0;
    if (GIF_send_data(ctx, &out, 2, pixels, row_skip, first_row) != &out ||
        ctx->interlace_pass != pass || ctx->interlace_pos != pos)
        ++r->placements;
    return r->feed(data, size, ctx);
}

TEST(Misuse, CallsFromInsideTheCallback) {
    const Bytes gif = stream_bytes();
    const Bytes clean = clean_picture(gif);
    Reentrant r(gif);
    r.feed = r.session.ctx.read_data;
    GIF_decoder_context &ctx = r.session.ctx;
    ASSERT_EQ(GIF_query_dec_mem(&ctx), GIFD_OK); // the query with the plain feed
    r.session.allocate(0);
    r.session.feed.restart();
    ctx.read_data = reenter;
    ASSERT_EQ(GIF_decoder_init(&ctx), GIFD_OK);
    GuardedBlock picture(size_t(ctx.scaled_width) * size_t(ctx.scaled_height) * 3);
    std::memset(picture.data(), kPictureFill, picture.size());
    r.picture = picture.data();
    ctx.output_format = GIF_OUT_RGB888;
    int32_t status;
    while ((status = r.session.next_frame()) == GIFD_OK) {
        ASSERT_EQ(GIF_decode(&ctx, picture.data()), GIFD_FRAME_DONE);
    }
    EXPECT_EQ(status, GIFD_END_OF_STREAM);
    ASSERT_FALSE(r.inner.empty());
    for (int32_t inner : r.inner) EXPECT_EQ(inner, GIFD_ERR_CALL_ORDER);
    EXPECT_EQ(r.placements, 0);
    EXPECT_EQ(Bytes(picture.data(), picture.data() + picture.size()), clean);
    EXPECT_TRUE(picture.guards_intact() && r.session.guards_intact());
}

// GIF_decoder_init on a table no successful query wrote: a zeroed context, or one whose only
// query failed (the table left as it was), with a block 0 too small for the record, or a count
// no stream query writes. Each is refused with GIFD_ERR_CALL_ORDER before any callback, and
// nothing is written: not the context, not the block.
TEST(Misuse, InitWithoutASuccessfulQueryWritesNothing) {
    struct Case {
        const char *name;
        bool failed_query; // a query of a stream with a bad signature first
        int32_t mem_count;
        int32_t block0_size;
    };
    const Case cases[] = {
        {"zeroed context", false, 0, 0},
        {"zeroed context, count and size of one byte", false, 1, 1},
        {"failed query", true, 0, 0},
        {"failed query, count 2", true, 2, 0},
        {"full-size entry, frame count", false, 7, int32_t(1) << 20},
    };
    Bytes not_gif = stream_bytes();
    not_gif[0] = 'X';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.failed_query ? not_gif : stream_bytes());
        if (c.failed_query) {
            ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_ERR_SIGNATURE);
        }
        s.feed.restart();
        GuardedBlock block0(1);
        block0.data()[0] = 0xA5;
        GuardedBlock block1(768);
        s.ctx.mem_count = c.mem_count;
        s.ctx.mem_blocks[0] = {c.block0_size, 0, 2, block0.data()};
        s.ctx.mem_blocks[1] = {768, 0, 2, block1.data()};
        GIF_decoder_context before;
        std::memcpy(&before, &s.ctx, sizeof(before));
        const int calls = s.feed.calls;
        EXPECT_EQ(GIF_decoder_init(&s.ctx), GIFD_ERR_CALL_ORDER);
        EXPECT_EQ(s.feed.calls, calls);
        EXPECT_EQ(std::memcmp(&before, &s.ctx, sizeof(before)), 0);
        EXPECT_EQ(block0.data()[0], 0xA5);
        EXPECT_TRUE(block0.guards_intact() && block1.guards_intact());
        // The query the host forgot, and the blocks it asks for: the stream decodes.
        if (c.failed_query) continue;
        ASSERT_EQ(s.open(), GIFD_OK);
    }
}

// A screen narrower than the factor gives a picture of no pixels, which a host may well hold as
// a null pointer (a 0-byte allocation): nothing is written to it, so it is not refused.
TEST(Misuse, NullPictureOfNoPixelsIsAccepted) {
    GifStream one_row;
    one_row.width = 3;
    one_row.height = 1;
    one_row.global_table = {{1, 2, 3}, {4, 5, 6}};
    one_row.frames = {gifhost::frame_at(0, 0, 3, 1, Bytes{0, 1, 0})};
    Session session(gifhost::encode_gif(one_row));
    ASSERT_EQ(session.open(1, 2, 2), GIFD_OK);
    ASSERT_EQ(session.ctx.scaled_height, 0);
    session.ctx.output_format = GIF_OUT_RGB888;
    ASSERT_EQ(session.next_frame(), GIFD_OK);
    EXPECT_EQ(GIF_decode(&session.ctx, nullptr), GIFD_FRAME_DONE);
    EXPECT_EQ(session.next_frame(), GIFD_END_OF_STREAM);
    EXPECT_TRUE(session.guards_intact());
}

} // namespace
