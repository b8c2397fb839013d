// PNG files through libpng's simplified interface (no setjmp in our code).
#ifndef GIFDEC_TOOLS_PNG_WRITER_H
#define GIFDEC_TOOLS_PNG_WRITER_H

#include <stdint.h>

#include <string>

namespace gifdec {

// Writes width x height pixels of 8-bit R, G, B (rows back to back). Returns false with
// libpng's reason in *error.
bool write_png_rgb(const std::string &path, uint32_t width, uint32_t height, const uint8_t *rgb,
                   std::string *error);

} // namespace gifdec

#endif
