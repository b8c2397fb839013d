// PNG files through libpng's simplified interface (no setjmp in our code).
//
// A picture of at most 256 distinct colours (alpha included) is written as a palette PNG,
// anything else as true colour; both with libpng's setting for speed over size. GIF frames
// nearly always fit a palette, which makes the file about a third the size and, with less to
// compress, faster to write.
#ifndef GIFDEC_TOOLS_PNG_WRITER_H
#define GIFDEC_TOOLS_PNG_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

namespace gifdec {

struct PngPicture {
    uint32_t width = 0, height = 0;
    const uint8_t *rgb = nullptr;   // width x height pixels of 8-bit R, G, B, rows back to back
    const uint8_t *alpha = nullptr; // width x height bytes, or null for an opaque picture
};

// Reusable scratch of the writer, so a run of frames allocates once.
struct PngScratch {
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgba;
};

// Writes the picture. Returns false with libpng's reason in *error.
bool write_png(const std::string &path, const PngPicture &picture, PngScratch *scratch,
               std::string *error);

} // namespace gifdec

#endif
