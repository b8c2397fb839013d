// This library through the host layer, in the configurations the bench times. A runner keeps
// its Decoder (blocks and picture) for as long as it lives: after the first decode of a file,
// decoding it again allocates nothing, so the timed loop measures decoding alone.
#ifndef GIF_BENCH_LIB_RUNNER_H
#define GIF_BENCH_LIB_RUNNER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "gif_host.h"
#include "gif_source.h"

namespace bench {

class GiflibStream;

enum class LibMode { kRgb888, kRgb565, kBgr666, kFitHalf, kXrgb, kArgb, kFitXrgb, kFitArgb };
const int kLibModes = 8;
// "lib", "lib565", "lib666", "libfit", "libxrgb", "libargb", "libfitxrgb", "libfitargb"
const char *lib_mode_name(LibMode mode);

struct LibCheck {
    bool ok = false;     // every frame equal to giflib's composition
    std::string message; // why not
};

class LibRunner {
  public:
    LibRunner(const uint8_t *data, size_t size, LibMode mode);
    // Decodes every frame once: GIFD_END_OF_STREAM on success, else the failing status.
    int32_t run();
    // Decodes every frame, comparing the picture after each with giflib's composition.
    LibCheck check(const GiflibStream &reference);
    size_t allocations() const { return decoder_.memory().allocations; }
    int32_t frames() const { return decoder_.frames_decoded(); }

  private:
    gifhost::MemorySource source_;
    gifhost::Options options_;
    gifhost::Decoder decoder_;
};

} // namespace bench

#endif
