// A tiny bitmap font for the labels of the contact sheet: 5 x 7 pixel glyphs for the digits and
// "#", "m", "s", "-" and the blank; anything else is drawn as a blank.
#ifndef GIFDEC_TOOLS_FONT_H
#define GIFDEC_TOOLS_FONT_H

#include <stdint.h>

#include <string>

namespace gifdec {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Width in pixels of `text` drawn with draw_text.
int text_width(const std::string &text);

// Draws `text` with its top-left corner at (x, y) into an 8-bit RGB image of width x height
// pixels; pixels outside the image are skipped.
void draw_text(uint8_t *rgb, int width, int height, int x, int y, const std::string &text,
               const uint8_t color[3]);

} // namespace gifdec

#endif
