// This library through the host layer, in the configurations the bench times. A runner keeps
// its Decoder (blocks and picture) for as long as it lives: after the first decode of a file,
// decoding it again allocates nothing, so the timed loop measures decoding alone.
#ifndef GIF_BENCH_LIB_RUNNER_H
#define GIF_BENCH_LIB_RUNNER_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "gif_host.h"
#include "gif_source.h"

namespace bench {

class GiflibStream;

// A configuration of the library as the benches run it: its name in tables and on command
// lines, the output format, and whether the picture is reduced to fit half the screen.
// `arm_default`: counted by `make bench-arm` (unless its DECODERS name others).
struct LibConfig {
    const char *name;
    int32_t output_format;
    bool fit_half;
    bool arm_default;
};
// Every configuration; the first kLibModes are LibMode's, in its order (the x86 timing table's
// columns). A row added at the end is known to gif_bench_arm and counted by make bench-arm.
extern const LibConfig kLibConfigs[];
extern const int kLibConfigCount;
const LibConfig *find_lib_config(const std::string &name); // null when unknown

enum class LibMode { kRgb888, kRgb565, kBgr666, kFitHalf, kXrgb, kArgb, kFitXrgb, kFitArgb };
const int kLibModes = 8;
// "lib", "lib565", "lib666", "libfit", "libxrgb", "libargb", "libfitxrgb", "libfitargb"
const char *lib_mode_name(LibMode mode);

struct LibCheck {
    bool ok = false;     // every frame equal to giflib's composition
    std::string message; // why not
};

// Where one entry of the memory table lay: its address and the largest size any frame asked
// for there (null and 0 when no frame used the entry).
struct BlockExtent {
    const void *base = nullptr;
    size_t size = 0;
};

class LibRunner {
  public:
    LibRunner(const uint8_t *data, size_t size, LibMode mode);
    LibRunner(const uint8_t *data, size_t size, const LibConfig &config);
    // Decodes every frame once: GIFD_END_OF_STREAM on success, else the failing status.
    // `after_open`, when given, is called between the stream's setup and the first frame (the
    // host layer's initial fill, where it makes one, comes with the first frame).
    int32_t run(const std::function<void()> &after_open = nullptr);
    // Decodes every frame, comparing the picture after each with giflib's composition; it
    // also records where the blocks lay (block_extents).
    LibCheck check(const GiflibStream &reference);
    size_t allocations() const { return decoder_.memory().allocations; }
    int32_t frames() const { return decoder_.frames_decoded(); }
    const gifhost::Decoder &decoder() const { return decoder_; }
    // After check(): every entry of the memory table as the last frames left it; the blocks
    // only grow, so the decodes after check() use these same addresses.
    const BlockExtent *block_extents() const { return extents_; }

  private:
    gifhost::MemorySource source_;
    gifhost::Options options_;
    gifhost::Decoder decoder_;
    BlockExtent extents_[GIF_MEM_TABLE_ENTRIES];
    void note_extents();
};

} // namespace bench

#endif
