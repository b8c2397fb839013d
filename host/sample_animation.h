// The project's own sample animation: small, made here, and covering what a viewer has to get
// right: a loop extension, a comment, transparency, restore to background, restore to previous,
// an interlaced frame, a local colour table, delays of 0 and 1 (shown as 10 by browsers).
#ifndef GIFHOST_SAMPLE_ANIMATION_H
#define GIFHOST_SAMPLE_ANIMATION_H

#include <stdint.h>

#include <vector>

#include "gif_encoder.h"

namespace gifhost {

// The animation as encoder input (tests read the expected frame attributes from it).
GifStream sample_animation();
// The encoded stream.
std::vector<uint8_t> sample_animation_bytes();

} // namespace gifhost

#endif
