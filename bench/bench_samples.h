// The benchmark's own sample pictures, built with the project's encoder so that the bench does
// not depend on files from elsewhere. Each sample stands for one kind of GIF that people
// actually decode (a dithered photo, a flat UI screenshot, a sprite animation, a screen
// recording, ...). Everything is deterministic: the same program writes the same bytes.
#ifndef GIF_BENCH_SAMPLES_H
#define GIF_BENCH_SAMPLES_H

#include <string>
#include <vector>

#include "gif_encoder.h"

namespace bench {

struct SampleRecipe {
    const char *name; // file stem: <name>.gif
    const char *what; // one line for the listing
    gifhost::GifStream (*make)();
};

// All samples, in the order the bench lists them.
const std::vector<SampleRecipe> &sample_recipes();

} // namespace bench

#endif
