// GIF_OUT_ARGB8888, the browser's view, against a model of it written here pixel by pixel:
// the picture starts transparent (zeroed) and keeps that where no frame draws; an opaque pixel
// is 0xFFRRGGBB; a transparent index, or a pixel the code stream never reached, keeps what the
// picture holds; disposal 2 clears the frame's rectangle to 0x00000000 before the next frame
// (disposal 3 is the host's: it puts back its copy of the rectangle, as browsers do). Reduced
// by f, a square of n opaque decoded pixels becomes, per channel and alpha,
// (their sum + (f^2 - n) x the picture's pixel) / f^2, truncated.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode_rig.h"
#include "gif_dec.h"

namespace {

using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;

// The model's picture: one word 0xAARRGGBB per pixel.
struct Model {
    int width = 0, height = 0, factor = 1;
    std::vector<uint32_t> pixels;
};

uint32_t channel(uint32_t word, int c) { return (word >> (8 * c)) & 0xFF; }

// Frame k of `s` drawn into the model, after frame k - 1's disposal has been applied.
void model_draw(Model &m, const GifStream &s, const GifFrame &fr) {
    const int f = m.factor;
    const std::vector<Rgb> &table = fr.local_table.empty() ? s.global_table : fr.local_table;
    const int key = fr.has_gce && fr.transparent ? fr.transparent_index : -1;
    const size_t decoded = fr.indices.size(); // the encoder codes exactly these
    const int left = fr.left / f, top = fr.top / f, cols = fr.width / f, rows = fr.height / f;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (left + x >= m.width || top + y >= m.height) continue;
            uint64_t sum[4] = {0, 0, 0, 0};
            uint64_t opaque = 0;
            for (int j = 0; j < f; ++j) {
                for (int i = 0; i < f; ++i) {
                    const size_t at = size_t(y * f + j) * fr.width + size_t(x * f + i);
                    if (at >= decoded || fr.indices[at] == key) continue;
                    const Rgb c =
                        fr.indices[at] < table.size() ? table[fr.indices[at]] : Rgb{0, 0, 0};
                    sum[0] += c.b, sum[1] += c.g, sum[2] += c.r, sum[3] += 255;
                    ++opaque;
                }
            }
            uint32_t &p = m.pixels[size_t(top + y) * m.width + size_t(left + x)];
            const uint64_t square = uint64_t(f) * f;
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                out |= uint32_t((sum[c] + (square - opaque) * channel(p, c)) / square) << (8 * c);
            }
            p = out;
        }
    }
}

void model_clear(Model &m, const GifFrame &fr) {
    const int f = m.factor;
    for (int y = fr.top / f; y < fr.top / f + fr.height / f && y < m.height; ++y) {
        for (int x = fr.left / f; x < fr.left / f + fr.width / f && x < m.width; ++x) {
            m.pixels[size_t(y) * m.width + x] = 0;
        }
    }
}

// The model after every frame, the host putting back disposal-3 rectangles.
std::vector<std::vector<uint32_t>> model_run(const GifStream &s, int factor) {
    Model m;
    m.factor = factor;
    m.width = s.width / factor;
    m.height = s.height / factor;
    m.pixels.assign(size_t(m.width) * m.height, 0);
    std::vector<std::vector<uint32_t>> after;
    std::vector<uint32_t> saved;
    for (size_t k = 0; k < s.frames.size(); ++k) {
        if (k > 0) {
            const GifFrame &prev = s.frames[k - 1];
            const int disposal = prev.has_gce ? prev.disposal : 0;
            if (disposal == 2) model_clear(m, prev);
            if (disposal == 3) m.pixels = saved;
        }
        saved = m.pixels;
        model_draw(m, s, s.frames[k]);
        after.push_back(m.pixels);
    }
    return after;
}

// The library through a host that zeroes the picture and puts back the rectangle of a frame
// with disposal 3 before the next one; the picture between guard bytes.
struct LibraryRun {
    std::vector<std::vector<uint32_t>> after;
    int factor = 0;
    bool guards_intact = false;
    int32_t end_status = 0;
};

LibraryRun library_run(const std::vector<uint8_t> &gif, uint16_t fit_w, uint16_t fit_h) {
    LibraryRun r;
    testhost::Session s(gif);
    if (s.open(fit_w ? 1 : 0, fit_w, fit_h) != GIFD_OK) return r;
    r.factor = s.ctx.state->scale_factor;
    const size_t pixels = size_t(s.ctx.scaled_width) * size_t(s.ctx.scaled_height);
    testhost::GuardedBlock picture(4 * pixels);
    memset(picture.data(), 0, picture.size());
    s.ctx.output_format = GIF_OUT_ARGB8888;
    std::vector<uint8_t> before_frame;
    bool restore_previous = false;
    int32_t status;
    while ((status = s.next_frame()) == GIFD_OK) {
        if (restore_previous && pixels > 0) {
            memcpy(picture.data(), before_frame.data(), picture.size()); // the host's copy
        }
        before_frame.assign(picture.data(), picture.data() + picture.size());
        status = GIF_decode(&s.ctx, picture.data());
        if (status != GIFD_FRAME_DONE) break;
        restore_previous = s.ctx.disposal_method == 3;
        std::vector<uint32_t> words(pixels);
        if (pixels > 0) memcpy(words.data(), picture.data(), picture.size());
        r.after.push_back(words);
    }
    r.end_status = status;
    r.guards_intact = picture.guards_intact() && s.guards_intact();
    return r;
}

GifFrame with_gce(GifFrame f, uint8_t disposal, int transparent_index = -1) {
    f.has_gce = true;
    f.disposal = disposal;
    f.transparent = transparent_index >= 0;
    f.transparent_index = static_cast<uint8_t>(transparent_index < 0 ? 0 : transparent_index);
    return f;
}

GifStream animation(int w, int h, std::vector<GifFrame> frames) {
    GifStream s = decoderig::stream(w, h, gifhost::palette_ramp(16), std::move(frames));
    s.background = 3; // a background colour the browser's view never shows
    return s;
}

// Fixtures: one behaviour each.
struct ViewCase {
    const char *name;
    GifStream stream;
};

std::vector<ViewCase> view_cases() {
    using decoderig::frame;
    const std::vector<uint8_t> noise = gifhost::noise_indices(12, 10, 16, 7);
    std::vector<ViewCase> v;
    v.push_back({"one opaque frame smaller than the screen",
                 animation(8, 6, {frame(2, 1, 4, 3, gifhost::noise_indices(4, 3, 16, 1))})});
    v.push_back(
        {"transparent pixels keep the transparent start",
         animation(6, 4,
                   {with_gce(frame(0, 0, 6, 4, gifhost::checker_indices(6, 4, 1, 5, 9)), 0, 9)})});
    v.push_back(
        {"disposal 1 keeps, transparency shows the frame below",
         animation(8, 6,
                   {with_gce(frame(0, 0, 8, 6, gifhost::noise_indices(8, 6, 16, 2)), 1),
                    with_gce(frame(1, 1, 6, 4, gifhost::checker_indices(6, 4, 2, 0, 4)), 1, 4)})});
    v.push_back(
        {"disposal 2 clears to transparent",
         animation(8, 6,
                   {with_gce(frame(0, 0, 8, 6, gifhost::noise_indices(8, 6, 16, 3)), 1),
                    with_gce(frame(2, 2, 4, 3, gifhost::noise_indices(4, 3, 16, 4)), 2),
                    with_gce(frame(3, 0, 4, 4, gifhost::checker_indices(4, 4, 1, 1, 6)), 2, 6),
                    frame(0, 5, 2, 1, {7, 8})})});
    v.push_back({"disposal 3 put back by the host",
                 animation(8, 6,
                           {with_gce(frame(0, 0, 8, 6, gifhost::noise_indices(8, 6, 16, 5)), 0),
                            with_gce(frame(1, 1, 5, 4, gifhost::noise_indices(5, 4, 16, 6)), 3),
                            with_gce(frame(4, 2, 4, 4, gifhost::checker_indices(4, 4, 1, 2, 12)), 0,
                                     12)})});
    v.push_back({"frames reaching past the screen are cut at its edges",
                 animation(6, 5,
                           {with_gce(frame(3, 2, 6, 6, gifhost::noise_indices(6, 6, 16, 8)), 2),
                            frame(4, 4, 5, 3, gifhost::noise_indices(5, 3, 16, 9))})});
    // Whole squares of the key, whole squares without it, and squares mixing both.
    v.push_back(
        {"blocks of transparency over a drawn frame",
         animation(
             40, 24,
             {with_gce(frame(0, 0, 40, 24, gifhost::noise_indices(40, 24, 16, 12)), 1),
              with_gce(frame(1, 0, 37, 24, gifhost::checker_indices(37, 24, 8, 2, 15)), 1, 15),
              with_gce(frame(0, 1, 40, 23, gifhost::checker_indices(40, 23, 3, 15, 4)), 1, 15)})});
    // The code stream ends (with its end code) after 40 of 120 pixels: the others are not drawn.
    v.push_back(
        {"a frame cut short draws only what was decoded",
         animation(
             12, 10,
             {with_gce(frame(0, 0, 12, 10, gifhost::noise_indices(12, 10, 16, 10)), 1),
              frame(0, 0, 12, 10, std::vector<uint8_t>(noise.begin(), noise.begin() + 40))})});
    return v;
}

std::string first_difference(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want,
                             int width) {
    if (got.size() != want.size()) return "sizes differ";
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            char buf[96];
            snprintf(buf, sizeof buf, "pixel (%zu, %zu): %08X, expected %08X", i % size_t(width),
                     i / size_t(width), got[i], want[i]);
            return buf;
        }
    }
    return "";
}

void expect_like_model(const GifStream &st, uint16_t fit_w, uint16_t fit_h) {
    const LibraryRun lib = library_run(gifhost::encode_gif(st), fit_w, fit_h);
    ASSERT_GE(lib.factor, 1);
    const std::vector<std::vector<uint32_t>> want = model_run(st, lib.factor);
    EXPECT_EQ(lib.end_status, GIFD_END_OF_STREAM);
    ASSERT_EQ(lib.after.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(first_difference(lib.after[k], want[k], st.width / lib.factor), "")
            << "frame " << k << " at factor " << lib.factor;
    }
    EXPECT_TRUE(lib.guards_intact);
}

TEST(BrowserView, FullSizeEqualsTheModel) {
    for (const ViewCase &c : view_cases()) {
        SCOPED_TRACE(c.name);
        expect_like_model(c.stream, 0, 0);
    }
}

// The same fixtures reduced, at the factors with paths of their own (2, 3, 4, a larger one).
TEST(BrowserView, ReducedEqualsTheModel) {
    for (const ViewCase &c : view_cases()) {
        for (int f : {2, 3, 4, 5}) {
            if (c.stream.width < f || c.stream.height < f) continue;
            SCOPED_TRACE(std::string(c.name) + ", factor " + std::to_string(f));
            expect_like_model(c.stream, uint16_t(c.stream.width / f),
                              uint16_t(c.stream.height / f));
        }
    }
}

// Animations with transparency of some size, reduced: the frames overlap, each with its own
// transparent index over noise, some cut short, odd offsets and sizes so squares straddle
// frame edges.
TEST(BrowserView, ReducedTransparentAnimationsEqualTheModel) {
    using decoderig::frame;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::vector<GifFrame> frames;
        for (int k = 0; k < 5; ++k) {
            const int w = 9 + int((seed * 7 + k * 5) % 31), h = 7 + int((seed * 3 + k * 11) % 23);
            const int left = int((seed + k * 13) % 17), top = int((seed * 5 + k) % 13);
            std::vector<uint8_t> ind = gifhost::noise_indices(w, h, 8, seed * 100 + k);
            if ((seed + k) % 4 == 0) ind.resize(ind.size() / 3); // cut short
            frames.push_back(with_gce(frame(left, top, w, h, ind), uint8_t(k % 3 == 1 ? 2 : 1),
                                      k % 3 == 0 ? -1 : int((seed + k) % 8)));
        }
        const GifStream st = animation(40, 32, frames);
        for (int f : {2, 3, 6, 11}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", factor " + std::to_string(f));
            expect_like_model(st, uint16_t(40 / f), uint16_t(32 / f));
        }
    }
}

// GIF_dispose_background in ARGB8888 clears to transparent whatever the stream's background.
TEST(BrowserView, DisposeBackgroundClearsToTransparent) {
    const GifStream st =
        animation(4, 3, {decoderig::frame(0, 0, 4, 3, gifhost::noise_indices(4, 3, 16, 11))});
    testhost::Session s(gifhost::encode_gif(st));
    ASSERT_EQ(s.open(), GIFD_OK);
    ASSERT_EQ(s.next_frame(), GIFD_OK);
    s.ctx.output_format = GIF_OUT_ARGB8888;
    testhost::GuardedBlock picture(4 * 12);
    memset(picture.data(), 0x5A, picture.size());
    ASSERT_EQ(GIF_decode(&s.ctx, picture.data()), GIFD_FRAME_DONE);
    s.ctx.frame_left = 1, s.ctx.frame_top = 1, s.ctx.frame_width = 2, s.ctx.frame_height = 2;
    GIF_dispose_background(&s.ctx, picture.data());
    for (int i = 0; i < 12; ++i) {
        uint32_t w;
        memcpy(&w, picture.data() + 4 * i, 4);
        const bool inside = i % 4 >= 1 && i % 4 <= 2 && i / 4 >= 1;
        if (inside) {
            EXPECT_EQ(w, 0u) << i;
        } else {
            EXPECT_EQ(w >> 24, 0xFFu) << i;
        }
    }
    EXPECT_TRUE(picture.guards_intact());
}

} // namespace
