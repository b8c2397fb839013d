/*
 * Builds the benchmark's pictures as palette indices, entirely from seeded random numbers, so a
 * seed and size fix the result. The photo path evaluates a continuous scene at each pixel, adds
 * noise and rounds each channel to a palette level; the UI path paints flat boxes and glyph runs
 * onto a canvas, later shapes covering earlier ones. One generator is passed through all the steps
 * of a picture, so adding, removing or reordering a draw changes everything painted after it.
 */
#include "sample_paint.h"

#include <math.h>

#include <algorithm>

namespace bench {

using gifhost::Rgb;

// The state only moves by a fixed odd step and the mixing works on a copy, so every seed is
// usable, 0 included. The upper half of the mixed value is returned.
uint32_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

// Scales by multiply and shift instead of a remainder: next() = 0x80000000 with n = 10 gives 5.
// For n of 1 or less it returns 0 without drawing, so the sequence does not advance.
int Rng::below(int n) { return n <= 1 ? 0 : int(uint64_t(next()) * uint64_t(n) >> 32); }

double Rng::unit() { return next() * (1.0 / 4294967296.0); }

namespace {

// 6 x 7 x 6 = 252 combinations, which leaves room for four more entries in a one-byte index.
const int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;

// Smooth random field: random values on a lattice of `cell` pixels, blended with smoothstep.
// Several of them at different cell sizes give a picture both large shapes and fine texture.
class ValueNoise {
  public:
    // The two extra nodes per axis let at() read the node to the right and below at the last
    // pixel: width 321 with cell 160 gives 4 columns, and x = 320 reads columns 2 and 3.
    ValueNoise(int width, int height, int cell, Rng &rng)
        : cell_(cell), cols_(width / cell + 2), rows_(height / cell + 2),
          v_(size_t(cols_) * size_t(rows_)) {
        for (float &f : v_) f = float(rng.unit());
    }
    // Blends the four lattice nodes around the pixel, first along x, then along y. Coordinates
    // must lie inside the size given to the constructor, as nothing is clamped.
    float at(int x, int y) const {
        int cx = x / cell_, cy = y / cell_;
        float fx = smooth(float(x % cell_) / float(cell_)),
              fy = smooth(float(y % cell_) / float(cell_));
        float top = lerp(node(cx, cy), node(cx + 1, cy), fx);
        float bottom = lerp(node(cx, cy + 1), node(cx + 1, cy + 1), fx);
        return lerp(top, bottom, fy);
    }

  private:
    // The slope is zero at both ends, so neighbouring cells join without a visible crease; t =
    // 0.25 gives 0.156.
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }
    float node(int cx, int cy) const { return v_[size_t(cy) * size_t(cols_) + size_t(cx)]; }
    int cell_, cols_, rows_;
    std::vector<float> v_;
};

struct Disc {
    float cx, cy, radius, r, g, b;
};

struct Color3 {
    float r, g, b;
};

// The continuous picture before quantisation.
class PhotoScene {
  public:
    // The noise layers run from large shapes (160-pixel cells) down to grain (2-pixel cells). Disc
    // sizes and heights scale with h, so the scene keeps its proportions at other sizes.
    PhotoScene(int w, int h, Rng &rng)
        : w_(w), h_(h), coarse_(w, h, 160, rng), mid_(w, h, 40, rng), fine_(w, h, 6, rng),
          grain_(w, h, 2, rng) {
        for (int i = 0; i < 7; ++i) {
            Disc d;
            d.cx = float(rng.unit() * w);
            d.cy = float((0.15 + 0.8 * rng.unit()) * h);
            d.radius = float((0.04 + 0.12 * rng.unit()) * h);
            d.r = float(60 + rng.below(190));
            d.g = float(40 + rng.below(190));
            d.b = float(30 + rng.below(190));
            discs_.push_back(d);
        }
        phase_ = float(rng.unit() * 6.28);
    }

    Color3 at(int x, int y) const {
        float u = float(x) / float(w_), v = float(y) / float(h_);
        // With the noise in 0..1 the horizon stays between about 0.32 and 0.58 of the height, so
        // neither division below comes near zero.
        float horizon = 0.45f + 0.07f * sinf(u * 8.0f + phase_) + 0.12f * (coarse_.at(x, y) - 0.5f);
        Color3 c =
            v < horizon ? sky(x, y, v / horizon) : ground(x, y, (v - horizon) / (1 - horizon));
        for (const Disc &d : discs_) c = over_disc(c, d, float(x), float(y));
        float g = 46.0f * (grain_.at(x, y) - 0.5f); // film grain: detail at the pixel scale
        return {c.r + g, c.g + g, c.b + g};
    }

  private:
    Color3 sky(int x, int y, float t) const {
        // Clouds appear only where the middle noise exceeds 0.55; elsewhere the term is zero and
        // the plain gradient shows.
        float cloud = std::max(0.0f, mid_.at(x, y) - 0.55f) * 2.2f;
        float glow = 25.0f * fine_.at(x, y);
        return {70 + 130 * t + 160 * cloud + glow, 120 + 100 * t + 130 * cloud + glow,
                225 - 15 * t + 30 * cloud + glow};
    }
    Color3 ground(int x, int y, float t) const {
        float m = mid_.at(x, y), f = fine_.at(x, y), k = coarse_.at(x, y);
        return {60 + 90 * k + 40 * m + 70 * f - 30 * t, 90 + 80 * m + 60 * f - 40 * t,
                30 + 50 * k + 40 * f};
    }
    Color3 over_disc(Color3 c, const Disc &d, float x, float y) const {
        float dx = (x - d.cx) / d.radius, dy = (y - d.cy) / d.radius;
        // Squared distance in radii: 0 at the centre, 1 on the rim. The blend weight below reaches
        // 1 once q falls to 11/12, so only a thin ring mixes with the scene.
        float q = dx * dx + dy * dy;
        if (q >= 1.0f) return c;
        float shade = 1.1f - 0.6f * q - 0.25f * dx - 0.25f * dy; // lit from the top left
        float edge = std::min(1.0f, (1.0f - q) * 12.0f);         // soft rim blends into the scene
        float tex = 30.0f * (fine_.at(int(x), int(y)) - 0.5f);
        return {c.r + (d.r * shade + tex - c.r) * edge, c.g + (d.g * shade + tex - c.g) * edge,
                c.b + (d.b * shade + tex - c.b) * edge};
    }

    int w_, h_;
    // Members are initialised in this order, and each layer draws its lattice from the shared
    // generator, so swapping two of them changes the picture for a given seed.
    ValueNoise coarse_, mid_, fine_, grain_;
    std::vector<Disc> discs_;
    float phase_ = 0;
};

// `noise` is in units of palette steps. With 6 levels a step is 51: value 120 gives level 2
// without noise and level 3 with noise 0.3. Scene colours may leave 0..255, so the result is
// clamped.
int quantise(float value, int levels, float noise) {
    float step = 255.0f / float(levels - 1);
    int q = int(floorf(value / step + noise + 0.5f));
    return std::min(levels - 1, std::max(0, q));
}

// 64 fixed glyph bitmaps, 5 columns x 7 rows, one bit per pixel (bit 0 is the left column).
struct GlyphSet {
    uint8_t rows[64][7];
    // A constant seed, independent of the picture's, gives every screen the same glyph shapes;
    // about 42% of the bits are set.
    GlyphSet() {
        Rng rng(0x61F0C0DEull);
        for (auto &g : rows)
            for (uint8_t &r : g) {
                r = 0;
                for (int b = 0; b < 5; ++b)
                    if (rng.below(100) < 42) r = uint8_t(r | (1 << b));
            }
    }
};

const GlyphSet &glyphs() {
    static const GlyphSet set;
    return set;
}

void draw_icon(Canvas &c, int x, int y, int kind) {
    static const uint8_t colors[] = {kUiRed, kUiGreen, kUiYellow, kUiLink, kUiTitle};
    // `kind` must not be negative. The colour repeats every five kinds, and odd kinds also get a
    // white centre.
    uint8_t ink = colors[kind % 5];
    c.fill(x, y, 12, 12, ink);
    c.frame(x, y, 12, 12, kUiDark);
    if (kind & 1) c.fill(x + 3, y + 3, 6, 6, kUiWhite);
}

void draw_button(Canvas &c, int x, int y, int w, int h, Rng &rng) {
    c.fill(x, y, w, h, kUiFace);
    c.frame(x, y, w, h, kUiDark);
    c.fill(x + 1, y + h - 2, w - 2, 1, kUiShadow);
    // Centres a 9-pixel text line: a button 24 high puts the glyphs 8 pixels below its top.
    draw_words(c, x + 8, y + (h - 9) / 2 + 1, x + w - 8, kUiBlack, rng);
}

void paint_title(Canvas &c, Rng &rng) {
    c.fill(0, 0, c.width, 22, kUiTitle);
    draw_words(c, 28, 7, c.width / 2, kUiTitleText, rng);
    draw_icon(c, 6, 5, 4);
    for (int i = 0; i < 3; ++i) {
        // Boxes are placed from the right edge inwards, 22 pixels apart and 16 wide, leaving gaps
        // of 6.
        int x = c.width - 22 * (i + 1);
        c.fill(x, 4, 16, 14, kUiFace);
        c.frame(x, 4, 16, 14, kUiDark);
    }
}

void paint_sidebar(Canvas &c, int right, Rng &rng) {
    c.fill(0, 42, right, c.height - 42, kUiWhite);
    c.frame(0, 42, right, c.height - 42, kUiShadow);
    int selected = 3;
    for (int row = 0, y = 46; y + 16 < c.height; ++row, y += 18) {
        bool sel = row == selected;
        if (sel) c.fill(2, y - 2, right - 4, 17, kUiSelect);
        draw_icon(c, 6, y, row);
        // The random limit varies the label length from row to row. A first word that does not fit
        // leaves the row with its icon alone.
        draw_words(c, 24, y + 2, std::min(right - 6, 24 + 30 + rng.below(right)),
                   sel ? kUiWhite : kUiBlack, rng);
    }
}

void paint_text_pane(Canvas &c, int left, int bottom, Rng &rng) {
    int right = c.width - 6;
    c.fill(left, 42, right - left, bottom - 42, kUiWhite);
    c.frame(left, 42, right - left, bottom - 42, kUiShadow);
    c.fill(right - 15, 43, 14, bottom - 44, kUiFace); // scroll bar with its thumb
    c.fill(right - 13, 60, 10, 40, kUiShadow);
    for (int y = 50; y + 10 < bottom; y += 13) {
        if (rng.below(6) == 0) continue; // paragraph break
        // One line in three ends early, by less than half the pane's width; the others stop 7
        // pixels short of the scroll bar.
        int end = right - 22 - (rng.below(3) == 0 ? rng.below((right - left) / 2) : 0);
        draw_words(c, left + 8, y, end, rng.below(9) == 0 ? kUiLink : kUiBlack, rng);
    }
}

} // namespace

// Red varies slowest and blue fastest, which must match the index formula in photo_indices():
// levels 2, 3, 1 are entry (2 * 7 + 3) * 6 + 1 = 103, the colour (102, 127, 51).
std::vector<Rgb> photo_palette() {
    std::vector<Rgb> p;
    for (int r = 0; r < kRedLevels; ++r)
        for (int g = 0; g < kGreenLevels; ++g)
            for (int b = 0; b < kBlueLevels; ++b)
                p.push_back(Rgb{uint8_t(r * 255 / (kRedLevels - 1)),
                                uint8_t(g * 255 / (kGreenLevels - 1)),
                                uint8_t(b * 255 / (kBlueLevels - 1))});
    // The greys 32, 96, 160 and 224 take entries 252 to 255. photo_indices() stops at 251, so it
    // never uses them.
    for (int i = 0; i < 4; ++i)
        p.push_back(Rgb{uint8_t(32 + 64 * i), uint8_t(32 + 64 * i), uint8_t(32 + 64 * i)});
    return p;
}

std::vector<uint8_t> photo_indices(int width, int height, uint64_t seed) {
    Rng rng(seed);
    PhotoScene scene(width, height, rng);
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    // Dither noise of 1.4 palette steps: smooth areas mix two or three neighbouring levels per
    // channel in a random pattern. That gives about 0.6 compressed bytes and two pixels per LZW
    // code, in the range of real dithered photographs (0.3 to 0.8 bytes per pixel).
    const float amp = 1.4f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Color3 c = scene.at(x, y);
            // The noise spans 0.7 of a step either way. Each channel draws its own value in a
            // separate statement, which fixes the order of the draws.
            int r = quantise(c.r, kRedLevels, amp * float(rng.unit() - 0.5));
            int g = quantise(c.g, kGreenLevels, amp * float(rng.unit() - 0.5));
            int b = quantise(c.b, kBlueLevels, amp * float(rng.unit() - 0.5));
            out[size_t(y) * size_t(width) + size_t(x)] =
                uint8_t((r * kGreenLevels + g) * kBlueLevels + b);
        }
    return out;
}

// Clipping cuts the box rather than moving it: x = -3 with w = 10 paints columns 0 to 6. A box
// that is empty or wholly outside paints nothing.
void Canvas::fill(int x, int y, int w, int h, uint8_t c) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) at(xx, yy) = c;
}

void Canvas::frame(int x, int y, int w, int h, uint8_t c) {
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
}

// Only set bits are painted, so the background shows through. Any glyph number is accepted, as it
// wraps to 0..63, and the advance of 6 leaves one blank column.
int draw_glyph(Canvas &c, int x, int y, int glyph, uint8_t ink) {
    const uint8_t *rows = glyphs().rows[glyph & 63];
    for (int r = 0; r < 7; ++r)
        for (int b = 0; b < 5; ++b)
            if ((rows[r] >> b) & 1) {
                int px = x + b, py = y + r;
                if (px >= 0 && py >= 0 && px < c.width && py < c.height) c.at(px, py) = ink;
            }
    return x + 6;
}

// `max_width` is the x coordinate to stop at, not a length. From x = 28 with limit 100, a 5-glyph
// word moves x to 62 including the 4-pixel gap; a 7-glyph word would then reach 104, so 62 is
// returned. The rejected word still uses up one draw.
int draw_words(Canvas &c, int x, int y, int max_width, uint8_t ink, Rng &rng) {
    for (;;) {
        int len = 2 + rng.below(8);
        if (x + 6 * len > max_width) return x;
        for (int i = 0; i < len; ++i) x = draw_glyph(c, x, y, rng.below(64), ink);
        x += 4;
    }
}

std::vector<Rgb> ui_palette() {
    std::vector<Rgb> p(32, Rgb{0, 0, 0});
    // The order must follow UiColor, whose values index this table directly.
    const Rgb named[] = {{255, 255, 255}, {236, 233, 216}, {172, 168, 153}, {113, 111, 100},
                         {0, 0, 0},       {49, 106, 197},  {255, 255, 255}, {61, 149, 255},
                         {0, 0, 238},     {214, 48, 49},   {39, 174, 96},   {241, 196, 15}};
    for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) p[i] = named[i];
    for (int i = 12; i < 31; ++i)
        p[size_t(i)] = Rgb{uint8_t(i * 8), uint8_t(255 - i * 6), uint8_t(i * 5)};
    p[kUiTransparent] = Rgb{255, 0, 255};
    return p;
}

// Title and menu take the top 42 rows, where the sidebar and text pane begin. The pane ends 8
// pixels above the buttons, whose positions count from the right and bottom edges. Parts that fall
// outside a small screen are clipped.
Canvas ui_screen(int width, int height, uint64_t seed) {
    Rng rng(seed);
    Canvas c(width, height, kUiFace);
    paint_title(c, rng);
    draw_words(c, 8, 28, width - 8, kUiBlack, rng); // menu bar
    int sidebar = width / 4;
    int buttons_top = height - 34;
    paint_sidebar(c, sidebar, rng);
    paint_text_pane(c, sidebar + 6, buttons_top - 4, rng);
    draw_button(c, width - 190, buttons_top + 4, 84, 24, rng);
    draw_button(c, width - 96, buttons_top + 4, 84, 24, rng);
    return c;
}

void draw_pointer(Canvas &c, int x, int y) {
    for (int r = 0; r < 19; ++r) {
        // The arrow widens to 10 pixels at row 12, then drops to 8 and narrows by one per row to 3
        // at row 18, which is drawn all black to close the outline.
        int len = r < 13 ? r * 3 / 4 + 1 : 13 - r + 8;
        len = std::min(len, 12);
        for (int i = 0; i < len; ++i) {
            int px = x + i, py = y + r;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
            bool edge = i == 0 || i == len - 1 || r == 18;
            c.at(px, py) = edge ? kUiBlack : kUiWhite;
        }
    }
}

} // namespace bench
