// Turns pictures of any output format into plain 8-bit R, G, B, for writing image files and for
// comparing pictures across formats. Reduced channels are widened by repeating their top bits,
// so white stays 255 and the loss of the low bits remains visible as banding.
#ifndef GIFHOST_PIXEL_EXPAND_H
#define GIFHOST_PIXEL_EXPAND_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace gifhost {

// `count` pixels of `format` at `pixels` to 3 x count bytes R, G, B at `rgb`. Returns false
// (writing nothing) for an unknown format.
bool expand_to_rgb888(const uint8_t *pixels, size_t count, int32_t format, uint8_t *rgb);

// The same into a new vector (empty for an unknown format).
std::vector<uint8_t> to_rgb888(const uint8_t *pixels, size_t count, int32_t format);

} // namespace gifhost

#endif
