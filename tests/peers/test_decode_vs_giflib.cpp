// Frame decoding against giflib as an independent decoder.
//
// For every well-formed corpus file that giflib's DGifSlurp accepts, each frame's index buffer
// must equal giflib's raster, and the picture after each frame must equal a composition of
// giflib's frames by this library's documented rules, written out below: at full size in RGB888
// and RGB565, and reduced (by the factor that fits half the screen) in RGB888 and RGB565.
//
// Every malformed corpus file must decode to some status, with nothing written outside a block
// or the picture (the sanitizer build reports anything else).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../conformance/conformance_record.h"
#include "gif_dec.h"
#include "gif_encoder.h"
#include "giflib_oracle.h"
#include "record/stream_state.h"
#include "test_session.h"

namespace {

using giflib_oracle::Bytes;
using giflib_oracle::Colour;
using giflib_oracle::ColourTable;
using PeerFrame = giflib_oracle::Frame;
using Peer = giflib_oracle::Stream;

// Blocks and pictures above this size are not allocated by the test (a malformed file may
// declare a frame of a gigabyte); such a file stops there.
const size_t kLargestBlock = size_t(64) << 20;

const uint8_t kFill = 0x5A; // the picture before the first frame

// ---- The library's rules, applied to giflib's frames ------------------------------------------

// The picture as this library's rules make it from giflib's frames, held in the output format.
struct Reference {
    int width, height, factor;
    int32_t format;
    Bytes pixels;

    Reference(int w, int h, int f, int32_t fmt)
        : width(w), height(h), factor(f), format(fmt),
          pixels(static_cast<size_t>(w) * h * testhost::bytes_per_pixel(fmt), kFill) {}

    // RGB888, or RGB565 stored little-endian.
    void put(int x, int y, int r, int g, int b) {
        const size_t at = static_cast<size_t>(y) * width + x;
        if (format == GIF_OUT_RGB888) {
            uint8_t *p = &pixels[at * 3];
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(b);
        } else {
            const unsigned v =
                (unsigned(r) >> 3) << 11 | (unsigned(g) >> 2) << 5 | unsigned(b) >> 3;
            pixels[at * 2] = static_cast<uint8_t>(v);
            pixels[at * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
    }

    // The pixel's channels widened back to 8 bits (RGB565: the top bits repeated).
    std::array<long, 3> channels(int x, int y) const {
        const size_t at = static_cast<size_t>(y) * width + x;
        if (format == GIF_OUT_RGB888)
            return {pixels[at * 3], pixels[at * 3 + 1], pixels[at * 3 + 2]};
        const unsigned v = pixels[at * 2] | unsigned(pixels[at * 2 + 1]) << 8;
        const unsigned r = v >> 11, g = v >> 5 & 63, b = v & 31;
        return {long(r << 3 | r >> 2), long(g << 2 | g >> 4), long(b << 3 | b >> 2)};
    }
};

// The frame's rectangle in picture pixels at the reference's factor, clipped; false when
// nothing is visible. Offsets of 32768 or more lie beyond any screen.
bool visible_rect(const PeerFrame &f, const Reference &ref, int *x0, int *y0, int *w, int *h) {
    if (f.left >= 32768 || f.top >= 32768) return false;
    *x0 = f.left / ref.factor;
    *y0 = f.top / ref.factor;
    *w = std::min(f.width / ref.factor, ref.width - *x0);
    *h = std::min(f.height / ref.factor, ref.height - *y0);
    return *w > 0 && *h > 0;
}

// Restore to background: the background entry, or the default colour for a frame that had a
// transparent colour, a stream without a global table, or an entry past its end.
void restore_background(const Peer &peer, const PeerFrame &previous, Reference &ref) {
    Colour colour = {236, 233, 216};
    if (previous.transparent < 0 && peer.background < static_cast<int>(peer.global_table.size()))
        colour = peer.global_table[peer.background];
    int x0, y0, w, h;
    if (!visible_rect(previous, ref, &x0, &y0, &w, &h)) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ref.put(x0 + x, y0 + y, colour[0], colour[1], colour[2]);
}

// The colour of an index: black beyond the table, or without any table.
Colour colour_of(const ColourTable &table, int index) {
    return index < static_cast<int>(table.size()) ? table[index] : Colour{0, 0, 0};
}

// Full size: the opaque pixels of the visible part.
void draw_full(const PeerFrame &f, const ColourTable &table, Reference &ref) {
    int x0, y0, w, h;
    if (!visible_rect(f, ref, &x0, &y0, &w, &h)) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int index = f.raster[static_cast<size_t>(y) * f.width + x];
            if (index == f.transparent) continue;
            const Colour c = colour_of(table, index);
            ref.put(x0 + x, y0 + y, c[0], c[1], c[2]);
        }
}

// Reduced: each square over the picture, its opaque colours summed with the picture pixel (its
// channels widened to 8 bits) once for every transparent one, and divided by the square's
// size; a square without an opaque pixel keeps the picture's pixel.
void draw_reduced(const PeerFrame &f, const ColourTable &table, Reference &ref) {
    int x0, y0, w, h;
    if (!visible_rect(f, ref, &x0, &y0, &w, &h)) return;
    const int n = ref.factor;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long sum[3] = {0, 0, 0};
            long opaque = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const int index =
                        f.raster[static_cast<size_t>(y * n + sy) * f.width + x * n + sx];
                    if (index == f.transparent) continue;
                    const Colour c = colour_of(table, index);
                    for (int k = 0; k < 3; ++k) sum[k] += c[k];
                    ++opaque;
                }
            if (opaque == 0) continue;
            const long area = static_cast<long>(n) * n;
            const std::array<long, 3> under = ref.channels(x0 + x, y0 + y);
            for (int k = 0; k < 3; ++k) sum[k] += (area - opaque) * under[k];
            ref.put(x0 + x, y0 + y, static_cast<int>(sum[0] / area),
                    static_cast<int>(sum[1] / area), static_cast<int>(sum[2] / area));
        }
}

// ---- The library's decode -------------------------------------------------------------------

struct Decode {
    int32_t status = GIFD_OK; // of the call that ended the run
    bool in_open = false;
    bool too_large = false; // a block or the picture above kLargestBlock
    int frames = 0;         // frames decoded
    int factor = 0;         // the reduction factor
    bool guards_intact = true;
};

// Called after each decoded frame with the context, the picture and its size.
using FrameHook = std::function<void(const GIF_decoder_context &, const uint8_t *, size_t)>;

bool requests_fit(const GIF_decoder_context &ctx, int first) {
    for (int i = first; i < ctx.mem_count; ++i)
        if (static_cast<size_t>(ctx.mem_blocks[i].size) > kLargestBlock) return false;
    return true;
}

Decode decode(const Bytes &bytes, size_t chunk, int32_t format, bool reduce, int out_width,
              int out_height, const FrameHook &hook) {
    Decode d;
    testhost::Session s(bytes, chunk);
    d.status = reduce
                   ? s.open(1, static_cast<uint16_t>(out_width), static_cast<uint16_t>(out_height))
                   : s.open();
    if (d.status != GIFD_OK) {
        d.in_open = true;
        return d;
    }
    d.factor = s.ctx.state->scale_factor;
    const size_t size = static_cast<size_t>(s.ctx.scaled_width) * s.ctx.scaled_height *
                        testhost::bytes_per_pixel(format);
    if (size > kLargestBlock) {
        d.too_large = true;
        return d;
    }
    testhost::GuardedBlock picture(size);
    std::fill(picture.data(), picture.data() + size, kFill);
    s.ctx.output_format = format;
    for (;;) {
        d.status = GIF_query_dec_mem_frame(&s.ctx);
        if (d.status != GIFD_OK) break;
        if (!requests_fit(s.ctx, s.first_frame_entry())) {
            d.too_large = true;
            break;
        }
        s.allocate(s.first_frame_entry());
        d.status = GIF_decoder_init_frame(&s.ctx);
        if (d.status != GIFD_OK) break;
        d.status = GIF_decode(&s.ctx, picture.data());
        if (d.status != GIFD_FRAME_DONE) break;
        ++d.frames;
        if (hook) hook(s.ctx, picture.data(), size);
    }
    d.guards_intact = picture.guards_intact() && s.guards_intact();
    return d;
}

// The index buffer after GIF_decode in display order: an interlaced frame at full size keeps its
// rows in stream order there (each was composed straight into its display row).
std::vector<uint8_t> display_indices(const GIF_decoder_context &ctx) {
    const size_t width = static_cast<size_t>(ctx.frame_width);
    const uint8_t *index = ctx.state->index_buffer;
    std::vector<uint8_t> display(index, index + width * static_cast<size_t>(ctx.frame_height));
    if (ctx.state->own.shown.interlace && ctx.state->scale_factor == 1) {
        const std::vector<int> order = gifhost::interlace_row_order(ctx.frame_height);
        for (size_t j = 0; j < order.size(); ++j) {
            std::copy(index + j * width, index + (j + 1) * width,
                      display.begin() + static_cast<size_t>(order[j]) * width);
        }
    }
    return display;
}

// Decodes a file and checks every frame against the composition of giflib's frames (and, when
// asked, each index buffer against giflib's raster). Returns the decode's outcome; `digests`
// gets the digest of each picture that matched.
Decode decode_and_compare(const Bytes &bytes, const Peer &peer, size_t chunk, int32_t format,
                          bool reduce, bool check_indices, std::vector<std::string> *digests) {
    std::unique_ptr<Reference> ref;
    size_t frame = 0;
    bool failed = false;
    const FrameHook hook = [&](const GIF_decoder_context &ctx, const uint8_t *picture,
                               size_t size) {
        if (failed || frame >= peer.frames.size()) {
            failed = true;
            return;
        }
        if (!ref)
            ref = std::make_unique<Reference>(ctx.scaled_width, ctx.scaled_height,
                                              ctx.state->scale_factor, format);
        const PeerFrame &f = peer.frames[frame];
        if (check_indices) {
            const bool same = f.raster == display_indices(ctx);
            EXPECT_TRUE(same) << "index buffer of frame " << frame;
            failed |= !same;
        }
        if (frame > 0 && peer.frames[frame - 1].disposal == 2)
            restore_background(peer, peer.frames[frame - 1], *ref);
        const ColourTable &table = giflib_oracle::table_in_effect(peer, f);
        if (ref->factor == 1)
            draw_full(f, table, *ref);
        else
            draw_reduced(f, table, *ref);
        // A reduced picture may have no pixels at all (a screen 1 pixel high at factor 2).
        const bool same = size == ref->pixels.size() &&
                          (size == 0 || std::memcmp(picture, ref->pixels.data(), size) == 0);
        EXPECT_TRUE(same) << "picture after frame " << frame << ", format " << format << ", factor "
                          << ref->factor;
        failed |= !same;
        if (same) digests->push_back(conformance::digest(picture, size));
        ++frame;
    };
    const int out_width = conformance::half_side(peer.width);
    const int out_height = conformance::half_side(peer.height);
    Decode d = decode(bytes, chunk, format, reduce, out_width, out_height, hook);
    EXPECT_TRUE(d.guards_intact);
    return d;
}

// The committed record must hold exactly what giflib verified now, so that it cannot go stale
// unnoticed. With GIFDEC_WRITE_RECORD set to a path, the record is written there instead
// (`make conformance-record`).
void check_record(const conformance::Record &verified) {
    if (const char *out = std::getenv("GIFDEC_WRITE_RECORD")) {
        ASSERT_TRUE(conformance::write_record(out, verified)) << "cannot write " << out;
        std::printf("[ record   ] %zu entries written to %s\n", verified.size(), out);
        return;
    }
    const conformance::Record committed = conformance::read_record(conformance::record_path());
    EXPECT_EQ(conformance::first_difference(committed, verified), "")
        << conformance::record_path()
        << " differs from what giflib verified; after checking why, write it anew with "
           "`make conformance-record`";
}

} // namespace

TEST(DecodeVsGiflib, EveryValidCorpusFile) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    const size_t chunks[] = {SIZE_MAX, 1, 4096, 7};
    conformance::Record record; // what giflib verified, for the builds that cannot run giflib
    int compared = 0, refused = 0, giflib_refused = 0, reduced = 0;
    size_t n = 0;
    for (const std::string &path : giflib_oracle::files_in(corpus + "/valid")) {
        const size_t chunk = chunks[n++ % (sizeof(chunks) / sizeof(chunks[0]))];
        SCOPED_TRACE(testing::Message() << path << ", chunk " << chunk);
        const Bytes bytes = testhost::read_file(path);
        ASSERT_FALSE(bytes.empty());
        const Peer peer = giflib_oracle::slurp(bytes);
        if (!peer.accepted) {
            ++giflib_refused;
            continue;
        }
        // One decode per configuration of the record, in its order; the first also checks the
        // index buffers and takes the stream in pieces of `chunk` bytes.
        static_assert(conformance::kConfigurationCount == 4, "the configurations below");
        std::vector<std::string> digests[conformance::kConfigurationCount];
        const Decode full =
            decode_and_compare(bytes, peer, chunk, GIF_OUT_RGB888, false, true, &digests[0]);
        ASSERT_FALSE(full.too_large);
        if (full.status != GIFD_END_OF_STREAM) {
            EXPECT_TRUE(giflib_oracle::documented_refusal(peer, full.in_open, full.status,
                                                          static_cast<size_t>(full.frames)))
                << "status " << full.status << " after " << full.frames << " frames";
            ++refused;
            continue;
        }
        ++compared;
        EXPECT_EQ(full.frames, static_cast<int>(peer.frames.size()));
        // The other checks take the stream whole: the buffer sizes were covered above.
        const Decode rgb565 =
            decode_and_compare(bytes, peer, SIZE_MAX, GIF_OUT_RGB565, false, false, &digests[1]);
        EXPECT_EQ(rgb565.status, GIFD_END_OF_STREAM);
        const Decode half =
            decode_and_compare(bytes, peer, SIZE_MAX, GIF_OUT_RGB888, true, false, &digests[2]);
        EXPECT_EQ(half.status, GIFD_END_OF_STREAM);
        reduced += half.factor >= 2;
        const Decode half565 =
            decode_and_compare(bytes, peer, SIZE_MAX, GIF_OUT_RGB565, true, false, &digests[3]);
        EXPECT_EQ(half565.status, GIFD_END_OF_STREAM);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        for (size_t c = 0; c < conformance::kConfigurationCount; ++c)
            if (digests[c].size() == peer.frames.size())
                record[{name, conformance::kConfigurations[c].name}] = digests[c];
    }
    check_record(record);
    std::printf("[ corpus   ] %d files decoded and composed like giflib (%d of them also "
                "reduced), %d refused by documented rules, %d refused by giflib\n",
                compared, reduced, refused, giflib_refused);
    EXPECT_GT(compared, 0);
    EXPECT_GT(reduced, 0);
}

TEST(DecodeVsGiflib, EveryMalformedCorpusFileEndsWithAStatus) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << testhost::corpus_missing();
    int files = 0, failures = 0;
    for (const std::string &path : giflib_oracle::files_in(corpus + "/malformed")) {
        SCOPED_TRACE(path);
        const Bytes bytes = testhost::read_file(path);
        for (size_t chunk : {SIZE_MAX, size_t(1)}) {
            for (bool reduce : {false, true}) {
                const Decode d = decode(bytes, chunk, reduce ? GIF_OUT_BGR565 : GIF_OUT_RGB888,
                                        reduce, 7, 5, nullptr);
                if (!d.too_large) {
                    EXPECT_NE(d.status, GIFD_OK);
                    EXPECT_NE(d.status, GIFD_FRAME_DONE);
                }
                EXPECT_TRUE(d.guards_intact);
                failures += d.status != GIFD_END_OF_STREAM;
            }
        }
        ++files;
    }
    std::printf("[ corpus   ] %d malformed files decoded to a status (%d runs failed)\n", files,
                failures);
    EXPECT_GT(files, 0);
}
