// Painters for the benchmark samples: a seeded generator, a photo-like picture quantised to a
// fixed 256-colour palette with noise dithering, and an indexed canvas with flat UI elements and
// text-like glyph runs.
#ifndef GIF_BENCH_SAMPLE_PAINT_H
#define GIF_BENCH_SAMPLE_PAINT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "gif_encoder.h"

namespace bench {

// splitmix64: tiny, fast, and the same sequence on every platform.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint32_t next();
    int below(int n); // 0..n-1
    double unit();    // [0, 1)
};

// The photo palette: 6 red x 7 green x 6 blue levels plus 4 extra greys (256 entries).
std::vector<gifhost::Rgb> photo_palette();

// A smooth landscape-like picture (sky gradient, soft discs, textured ground) quantised to
// photo_palette() with random dither noise, so neighbouring pixels rarely repeat for long and
// the LZW strings stay as short as in a real dithered photograph.
std::vector<uint8_t> photo_indices(int width, int height, uint64_t seed);

// An indexed picture being painted.
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), px(size_t(w) * size_t(h), fill) {}
    uint8_t &at(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    void fill(int x, int y, int w, int h, uint8_t c);  // clipped
    void frame(int x, int y, int w, int h, uint8_t c); // 1-pixel outline, clipped
};

// Text-like detail: glyph cells of 6 x 9 pixels (a 5 x 7 bitmap and spacing). The glyphs are
// fixed pseudo-random bitmaps; words are 2..9 glyphs long. Returns the x after the last glyph.
int draw_glyph(Canvas &c, int x, int y, int glyph, uint8_t ink);
int draw_words(Canvas &c, int x, int y, int max_width, uint8_t ink, Rng &rng);

// The UI palette (32 entries; index 31 is kept free for transparency) and a desktop-application
// screenshot painted with it: title bar, menu, sidebar list, text pane, buttons, icons.
enum UiColor : uint8_t {
    kUiWhite = 0,
    kUiFace = 1,
    kUiShadow = 2,
    kUiDark = 3,
    kUiBlack = 4,
    kUiTitle = 5,
    kUiTitleText = 6,
    kUiSelect = 7,
    kUiLink = 8,
    kUiRed = 9,
    kUiGreen = 10,
    kUiYellow = 11,
    kUiTransparent = 31
};
std::vector<gifhost::Rgb> ui_palette();
Canvas ui_screen(int width, int height, uint64_t seed);

// A mouse pointer (12 x 19) drawn with black outline and white fill.
void draw_pointer(Canvas &c, int x, int y);

} // namespace bench

#endif
