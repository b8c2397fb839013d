/*
 * Builds the pictures of the benchmark set in memory as GifStream values, one builder function per
 * recipe. The stills wrap a single generated index array and a palette. The sprite animation
 * computes each frame from its number alone, while the screen recording carries canvases from step
 * to step and stores only what changed. Fixed seeds and frame numbers drive all the variation.
 */
#include "bench_samples.h"

#include <math.h>

#include <algorithm>

#include "sample_paint.h"

namespace bench {

using gifhost::GifFrame;
using gifhost::GifStream;
using gifhost::Rgb;

namespace {

GifStream photo_still() {
    return gifhost::single_frame(1920, 1080, photo_indices(1920, 1080, 0x5EED0001ull),
                                 photo_palette());
}

GifStream ui_still() {
    return gifhost::single_frame(800, 480, ui_screen(800, 480, 0x5EED0002ull).px, ui_palette());
}

GifStream interlaced_still() {
    GifStream s =
        gifhost::single_frame(1024, 768, photo_indices(1024, 768, 0x5EED0003ull), photo_palette());
    s.frames[0].interlaced = true;
    return s;
}

// Every pixel independent: almost every code adds a string of two, so the 4096-entry table
// fills after about 3800 codes and the stream is cleared again and again.
GifStream noise_still() {
    return gifhost::single_frame(1000, 1000, gifhost::noise_indices(1000, 1000, 256, 0x5EED0004u),
                                 gifhost::palette_ramp(256));
}

// ---- Sprite animation: 500 x 500, 30 frames ------------------------------------------------

const uint8_t kSpriteTransparent = 63;

// 48 background shades, 15 ring colours and one last entry make 64 colours, so the last index is
// 63, which is kSpriteTransparent. Drawing code relies on this layout: background in 0..47,
// sprites in 48..62.
std::vector<Rgb> sprite_palette() {
    std::vector<Rgb> p;
    for (int i = 0; i < 48; ++i) // background shades: dusk blue to orange
        p.push_back(Rgb{uint8_t(30 + i * 4), uint8_t(40 + i * 3), uint8_t(160 - i * 2)});
    for (int i = 0; i < 15; ++i) // sprite rings
        p.push_back(Rgb{uint8_t(255 - i * 12), uint8_t(i * 17), uint8_t(90 + i * 10)});
    p.push_back(Rgb{255, 0, 255});
    return p;
}

std::vector<uint8_t> sprite_background(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // band is 0..39 and stripe 0..3, so their sum stays at 42 or below and the sun's shade
            // 47 appears nowhere else.
            int band = y * 40 / h;
            int stripe = ((x + 2 * y) / 23) % 4;
            float dx = float(x - 330), dy = float(y - 170);
            bool sun = dx * dx + dy * dy < 70.0f * 70.0f;
            px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(sun ? 47 : std::min(47, band + stripe));
        }
    return px;
}

// Frame k's sprite: a ringed disc with a cut-out, transparent around it; every fifth frame an
// opaque striped panel instead, so both composition paths occur.
GifFrame sprite_frame(int k, int screen) {
    GifFrame f;
    // Sizes run from 100 to 259: k = 1 gives 153, and k = 3 gives 100 + 159 = 259. All are smaller
    // than the 500-pixel screen, which the clamping of left and top needs.
    int size = 100 + (k * 53) % 160;
    int cx = screen / 2 + int(170 * sinf(float(k) * 0.37f));
    int cy = screen / 2 + int(150 * cosf(float(k) * 0.23f));
    // The clamp keeps the whole square on the screen, even when the path of the centre would push
    // an edge past it.
    int left = std::min(screen - size, std::max(0, cx - size / 2));
    int top = std::min(screen - size, std::max(0, cy - size / 2));
    f.left = uint16_t(left);
    f.top = uint16_t(top);
    f.width = f.height = uint16_t(size);
    bool opaque = k % 5 == 0;
    f.indices.resize(size_t(size) * size_t(size));
    float r = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half pixel measures from pixel centres, so the disc is symmetric within its
            // square.
            float dx = float(x) - r + 0.5f, dy = float(y) - r + 0.5f;
            float d = sqrtf(dx * dx + dy * dy);
            // The remainder keeps the colour in 48..62, so a drawn pixel never takes the
            // transparent index by accident.
            uint8_t c = uint8_t(48 + (int(d / 6) + k) % 15);
            // The panel test comes first, so a panel has no transparent pixels. In a disc, the
            // corners outside radius r and the right half of the inner 30% are cut out.
            if (opaque)
                c = uint8_t(48 + ((x + k * 3) / 9 + y / 17) % 15);
            else if (d >= r || (d < r * 0.3f && dx > 0))
                c = kSpriteTransparent;
            f.indices[size_t(y) * size_t(size) + size_t(x)] = c;
        }
    f.has_gce = true;
    f.delay = 4;
    f.transparent = !opaque;
    f.transparent_index = kSpriteTransparent;
    // Disposal 2 clears the frame's area before the next one is drawn, while 1 leaves the picture
    // in place; frames 3, 6, 9 and so on use 2.
    f.disposal = k % 3 == 0 ? 2 : 1;
    if (k % 7 == 0) { // a few frames bring their own palette
        f.local_table = sprite_palette();
        // The end is exclusive: entries 48 to 62 are reversed and 63 stays put, so the transparent
        // index means the same in local and global tables.
        std::reverse(f.local_table.begin() + 48, f.local_table.begin() + 63);
    }
    return f;
}

GifStream sprite_animation() {
    const int n = 500;
    GifStream s;
    s.width = s.height = n;
    s.global_table = sprite_palette();
    s.loop_count = 0;
    GifFrame bg;
    bg.width = bg.height = n;
    bg.indices = sprite_background(n, n);
    bg.has_gce = true;
    bg.delay = 4;
    bg.disposal = 1;
    s.frames.push_back(bg);
    // Starts at 1 because the background is frame 0, which makes 30 frames in all.
    for (int k = 1; k < 30; ++k) s.frames.push_back(sprite_frame(k, n));
    return s;
}

// ---- Screen recording: 472 x 298, 380 frames -------------------------------------------------

// What a screen recorder writes: a first full frame, then only the bounding box of the pixels
// that changed (typing, the pointer moving, a menu opening and closing); every other frame
// marks unchanged pixels inside the box transparent, as the smarter recorders do.
class ScreenRecording {
  public:
    ScreenRecording(int w, int h)
        : base_(ui_screen(w, h, 0x5EED0005ull)), content_(base_), shown_(base_) {
        stream_.width = uint16_t(w);
        stream_.height = uint16_t(h);
        stream_.global_table = ui_palette();
        stream_.loop_count = 0;
        draw_pointer(shown_, px_, py_);
        push_frame(0, 0, w, h, false);
    }

    // Call this once, as it moves the stream out. The constructor has already pushed frame 0, so
    // take(380) adds 379 steps.
    GifStream take(int frames) {
        for (int k = 1; k < frames; ++k) step(k);
        return std::move(stream_);
    }

  private:
    void step(int k) {
        // The menu opens at k = 20, 60, 100 and closes 15 steps later. On other steps a glyph is
        // typed unless k is a multiple of 3, when only the pointer moves.
        if (k % 40 == 20)
            open_menu(k);
        else if (k % 40 == 35)
            restore_menu_area();
        else if (k % 3 != 0)
            type_glyph(k);
        px_ = 60 + int(150 + 140 * sinf(float(k) * 0.05f));
        py_ = 40 + int(100 + 90 * sinf(float(k) * 0.031f));
        // The pointer goes onto a copy, so content_ stays free of it and no old pointer has to be
        // erased.
        Canvas next = content_;
        draw_pointer(next, px_, py_);
        emit_diff(next, k % 2 == 0);
        shown_ = std::move(next);
    }

    void open_menu(int k) {
        content_.fill(200, 60, 110, 90, kUiFace);
        content_.frame(200, 60, 110, 90, kUiDark);
        // Seeding with the frame number gives each opening its own random sequence, yet the same
        // one on every run.
        Rng rng{uint64_t(k)};
        for (int y = 68; y < 140; y += 14) draw_words(content_, 210, y, 300, kUiBlack, rng);
    }

    void restore_menu_area() {
        // These bounds must match the rectangle open_menu fills: 200 + 110 = 310 and 60 + 90 =
        // 150. The pixels come from base_, so text typed inside that area is wiped too.
        for (int y = 60; y < 150; ++y)
            for (int x = 200; x < 310; ++x) content_.at(x, y) = base_.at(x, y);
    }

    void type_glyph(int k) {
        // On the 472 x 298 canvas a line wraps once the cursor passes x = 432, and typing returns
        // to the top once it passes y = 238.
        if (cursor_x_ > content_.width - 40) cursor_x_ = 130, cursor_y_ += 13;
        if (cursor_y_ > content_.height - 60) cursor_y_ = 60;
        // Later passes type over earlier text, so the cell is blanked before the glyph is drawn.
        content_.fill(cursor_x_, cursor_y_ - 1, 6, 9, kUiWhite);
        cursor_x_ = draw_glyph(content_, cursor_x_, cursor_y_, k * 7, kUiBlack);
        if (k % 7 == 0) cursor_x_ += 4; // a space between words
    }

    void emit_diff(const Canvas &next, bool transparent) {
        // The box starts inside out, so the first differing pixel sets all four sides, and x1
        // still at -1 means that none was found.
        int x0 = next.width, y0 = next.height, x1 = -1, y1 = -1;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x)
                if (next.at(x, y) != shown_.at(x, y))
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                    y1 = std::max(y1, y);
        if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: a 1 x 1 frame keeps the timing
        // push_frame takes its pixels from shown_, so the new picture must be stored there first;
        // keep holds the old one for finding unchanged pixels.
        Canvas keep = shown_;
        shown_ = next;
        push_frame(x0, y0, x1 - x0 + 1, y1 - y0 + 1, transparent, &keep);
    }

    void push_frame(int x, int y, int w, int h, bool transparent, const Canvas *before = nullptr) {
        GifFrame f;
        f.left = uint16_t(x);
        f.top = uint16_t(y);
        f.width = uint16_t(w);
        f.height = uint16_t(h);
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) {
                uint8_t c = shown_.at(xx, yy);
                // The first frame passes no earlier canvas and so stays fully opaque.
                if (transparent && before && before->at(xx, yy) == c) c = kUiTransparent;
                f.indices.push_back(c);
            }
        f.has_gce = true;
        f.delay = 10;
        f.disposal = 1;
        f.transparent = transparent;
        f.transparent_index = kUiTransparent;
        stream_.frames.push_back(std::move(f));
    }

    // base_ is the untouched screen, content_ adds typing and menus, and shown_ is the last frame
    // sent, pointer included. Keep base_ first: members are initialised in this order and the
    // other two copy it.
    Canvas base_, content_, shown_;
    GifStream stream_;
    int px_ = 200, py_ = 120;
    int cursor_x_ = 130, cursor_y_ = 60;
};

GifStream screen_recording() { return ScreenRecording(472, 298).take(380); }

} // namespace

const std::vector<SampleRecipe> &sample_recipes() {
    // The table is built on the first call and lives until exit, so the returned reference stays
    // valid. It holds function pointers; a picture is generated only when its make is called.
    static const std::vector<SampleRecipe> recipes = {
        {"photo_1920x1080", "photo-like still, 256 colours, noise dithered", photo_still},
        {"ui_800x480", "flat UI screenshot, 32 colours, text-like detail", ui_still},
        {"sprites_500x500x30", "animation, 30 frames, transparency, disposal 1/2, sub-rectangles",
         sprite_animation},
        {"screencap_472x298x380", "screen recording, 380 small-change frames", screen_recording},
        {"interlaced_1024x768", "interlaced photo-like still", interlaced_still},
        {"noise_1000x1000", "random pixels, 256 colours: fills the LZW table", noise_still},
    };
    return recipes;
}

} // namespace bench
