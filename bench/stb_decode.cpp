// The one translation unit that holds stb_image's implementation. It is third-party code, so
// it is built without the project's warning flags.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "stb_decode.h"

namespace bench {

int stb_decode(const uint8_t *data, size_t size, bool animated) {
    int w = 0, h = 0, frames = 1, comp = 0;
    stbi_uc *pixels = nullptr;
    if (animated) {
        int *delays = nullptr;
        pixels = stbi_load_gif_from_memory(data, int(size), &delays, &w, &h, &frames, &comp, 3);
        stbi_image_free(delays);
    } else {
        pixels = stbi_load_from_memory(data, int(size), &w, &h, &comp, 3);
    }
    if (!pixels) return 0;
    stbi_image_free(pixels);
    return frames;
}

} // namespace bench
