/*
 * Draws short labels by looking up each character's bitmap in a fixed table and colouring one
 * pixel for each set bit. Measuring and drawing use the same advance per character, so a width
 * computed for the layout matches what is drawn later. Background pixels are left as they were.
 */
#include "font.h"

namespace gifdec {

namespace {

struct Glyph {
    char c;
    uint8_t rows[kGlyphHeight]; // bit 4 is the leftmost pixel
};

const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

const Glyph *find(char c) {
    for (const Glyph &g : kGlyphs) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

} // namespace

// The last character needs no gap after it: three characters take 3 * 6 - 1 = 17 pixels.
int text_width(const std::string &text) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

void draw_text(uint8_t *rgb, int width, int height, int x, int y, const std::string &text,
               const uint8_t color[3]) {
    for (size_t i = 0; i < text.size(); ++i, x += kGlyphAdvance) {
        const Glyph *g = find(text[i]);
        // A character without a glyph draws nothing, but the loop header still advances x, which
        // is how a blank works.
        if (!g) continue;
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Column 0 tests bit 4 and column 4 tests bit 0, so a row of 0x11 lights the two
                // outer pixels.
                if (!(g->rows[row] & (0x10 >> col))) continue;
                const int px = x + col, py = y + row;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                uint8_t *p = rgb + 3 * (static_cast<size_t>(py) * width + px);
                p[0] = color[0];
                p[1] = color[1];
                p[2] = color[2];
            }
        }
    }
}

} // namespace gifdec
