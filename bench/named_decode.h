// One decoder of the bench chosen by name, set up to decode one file again and again: what the
// instruction counters (callgrind on x86, the TCG plugin under qemu-arm) measure, one decode at
// a time after a first one that puts the library's blocks and picture in place.
#ifndef GIF_BENCH_NAMED_DECODE_H
#define GIF_BENCH_NAMED_DECODE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "giflib_canvas.h"
#include "lib_runner.h"

namespace bench {

// "giflib stb lib lib565 lib666 libfit libxrgb libargb libfitxrgb libfitargb": every name
// NamedDecode knows.
extern const char kDecoderNames[];

class NamedDecode {
  public:
    // `data` must outlive the object.
    NamedDecode(const uint8_t *data, size_t size, const std::string &decoder);
    bool known() const { return bool(decode_); }
    // The library's configurations: empty when its picture after every frame equals giflib's
    // composition, else what differs. Other decoders: empty (giflib is the reference).
    std::string check();
    // One whole decode (and composition) of the file; false when the decoder failed.
    bool run() { return decode_(); }
    // Frames and frame pixels (sum of width x height) as giflib reads the file.
    int frames() const { return reference_.frames(); }
    uint64_t frame_pixels() const { return reference_.frame_pixels(); }

  private:
    const uint8_t *data_;
    size_t size_;
    GiflibStream reference_;
    std::vector<uint8_t> canvas_; // giflib's, reused like the library's picture
    std::unique_ptr<LibRunner> lib_;
    std::function<bool()> decode_;
};

} // namespace bench

#endif
