// stb_image as a user would call it: the animation entry point for streams with several
// frames (it returns every composed frame), the plain one for stills, RGB output.
#ifndef GIF_BENCH_STB_DECODE_H
#define GIF_BENCH_STB_DECODE_H

#include <stddef.h>
#include <stdint.h>

namespace bench {

// Decodes and frees the result. Returns the number of frames decoded, 0 when stb refused.
int stb_decode(const uint8_t *data, size_t size, bool animated);

} // namespace bench

#endif
