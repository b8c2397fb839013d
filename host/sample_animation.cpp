// A 96 x 64 scene: sky and meadow with a sun, a red ball that bounces and is cleared to the
// background, a purple ball (local table) that is restored to what lay under it, an interlaced
// flag, and a last frame that keeps everything.
#include "sample_animation.h"

namespace gifhost {

namespace {

enum : uint8_t {
    kSky = 0,
    kDeepSky = 1,
    kWhite = 2,
    kYellow = 3,
    kOrange = 4,
    kRed = 5,
    kGreen = 6,
    kDarkGreen = 7,
    kBrown = 8,
    kBlack = 9,
    kGrey = 10,
    kPink = 11,
    kPurple = 12,
    kCyan = 13,
    kLightGrey = 14,
    kKey = 15 // kKey: the transparent index of the sprites
};

const std::vector<Rgb> kPalette = {
    {120, 180, 235}, {40, 90, 190},  {255, 255, 255}, {250, 220, 40},
    {245, 140, 30},  {220, 40, 40},  {80, 180, 70},   {30, 110, 40},
    {130, 80, 40},   {0, 0, 0},      {128, 128, 128}, {245, 160, 190},
    {130, 60, 170},  {90, 220, 230}, {210, 210, 210}, {255, 0, 255}};

constexpr int kWidth = 96, kHeight = 64;

bool inside_circle(int x, int y, int cx, int cy, int r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

std::vector<uint8_t> scene() {
    std::vector<uint8_t> px(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t c = y < 12 ? kDeepSky : kSky;
            if (y >= 48) c = ((x / 4 + y / 4) % 2) ? kGreen : kDarkGreen;
            if (inside_circle(x, y, 80, 12, 8)) c = kYellow;
            px[y * kWidth + x] = c;
        }
    }
    return px;
}

// A round sprite on the transparent key; `shade` marks a highlight at its upper left.
std::vector<uint8_t> ball(int size, uint8_t body, uint8_t shade) {
    std::vector<uint8_t> px(size * size, kKey);
    const int c = size / 2, r = size / 2 - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside_circle(x, y, c, c, r)) continue;
            px[y * size + x] = inside_circle(x, y, c - r / 2, c - r / 2, r / 3) ? shade : body;
        }
    }
    return px;
}

std::vector<uint8_t> flag(int w, int h) {
    std::vector<uint8_t> px(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t c = (y / 4) % 2 ? kWhite : kRed;
            if (x < w / 3 && y < h / 2) c = kDeepSky;
            if (x == 0) c = kBrown; // the pole
            px[y * w + x] = c;
        }
    }
    return px;
}

// Two letters "OK" in black on light grey.
std::vector<uint8_t> label() {
    static const char *rows[] = {
        "..........................", "..#####.....##....##......", ".##...##....##...##.......",
        ".##...##....##..##........", ".##...##....####..........", ".##...##....##..##........",
        ".##...##....##...##.......", "..#####.....##....##......", ".........................."};
    std::vector<uint8_t> px;
    for (const char *r : rows) {
        for (const char *p = r; *p; ++p) px.push_back(*p == '#' ? kBlack : kLightGrey);
    }
    return px;
}

GifFrame sprite(uint16_t left, uint16_t top, std::vector<uint8_t> px, uint16_t size) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = f.height = size;
    f.indices = std::move(px);
    f.has_gce = true;
    f.transparent = true;
    f.transparent_index = kKey;
    return f;
}

} // namespace

GifStream sample_animation() {
    GifStream s;
    s.width = kWidth;
    s.height = kHeight;
    s.global_table = kPalette;
    s.background = kSky;
    s.loop_count = 0;
    s.comments = {"lib_gif_dec_arm11_elinux sample animation"};

    GifFrame bg;
    bg.width = kWidth;
    bg.height = kHeight;
    bg.indices = scene();
    bg.has_gce = true;
    bg.delay = 50;
    bg.disposal = 1; // keep
    s.frames.push_back(bg);

    GifFrame red = sprite(10, 30, ball(16, kRed, kPink), 16);
    red.delay = 20;
    red.disposal = 2; // cleared to the background before the next frame
    s.frames.push_back(red);

    // Local table: same layout as the global one, but the body colour is purple.
    GifFrame purple = sprite(30, 26, ball(16, kRed, kPink), 16);
    purple.local_table = kPalette;
    purple.local_table[kRed] = kPalette[kPurple];
    purple.delay = 20;
    purple.disposal = 3; // restore to what lay under it
    s.frames.push_back(purple);

    GifFrame flag_frame;
    flag_frame.left = 56;
    flag_frame.top = 20;
    flag_frame.width = 32;
    flag_frame.height = 24;
    flag_frame.indices = flag(32, 24);
    flag_frame.interlaced = true;
    flag_frame.has_gce = true;
    flag_frame.delay = 0; // browsers show 10
    s.frames.push_back(flag_frame);

    GifFrame orange = sprite(44, 34, ball(12, kOrange, kYellow), 12);
    orange.delay = 1; // browsers show 10
    orange.disposal = 2;
    s.frames.push_back(orange);

    GifFrame ok;
    ok.left = 4;
    ok.top = 50;
    ok.width = 26;
    ok.height = 9;
    ok.indices = label();
    ok.has_gce = true;
    ok.delay = 100;
    ok.disposal = 1;
    s.frames.push_back(ok);
    return s;
}

std::vector<uint8_t> sample_animation_bytes() { return encode_gif(sample_animation()); }

} // namespace gifhost
