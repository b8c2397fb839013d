// The header's promises for every exported call that reaches block 0: each checks the record is
// bound where its entry says before it reads it; a call from inside the callback is refused,
// whichever call made the callback (a reader between the library's calls among them); a call
// whose record the callback took away stops and touches nothing; refusals (a missing callback
// among them) are decided before anything is read or written; the callback's status wins over
// what the bytes before it held; readers refuse a missing destination; the memory table's
// count and sizes are the host's to read; and the largest requests a valid file can make.
// The host-written values GIF_send_data and GIF_dispose_background honour, bounded.
// 64-bit directory offsets: a 32-bit build (ARM11) otherwise fails to list folders on file
// systems with large inode numbers.
#define _FILE_OFFSET_BITS 64

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif_encoder.h"
#include "interlaced_fill_order.h"
#include "test_session.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;
using testhost::GuardedBlock;
using testhost::Session;

constexpr uint8_t kFill = 0x5A;

// The format's placement tables, as a host passes them (row step less one, first row; by pass).
const uint8_t kRowSkip[8] = {7, 7, 3, 1, 0, 0, 0, 0};
const uint8_t kFirstRow[8] = {0, 4, 2, 1, 0, 0, 0, 0};

// Two frames over a 16-entry table: the first asks to be restored to the background.
GifStream two_frames() {
    GifStream s;
    s.width = 10;
    s.height = 8;
    s.background = 2;
    for (int i = 0; i < 16; ++i)
        s.global_table.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(9 * i)});
    GifFrame a = gifhost::frame_at(1, 1, 6, 5, gifhost::diagonal_indices(6, 5, 16));
    a.has_gce = true;
    a.disposal = 2;
    GifFrame b = gifhost::frame_at(3, 2, 7, 6, gifhost::noise_indices(7, 6, 16, 7u));
    b.interlaced = true;
    s.frames = {a, b};
    return s;
}

// The same stream with a zero byte between the global table and the first block: the block
// scanner skips it, so a host may take it through a reader between the library's calls.
Bytes padded_after_head(const GifStream &s) {
    Bytes gif = gifhost::encode_gif(s);
    const size_t head = 13 + 3 * s.global_table.size();
    gif.insert(gif.begin() + static_cast<long>(head), uint8_t{0});
    return gif;
}

// A host that keeps its picture beside the session and decodes frame by frame.
struct Host {
    explicit Host(Bytes gif, size_t chunk = SIZE_MAX) : session(std::move(gif), chunk) {}
    Session session; // first: the context is the session's first member, the host's too
    GIF_read_data_fn feed = nullptr;
    std::function<void(GIF_decoder_context *)> inside; // run at the callback's next call
    std::unique_ptr<GuardedBlock> picture;

    GIF_decoder_context &ctx() { return session.ctx; }
    uint8_t *picture_data() { return picture->data(); }
    Bytes picture_bytes() const {
        return Bytes(picture->data(), picture->data() + picture->size());
    }

    void open() {
        ASSERT_EQ(session.open(), GIFD_OK);
        picture = std::make_unique<GuardedBlock>(size_t(ctx().scaled_width) *
                                                 size_t(ctx().scaled_height) * 3);
        std::memset(picture->data(), kFill, picture->size());
        ctx().output_format = GIF_OUT_RGB888;
        feed = ctx().read_data;
        ctx().read_data = &Host::callback;
    }
    int32_t decode_next() {
        const int32_t status = session.next_frame();
        return status == GIFD_OK ? GIF_decode(&ctx(), picture_data()) : status;
    }
    int32_t decode_rest() {
        int32_t status;
        while ((status = decode_next()) == GIFD_FRAME_DONE) {
        }
        return status;
    }
    bool guards_intact() const { return session.guards_intact() && picture->guards_intact(); }

    static int32_t callback(const uint8_t **data, int32_t *size, GIF_decoder_context *c) {
        Host *h = reinterpret_cast<Host *>(c);
        if (h->inside) {
            auto action = std::move(h->inside);
            h->inside = nullptr;
            action(c);
        }
        return h->feed(data, size, c);
    }
};

Bytes clean_picture(const Bytes &gif) {
    Host h(gif);
    h.open();
    EXPECT_EQ(h.decode_rest(), GIFD_END_OF_STREAM);
    return h.picture_bytes();
}

// Every status-returning exported call that reaches block 0, with valid destinations.
struct Entry {
    const char *name;
    std::function<int32_t(GIF_decoder_context *)> call;
};

std::vector<Entry> block0_calls(uint8_t *picture) {
    static uint8_t byte;
    static uint16_t word;
    static gif_file_header file;
    static gif_screen_header screen;
    static gif_block_header block;
    static uint8_t table[768];
    return {
        {"GIF_req_data", [](GIF_decoder_context *c) { return GIF_req_data(c); }},
        {"GIF_read_byte_header",
         [](GIF_decoder_context *c) { return GIF_read_byte_header(c, &byte); }},
        {"ReadINT8little", [](GIF_decoder_context *c) { return ReadINT8little(c, &byte); }},
        {"ReadINT16little", [](GIF_decoder_context *c) { return ReadINT16little(c, &word); }},
        {"read_gif_file_header",
         [](GIF_decoder_context *c) { return read_gif_file_header(c, &file); }},
        {"read_gif_screen_header",
         [](GIF_decoder_context *c) { return read_gif_screen_header(c, &screen); }},
        {"read_rgb", [](GIF_decoder_context *c) { return read_rgb(c, table, 3); }},
        {"read_color_table",
         [](GIF_decoder_context *c) { return read_color_table(c, table, 256, 3); }},
        {"read_gif_block_header",
         [](GIF_decoder_context *c) { return read_gif_block_header(c, &block); }},
        {"GIF_query_dec_mem_frame",
         [](GIF_decoder_context *c) { return GIF_query_dec_mem_frame(c); }},
        {"GIF_decoder_init_frame",
         [](GIF_decoder_context *c) { return GIF_decoder_init_frame(c); }},
        {"GIF_decode", [picture](GIF_decoder_context *c) { return GIF_decode(c, picture); }},
    };
}

// The index buffer of the frame last decoded.
uint8_t *index_buffer(Host &h) {
    return static_cast<uint8_t *>(h.ctx().mem_blocks[h.session.first_frame_entry()].base);
}

// ---- block 0 checked by every call that reaches it -----------------------------------------

// Block 0 moved (copied, entry updated, the original kept) or freed with its entry nulled, as
// the header asks: every call that reaches block 0 refuses or does nothing, reads no byte and
// writes nothing; put back, everything goes on as before.
TEST(CallContract, EveryCallChecksBlock0) {
    const Bytes gif = padded_after_head(two_frames());
    for (bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed, entry null" : "moved, original kept");
        Host h(gif);
        h.open();
        ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE);
        GIF_decoder_context &ctx = h.ctx();
        void *const block0 = ctx.mem_blocks[0].base;
        std::unique_ptr<GuardedBlock> &owner = h.session.blocks[0];
        std::unique_ptr<GuardedBlock> kept;
        GuardedBlock copy(owner->size());
        std::memcpy(copy.data(), owner->data(), owner->size());
        if (freed) {
            ctx.mem_blocks[0].base = nullptr;
            kept = std::move(owner); // out of the session's hands; freed below
        } else {
            ctx.mem_blocks[0].base = copy.data();
        }
        if (freed) {
            // Freed for real, so that any read through the old record is a use after free.
            const Bytes saved(kept->data(), kept->data() + kept->size());
            kept.reset();
            std::memcpy(copy.data(), saved.data(), saved.size());
        }
        const int calls = h.session.feed.calls;
        const Bytes picture = h.picture_bytes();
        for (const Entry &e : block0_calls(h.picture_data())) {
            EXPECT_EQ(e.call(&ctx), GIFD_ERR_NULL_BLOCK) << e.name;
        }
        GIF_dispose_background(&ctx, h.picture_data());
        const uint8_t pixels[4] = {1, 2, 3, 4};
        uint8_t out = 0;
        EXPECT_EQ(GIF_send_data(&ctx, &out, 4, pixels, kRowSkip, kFirstRow), &out);
        EXPECT_EQ(h.session.feed.calls, calls);
        EXPECT_EQ(h.picture_bytes(), picture);
        EXPECT_TRUE(h.guards_intact());
        if (freed) continue; // nothing to put back
        ctx.mem_blocks[0].base = block0;
        EXPECT_EQ(h.decode_rest(), GIFD_END_OF_STREAM);
        EXPECT_EQ(h.picture_bytes(), clean_picture(gif));
    }
}

// ---- one busy mark over every callback ------------------------------------------------------

// A host takes the padding byte through a reader between the library's calls; the callback the
// reader makes calls the library again: every setup, frame and reader call is refused with
// GIFD_ERR_CALL_ORDER and changes nothing, and the stream decodes as if they had not happened.
TEST(CallContract, CallsFromAReadersCallbackAreRefused) {
    const GifStream s = two_frames();
    const Bytes gif = padded_after_head(s);
    Host h(gif, 13 + 3 * s.global_table.size()); // init takes the head and table, no more
    h.open();
    std::vector<std::pair<std::string, int32_t>> inner;
    h.inside = [&inner, &h](GIF_decoder_context *c) {
        for (const Entry &e : block0_calls(h.picture_data())) inner.push_back({e.name, e.call(c)});
        inner.push_back({"GIF_decoder_init", GIF_decoder_init(c)});
    };
    uint8_t padding = 0xFF;
    ASSERT_EQ(GIF_read_byte_header(&h.ctx(), &padding), GIFD_OK);
    EXPECT_EQ(padding, 0);
    ASSERT_FALSE(inner.empty());
    for (const auto &call : inner) EXPECT_EQ(call.second, GIFD_ERR_CALL_ORDER) << call.first;
    EXPECT_EQ(h.decode_rest(), GIFD_END_OF_STREAM);
    EXPECT_EQ(h.picture_bytes(), clean_picture(gif));
    EXPECT_TRUE(h.guards_intact());
}

// Inside GIF_decode's callback the host queries anew, or frees block 0 (entry nulled), or moves
// it: when the callback returns, the decode finds its record gone and stops with
// GIFD_ERR_NULL_BLOCK, drawing nothing (under AddressSanitizer: reading nothing freed).
TEST(CallContract, ADecodeWhoseRecordTheCallbackTookAwayStops) {
    struct Case {
        const char *name;
        void (*act)(Host &, GIF_decoder_context *);
    };
    const Case cases[] = {
        {"GIF_query_dec_mem", [](Host &, GIF_decoder_context *c) { GIF_query_dec_mem(c); }},
        {"block 0 freed",
         [](Host &h, GIF_decoder_context *c) {
             c->mem_blocks[0].base = nullptr;
             h.session.blocks[0].reset();
         }},
        {"block 0 moved",
         [](Host &h, GIF_decoder_context *c) {
             auto copy = std::make_unique<GuardedBlock>(h.session.blocks[0]->size());
             std::memcpy(copy->data(), h.session.blocks[0]->data(), copy->size());
             c->mem_blocks[0].base = copy->data();
             h.session.blocks[0] = std::move(copy);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host h(gifhost::encode_gif(two_frames()), 3);
        h.open();
        ASSERT_EQ(h.session.next_frame(), GIFD_OK);
        const Bytes picture = h.picture_bytes();
        h.inside = [&c, &h](GIF_decoder_context *ctx) { c.act(h, ctx); };
        EXPECT_EQ(GIF_decode(&h.ctx(), h.picture_data()), GIFD_ERR_NULL_BLOCK);
        EXPECT_EQ(h.picture_bytes(), picture);
        EXPECT_TRUE(h.picture->guards_intact());
        EXPECT_EQ(GIF_query_dec_mem_frame(&h.ctx()), GIFD_ERR_NULL_BLOCK);
    }
}

// ---- refusals decided before anything is read or written ----------------------------------

// Without a callback every frame call is refused before it reads or writes: the context, the
// picture (the first frame asked for a restore) and the input stay as they were, and the call
// made again with the callback back goes on as if nothing had happened.
TEST(CallContract, AMissingCallbackIsARefusal) {
    const Bytes gif = gifhost::encode_gif(two_frames());
    const Bytes clean = clean_picture(gif);
    Host h(gif);
    h.open();
    ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE); // the frame to restore
    auto refused = [&h](const char *name, const std::function<int32_t()> &call, int32_t success) {
        SCOPED_TRACE(name);
        GIF_decoder_context &ctx = h.ctx();
        const GIF_read_data_fn callback = ctx.read_data;
        ctx.read_data = nullptr;
        GIF_decoder_context before;
        std::memcpy(&before, &ctx, sizeof ctx);
        const Bytes picture = h.picture_bytes();
        const int calls = h.session.feed.calls;
        EXPECT_EQ(call(), GIFD_ERR_NULL_BLOCK);
        EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
        EXPECT_EQ(h.picture_bytes(), picture);
        EXPECT_EQ(h.session.feed.calls, calls);
        ctx.read_data = callback;
        EXPECT_EQ(call(), success);
    };
    refused(
        "GIF_query_dec_mem_frame", [&h] { return GIF_query_dec_mem_frame(&h.ctx()); }, GIFD_OK);
    h.session.allocate(h.session.first_frame_entry());
    refused(
        "GIF_decoder_init_frame", [&h] { return GIF_decoder_init_frame(&h.ctx()); }, GIFD_OK);
    refused(
        "GIF_decode", [&h] { return GIF_decode(&h.ctx(), h.picture_data()); }, GIFD_FRAME_DONE);
    EXPECT_EQ(h.decode_rest(), GIFD_END_OF_STREAM);
    EXPECT_EQ(h.picture_bytes(), clean);
}

// ---- the callback's status wins ----------------------------------------------------------

// A frame whose code stream holds an invalid code early, in a long sub-block, delivered one
// byte at a time with the callback failing at every offset after the image data begins: the
// call returns the callback's status every time, and the pixels decoded before the bad code
// are still drawn, as when the input simply ends there.
TEST(CallContract, TheCallbacksStatusWinsOverABadCode) {
    GifStream s;
    s.width = 4;
    s.height = 2;
    s.global_table = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    GifFrame f = gifhost::frame_at(0, 0, 4, 2, {});
    // Code size 2: clear (4), pixel 1, then 7, above the next free code (6).
    Bytes data = {2, 200, 4 | (1 << 3) | ((7 & 3) << 6), 7 >> 2};
    data.resize(2 + 200, 0xFF);
    data.push_back(0);
    f.raw_image_data = data;
    s.frames = {f};
    const Bytes gif = gifhost::encode_gif(s);
    const long image = static_cast<long>(gif.size()) - static_cast<long>(data.size()) - 1;
    const long sub_block_end = image + 2 + 200; // the terminator's offset
    int failures = 0;
    for (long k = image + 1; k < sub_block_end; ++k) {
        SCOPED_TRACE(k);
        auto run = [&gif, k](bool fail, int32_t *status) {
            Host h(gif, 1);
            h.open();
            EXPECT_EQ(h.session.next_frame(), GIFD_OK);
            (fail ? h.session.feed.fail_at : h.session.feed.end_at) = k;
            *status = GIF_decode(&h.ctx(), h.picture_data());
            return h.picture_bytes();
        };
        int32_t failed = 0, cut = 0;
        const Bytes failed_picture = run(true, &failed);
        const Bytes cut_picture = run(false, &cut);
        EXPECT_EQ(failed, testhost::kFeedFailure);
        if (cut == GIFD_ERR_LZW_CODE) {
            ++failures;
            EXPECT_EQ(failed_picture, cut_picture);
        }
    }
    EXPECT_GT(failures, 100); // most offsets lie after the bad code
}

// Damaged files, fed one byte per callback call, with the callback failing at each of its
// calls before the point where the damage stops the decode: whatever the bytes before held,
// the call that made the failing callback returns the callback's status, and no byte outside
// a block or the picture changes. Files: the corpus's damaged folder (the smaller files, a
// spread of calls each) and a frame with an invalid code early in a long sub-block.
TEST(CallContract, TheCallbackFailingOnDamagedFilesAlwaysWins) {
    std::vector<Bytes> files;
    {
        GifStream s;
        s.width = 4;
        s.height = 2;
        s.global_table = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
        GifFrame f = gifhost::frame_at(0, 0, 4, 2, {});
        Bytes data = {2, 60, 4 | (1 << 3) | ((7 & 3) << 6), 7 >> 2};
        data.resize(2 + 60, 0x5A);
        data.push_back(0);
        f.raw_image_data = data;
        s.frames = {f, f};
        files.push_back(gifhost::encode_gif(s));
    }
    // The manifest's damaged files, in its order (listed, not read from the folder: a 32-bit
    // build's readdir fails on some file systems).
    bool from_corpus = false;
    for (const std::string &path : testhost::corpus_files()) {
        if (path.find("/malformed/") == std::string::npos) continue;
        Bytes gif = testhost::read_file(path);
        if (!gif.empty() && gif.size() <= 1024 && files.size() < 24) {
            files.push_back(gif);
            from_corpus = true;
        }
    }
#if defined(__arm__)
    const size_t kCallsPerFile = 24; // under qemu
#else
    const size_t kCallsPerFile = 96;
#endif
    // The whole decode of one file, the callback failing once `fail_at` bytes are delivered:
    // the last status and how many bytes were delivered.
    auto run = [](const Bytes &gif, long fail_at, size_t *delivered, bool *intact) {
        Session s(gif, 1);
        s.feed.fail_at = fail_at;
        int32_t status = GIF_query_dec_mem(&s.ctx);
        std::unique_ptr<GuardedBlock> picture;
        if (status == GIFD_OK) {
            s.allocate(0);
            s.feed.restart();
            status = GIF_decoder_init(&s.ctx);
        }
        if (status == GIFD_OK) {
            const size_t pixels = size_t(s.ctx.scaled_width) * size_t(s.ctx.scaled_height);
            if (pixels > (size_t(1) << 20)) return int32_t{-1}; // a host's own limit
            picture = std::make_unique<GuardedBlock>(pixels * 3);
            s.ctx.output_format = GIF_OUT_RGB888;
            while ((status = GIF_query_dec_mem_frame(&s.ctx)) == GIFD_OK) {
                const size_t index = size_t(s.ctx.mem_blocks[s.first_frame_entry()].size);
                if (index > (size_t(1) << 20)) return int32_t{-1};
                s.allocate(s.first_frame_entry());
                status = GIF_decoder_init_frame(&s.ctx);
                if (status == GIFD_OK) status = GIF_decode(&s.ctx, picture->data());
                if (status != GIFD_FRAME_DONE) break;
            }
        }
        *delivered = s.feed.pos;
        *intact = s.guards_intact() && (!picture || picture->guards_intact());
        return status;
    };
    int checked = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        size_t reached = 0;
        bool intact = true;
        if (run(files[i], -1, &reached, &intact) < 0) continue;
        EXPECT_TRUE(intact);
        const size_t step = std::max<size_t>(1, reached / kCallsPerFile);
        for (size_t k = 0; k < reached; k += step) {
            size_t delivered = 0;
            EXPECT_EQ(run(files[i], long(k), &delivered, &intact), testhost::kFeedFailure)
                << "callback failing at byte " << k;
            EXPECT_TRUE(intact);
            ++checked;
        }
    }
    // The made-up file alone gives a spread of failure points; the corpus's files many more.
    EXPECT_GE(checked, int(kCallsPerFile) / 2);
    if (from_corpus) {
        EXPECT_GT(checked, 100);
    }
}

// ---- readers and destinations ------------------------------------------------------------

TEST(CallContract, ReadersRefuseANullDestination) {
    Host h(padded_after_head(two_frames()));
    h.open();
    GIF_decoder_context *c = &h.ctx();
    const Entry readers[] = {
        {"GIF_read_byte_header",
         [](GIF_decoder_context *x) { return GIF_read_byte_header(x, nullptr); }},
        {"ReadINT8little", [](GIF_decoder_context *x) { return ReadINT8little(x, nullptr); }},
        {"ReadINT16little", [](GIF_decoder_context *x) { return ReadINT16little(x, nullptr); }},
        {"read_gif_file_header",
         [](GIF_decoder_context *x) { return read_gif_file_header(x, nullptr); }},
        {"read_gif_screen_header",
         [](GIF_decoder_context *x) { return read_gif_screen_header(x, nullptr); }},
        {"read_rgb", [](GIF_decoder_context *x) { return read_rgb(x, nullptr, 3); }},
        {"read_color_table",
         [](GIF_decoder_context *x) { return read_color_table(x, nullptr, 4, 3); }},
        {"read_gif_block_header",
         [](GIF_decoder_context *x) { return read_gif_block_header(x, nullptr); }},
    };
    const size_t taken = h.session.taken();
    for (const Entry &e : readers) EXPECT_EQ(e.call(c), GIFD_ERR_NULL_BLOCK) << e.name;
    EXPECT_EQ(h.session.taken(), taken);
    uint8_t padding = 0xFF;
    EXPECT_EQ(GIF_read_byte_header(c, &padding), GIFD_OK);
    EXPECT_EQ(padding, 0);
}

// ---- the memory table is the host's to read ------------------------------------------------

// The count and the sizes the query calls wrote, overwritten before each setup call that
// follows them, change nothing but refusals: the library takes what it requested from its own
// records.
TEST(CallContract, TheMemoryTableIsTheHostsToRead) {
    const Bytes gif = gifhost::encode_gif(two_frames());
    const Bytes clean = clean_picture(gif);
    Session s(gif);
    ASSERT_EQ(GIF_query_dec_mem(&s.ctx), GIFD_OK);
    s.allocate(0);
    s.feed.restart();
    // The count and entry 0's size are read only to refuse a table no query prepared: entry 0
    // smaller than the record, and init refuses before it reads anything; larger, nothing
    // changes. Entry 1's size is read only to refuse a global table larger than the block
    // granted (a restart on another stream): smaller, and init refuses once it has read the
    // head, and may be repeated; larger, nothing changes.
    const int32_t record = s.ctx.mem_blocks[0].size;
    s.ctx.mem_blocks[0].size = 3;
    const int calls = s.feed.calls;
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_ERR_CALL_ORDER);
    EXPECT_EQ(s.feed.calls, calls);
    s.ctx.mem_count = 1;
    s.ctx.mem_blocks[0].size = record + 1000;
    const int32_t granted = s.ctx.mem_blocks[1].size;
    s.ctx.mem_blocks[1].size = 3;
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_ERR_NULL_BLOCK);
    EXPECT_EQ(s.ctx.state, nullptr);
    s.feed.restart();
    s.ctx.mem_blocks[1].size = granted + 1000;
    ASSERT_EQ(GIF_decoder_init(&s.ctx), GIFD_OK);
    GuardedBlock picture(size_t(s.ctx.scaled_width) * size_t(s.ctx.scaled_height) * 3);
    std::memset(picture.data(), kFill, picture.size());
    s.ctx.output_format = GIF_OUT_RGB888;
    int frames = 0;
    while (GIF_query_dec_mem_frame(&s.ctx) == GIFD_OK) {
        s.allocate(s.first_frame_entry());
        s.ctx.mem_count = 1;
        for (GIF_mem_block &e : s.ctx.mem_blocks) e.size = 1;
        ASSERT_EQ(GIF_decoder_init_frame(&s.ctx), GIFD_OK);
        ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(Bytes(picture.data(), picture.data() + picture.size()), clean);
    EXPECT_TRUE(picture.guards_intact() && s.guards_intact());
}

// ---- the largest requests ---------------------------------------------------------------

// A 33-byte file (a 1 x 1 screen, one 32767 x 32767 frame) asks for the largest index buffer
// the header names, and a 32767 x 32767 screen has the largest picture: both computed in
// size_t, as the header tells the host to, fit it on a 32-bit machine too.
TEST(CallContract, TheLargestRequestsAreTheHeadersFigures) {
    EXPECT_EQ(GIF_MAX_INDEX_BUFFER_BYTES, size_t{32767} * 32767u);
    EXPECT_EQ(GIF_MAX_PICTURE_BYTES, size_t{32767} * 32767u * 4u);
    GifStream tiny;
    tiny.width = tiny.height = 1;
    GifFrame huge = gifhost::frame_at(0, 0, 32767, 32767, {});
    huge.raw_image_data = {2, 0};
    tiny.frames = {huge};
    Session s(gifhost::encode_gif(tiny));
    ASSERT_EQ(s.open(), GIFD_OK);
    ASSERT_EQ(GIF_query_dec_mem_frame(&s.ctx), GIFD_OK);
    EXPECT_EQ(size_t(s.ctx.mem_blocks[s.first_frame_entry()].size), GIF_MAX_INDEX_BUFFER_BYTES);

    GifStream screen;
    screen.width = screen.height = 32767;
    Session big(gifhost::encode_gif(screen));
    ASSERT_EQ(big.open(), GIFD_OK);
    const size_t pixels = size_t(big.ctx.scaled_width) * size_t(big.ctx.scaled_height);
    EXPECT_EQ(pixels * 4u, GIF_MAX_PICTURE_BYTES);
    EXPECT_GT(pixels * 3u, size_t{INT32_MAX}); // an int32 product would overflow
}

// ---- GIF_send_data: the context's geometry and cursor, bounded by the bound frame ----------

// After GIF_decode of an interlaced frame, GIF_send_data places rows by the context's
// frame_width and frame_height: each height 1 to 10 at widths 3 and 1 fills the rows in the
// format's interlaced order and returns the address of the next pixel.
TEST(CallContract, SendDataPlacesByTheContextsGeometry) {
    GifStream s;
    s.width = 3;
    s.height = 10;
    s.global_table = gifhost::palette_ramp(4);
    GifFrame f = gifhost::frame_at(0, 0, 3, 10, Bytes(30, 1));
    f.interlaced = true;
    s.frames = {f};
    for (int width : {3, 1}) {
        for (int height = 1; height <= 10; ++height) {
            SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height));
            Host h(gifhost::encode_gif(s));
            h.open();
            ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE);
            GIF_decoder_context &ctx = h.ctx();
            ctx.frame_width = static_cast<int16_t>(width);
            ctx.frame_height = static_cast<int16_t>(height);
            ctx.interlace_pass = 0;
            ctx.interlace_pos = 0;
            uint8_t *const base = index_buffer(h);
            std::memset(base, 0xEE, 30);
            uint8_t *next = base;
            for (int k = 0; k < height; ++k) {
                const Bytes row(size_t(width), uint8_t(k + 1)); // the k-th row placed
                next = GIF_send_data(&ctx, next, width, row.data(), kRowSkip, kFirstRow);
                const bool done = k + 1 == height;
                EXPECT_EQ(next, base + (done ? width * height : ctx.interlace_pos));
            }
            EXPECT_EQ(ctx.interlace_pass, 4);
            for (int k = 0; k < height; ++k) {
                const int row = testhost::kInterlacedFillOrder[size_t(height)][size_t(k)];
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(base[row * width + x], k + 1) << "row " << row;
            }
            for (int i = width * height; i < 30; ++i) EXPECT_EQ(base[i], 0xEE);
        }
    }
}

// Sizes and positions larger than the bound frame are clipped to it: nothing lands outside
// the index buffer. A host that frees the frame blocks nulls the entry, and after the next
// frame query the buffer is no longer the host's: then nothing is written at all.
TEST(CallContract, SendDataStaysInsideTheBoundFrame) {
    const Bytes gif = gifhost::encode_gif(two_frames());
    Host h(gif);
    h.open();
    ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE);
    GIF_decoder_context &ctx = h.ctx();
    Bytes pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    struct Geometry {
        int16_t width, height;
        int32_t pass, pos;
    };
    const Geometry cases[] = {{32767, 32767, 0, 0}, {7, 32767, 0, 0},     {32767, 5, 0, 0},
                              {6, 5, 3, 29},        {200, 200, 1, 40000}, {-3, 5, 0, 0}};
    for (const Geometry &g : cases) {
        ctx.frame_width = g.width;
        ctx.frame_height = g.height;
        ctx.interlace_pass = g.pass;
        ctx.interlace_pos = g.pos;
        uint8_t *const base = index_buffer(h);
        uint8_t *const next =
            GIF_send_data(&ctx, base, int32_t(pixels.size()), pixels.data(), kRowSkip, kFirstRow);
        EXPECT_TRUE(next >= base && next <= base + 6 * 5);
        EXPECT_TRUE(h.guards_intact());
    }
    // The frame blocks freed, the entry nulled first: nothing is written.
    uint8_t *const base = index_buffer(h);
    const Bytes before(base, base + 30);
    ctx.mem_blocks[h.session.first_frame_entry()].base = nullptr;
    ctx.frame_width = 6;
    ctx.frame_height = 5;
    ctx.interlace_pass = ctx.interlace_pos = 0;
    EXPECT_EQ(GIF_send_data(&ctx, base, 30, pixels.data(), kRowSkip, kFirstRow), base);
    EXPECT_EQ(Bytes(base, base + 30), before);
    ctx.mem_blocks[h.session.first_frame_entry()].base = base;
    // After the next frame query the buffer is no longer the host's to write.
    ASSERT_EQ(GIF_query_dec_mem_frame(&ctx), GIFD_OK);
    ctx.mem_blocks[h.session.first_frame_entry()].base = base;
    EXPECT_EQ(GIF_send_data(&ctx, base, 30, pixels.data(), kRowSkip, kFirstRow), base);
    EXPECT_EQ(Bytes(base, base + 30), before);
}

// ---- GIF_decode: the context's table choice and transparent index -------------------------

// The context's lct_flag and transparent_index, rewritten between GIF_decoder_init_frame and
// GIF_decode, are honoured: the picture is the one of a stream that stores those values, and
// an index outside 0..255 makes no pixel transparent.
TEST(CallContract, DecodeTakesTheContextsTableChoiceAndTransparentIndex) {
    auto stream = [](bool local, bool transparent, uint8_t index) {
        GifStream s;
        s.width = 6;
        s.height = 4;
        s.global_table = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
        GifFrame f = gifhost::frame_at(0, 0, 6, 4, gifhost::diagonal_indices(6, 4, 4));
        if (local) f.local_table = {{200, 1, 2}, {3, 200, 4}, {5, 6, 200}, {7, 8, 9}};
        f.has_gce = true;
        f.transparent = transparent;
        f.transparent_index = index;
        s.frames = {f};
        return gifhost::encode_gif(s);
    };
    struct Case {
        const char *name;
        Bytes gif;
        void (*rewrite)(GIF_decoder_context &);
        Bytes expected_gif;
    };
    const Case cases[] = {
        {"local table turned off", stream(true, false, 0),
         [](GIF_decoder_context &c) { c.lct_flag = 0; }, stream(false, false, 0)},
        {"local table turned on without one", stream(false, false, 0),
         [](GIF_decoder_context &c) { c.lct_flag = 1; }, stream(false, false, 0)},
        {"another transparent index", stream(false, true, 1),
         [](GIF_decoder_context &c) { c.transparent_index = 2; }, stream(false, true, 2)},
        {"an index past 255", stream(false, true, 1),
         [](GIF_decoder_context &c) { c.transparent_index = 300; }, stream(false, false, 0)},
        {"a negative index", stream(false, true, 1),
         [](GIF_decoder_context &c) { c.transparent_index = -1; }, stream(false, false, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host h(c.gif);
        h.open();
        ASSERT_EQ(h.session.next_frame(), GIFD_OK);
        c.rewrite(h.ctx());
        ASSERT_EQ(GIF_decode(&h.ctx(), h.picture_data()), GIFD_FRAME_DONE);
        EXPECT_EQ(h.picture_bytes(), clean_picture(c.expected_gif));
        EXPECT_TRUE(h.guards_intact());
    }
}

// ---- GIF_dispose_background: the context's colour, bounded by the table read ----------------

// One pixel of each format as the header lays it out; a 16-bit pixel is the value itself.
struct FormatCase {
    int32_t format;
    size_t bytes;
    Bytes (*encode)(Rgb);
};

// A 16-bit pixel as the picture holds it: little-endian on every machine.
Bytes as_value(uint16_t v) { return {uint8_t(v & 0xFF), uint8_t(v >> 8)}; }

const std::vector<FormatCase> &format_cases() {
    static const std::vector<FormatCase> cases = {
        {GIF_OUT_RGB888, 3,
         [](Rgb c) {
             return Bytes{c.r, c.g, c.b};
         }},
        {GIF_OUT_RGB565, 2,
         [](Rgb c) { return as_value(uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3)); }},
        {GIF_OUT_RGB555, 2,
         [](Rgb c) {
             return as_value(uint16_t((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1));
         }},
        {GIF_OUT_RGB666, 3,
         [](Rgb c) {
             return Bytes{uint8_t(c.r & 0xFC), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xFC)};
         }},
        {GIF_OUT_BGR888, 3,
         [](Rgb c) {
             return Bytes{c.b, c.g, c.r};
         }},
        {GIF_OUT_BGR565, 2,
         [](Rgb c) { return as_value(uint16_t((c.b >> 3) << 11 | (c.g >> 2) << 5 | c.r >> 3)); }},
        {GIF_OUT_BGR555, 2,
         [](Rgb c) {
             return as_value(uint16_t((c.b >> 3) << 11 | (c.g >> 3) << 6 | (c.r >> 3) << 1));
         }},
        {GIF_OUT_BGR666, 3,
         [](Rgb c) {
             return Bytes{uint8_t(c.b & 0xFC), uint8_t(c.g & 0xFC), uint8_t(c.r & 0xFC)};
         }},
    };
    return cases;
}

// With the context's background_index set to i, the host's restore fills with entry i of a
// The context's output_format is read by every GIF_decode: frames of one table decoded in
// turn in formats that come back, each frame's pixels in the format asked for it.
TEST(CallContract, DecodeTakesTheContextsFormatAtEveryFrame) {
    GifStream s;
    s.width = 3;
    s.height = 1;
    s.global_table = {{10, 20, 30}, {200, 100, 50}, {1, 255, 128}};
    const Bytes indices[] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const Bytes &f : indices) s.frames.push_back(gifhost::frame_at(0, 0, 3, 1, f));
    for (size_t i = 0; i < 6; ++i) s.frames.push_back(s.frames[i % 3]);
    const std::vector<FormatCase> &formats = format_cases();
    Host h(gifhost::encode_gif(s));
    h.open();
    GuardedBlock picture(3 * 4);
    // The same format twice in a row, then another, and back to one seen before.
    const size_t order[] = {0, 0, 1, 1, 0, 4, 4, 1, 0};
    ASSERT_EQ(s.frames.size(), sizeof order / sizeof order[0]);
    for (size_t k = 0; k < s.frames.size(); ++k) {
        const FormatCase &f = formats[order[k] % formats.size()];
        SCOPED_TRACE("frame " + std::to_string(k) + ", format " + std::to_string(f.format));
        ASSERT_EQ(h.session.next_frame(), GIFD_OK);
        h.ctx().output_format = f.format;
        ASSERT_EQ(GIF_decode(&h.ctx(), picture.data()), GIFD_FRAME_DONE);
        Bytes want;
        for (uint8_t index : indices[k % 3]) {
            const Bytes pixel = f.encode(s.global_table[index]);
            want.insert(want.end(), pixel.begin(), pixel.end());
        }
        EXPECT_EQ(Bytes(picture.data(), picture.data() + want.size()), want);
        EXPECT_TRUE(picture.guards_intact());
    }
}

// 256-colour table, for every entry and every format.
TEST(CallContract, DisposeBackgroundTakesTheContextsIndex) {
    GifStream s;
    s.width = 4;
    s.height = 3;
    for (int i = 0; i < 256; ++i)
        s.global_table.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + 3)});
    s.frames = {gifhost::frame_at(0, 0, 1, 1, Bytes{0})};
    Host h(gifhost::encode_gif(s));
    h.open();
    ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE);
    GIF_decoder_context &ctx = h.ctx();
    // Row 1, columns 1 and 2 of the 4 x 3 picture, 4 bytes a pixel at most.
    ctx.frame_left = 1;
    ctx.frame_top = 1;
    ctx.frame_width = 2;
    ctx.frame_height = 1;
    GuardedBlock picture(4 * 3 * 4);
    for (const FormatCase &f : format_cases()) {
        SCOPED_TRACE(f.format);
        ctx.output_format = f.format;
        for (int i = 0; i < 256; ++i) {
            std::memset(picture.data(), kFill, picture.size());
            ctx.background_index = uint8_t(i);
            GIF_dispose_background(&ctx, picture.data());
            const Bytes pixel = f.encode(s.global_table[size_t(i)]);
            const size_t row = 4 * f.bytes;
            for (size_t x = 0; x < 4; ++x) {
                const Bytes got(picture.data() + row + x * f.bytes,
                                picture.data() + row + (x + 1) * f.bytes);
                if (x == 1 || x == 2)
                    EXPECT_EQ(got, pixel) << "entry " << i;
                else
                    EXPECT_EQ(got, Bytes(f.bytes, kFill)) << "entry " << i;
            }
            EXPECT_TRUE(picture.guards_intact());
        }
    }
}

// The other values the host's restore takes from the context, each bounded: the table flag and
// transparency choose the default colour, an index past the table read falls back to it, a
// rectangle and row length larger than the picture the library knows are clipped to it.
TEST(CallContract, DisposeBackgroundBoundsTheContextsValues) {
    GifStream s;
    s.width = 5;
    s.height = 4;
    s.global_table = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    s.frames = {gifhost::frame_at(0, 0, 1, 1, Bytes{0})};
    Host h(gifhost::encode_gif(s));
    h.open();
    ASSERT_EQ(h.decode_next(), GIFD_FRAME_DONE);
    GIF_decoder_context &ctx = h.ctx();
    const Bytes beige = {236, 233, 216};
    const Bytes entry3 = {10, 11, 12};
    struct Case {
        const char *name;
        void (*set)(GIF_decoder_context &);
        const Bytes *colour;
        int pixels; // filled, from the picture's first byte on
    };
    const Case cases[] = {
        {"entry 3", [](GIF_decoder_context &c) { c.background_index = 3; }, &entry3, 2},
        {"no table flag",
         [](GIF_decoder_context &c) {
             c.background_index = 3;
             c.gct_flag = 0;
         },
         &beige, 2},
        {"transparency",
         [](GIF_decoder_context &c) {
             c.background_index = 3;
             c.transparent_flag = 1;
         },
         &beige, 2},
        {"index past the table", [](GIF_decoder_context &c) { c.background_index = 4; }, &beige, 2},
        {"table size claimed larger",
         [](GIF_decoder_context &c) {
             c.background_index = 200;
             c.gct_size = 7;
         },
         &beige, 2},
        {"rectangle past the picture",
         [](GIF_decoder_context &c) {
             c.background_index = 3;
             c.frame_width = c.frame_height = 32767;
         },
         &entry3, 20},
        {"row length past the picture",
         [](GIF_decoder_context &c) {
             c.background_index = 3;
             c.frame_width = c.frame_height = 32767;
             c.scaled_width = 32767;
         },
         &entry3, 20},
        {"shorter rows",
         [](GIF_decoder_context &c) {
             c.background_index = 3;
             c.frame_width = 2;
             c.frame_height = 2;
             c.scaled_width = 2;
         },
         &entry3, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GIF_decoder_context saved;
        std::memcpy(&saved, &ctx, sizeof ctx);
        ctx.frame_left = ctx.frame_top = 0;
        ctx.frame_width = 2;
        ctx.frame_height = 1;
        c.set(ctx);
        std::memset(h.picture_data(), kFill, h.picture->size());
        GIF_dispose_background(&ctx, h.picture_data());
        for (int i = 0; i < 20; ++i) {
            const Bytes got(h.picture_data() + 3 * i, h.picture_data() + 3 * i + 3);
            EXPECT_EQ(got, i < c.pixels ? *c.colour : Bytes(3, kFill)) << "pixel " << i;
        }
        EXPECT_TRUE(h.guards_intact());
        std::memcpy(&ctx, &saved, sizeof ctx);
    }
}

} // namespace
