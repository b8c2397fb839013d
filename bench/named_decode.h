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
#include <utility>
#include <vector>

#include "giflib_canvas.h"
#include "lib_runner.h"

namespace bench {

// "giflib stb lib lib565 ...": every name NamedDecode knows (the peers, then kLibConfigs).
std::string decoder_names();
// The decoders make bench-arm counts by default: the peers and the configurations marked so.
std::string arm_default_decoders();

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
    // Called in every later run() with 1 where the initial fill of the picture begins and
    // with 2 where the drawing of the frames begins: the library calls it with 2 after the
    // stream's setup (the host layer makes its initial fill, where the first frame leaves
    // it visible, inside the first frame's call, so it counts with the frames), giflib with 1
    // after DGifSlurp and with 2 after its canvas's fill; stb_image never calls it.
    void set_phase_hook(std::function<void(int)> hook) { phase_hook_ = std::move(hook); }
    // giflib's canvas (empty for the others); after the first run() it stays where it is.
    const std::vector<uint8_t> &canvas() const { return canvas_; }
    // The library's runner (null for the peers).
    const LibRunner *lib() const { return lib_.get(); }
    // Frames and frame pixels (sum of width x height) as giflib reads the file.
    int frames() const { return reference_.frames(); }
    uint64_t frame_pixels() const { return reference_.frame_pixels(); }
    const GiflibStream &reference() const { return reference_; }

  private:
    const uint8_t *data_;
    size_t size_;
    GiflibStream reference_;
    std::vector<uint8_t> canvas_; // giflib's, reused like the library's picture
    std::unique_ptr<LibRunner> lib_;
    std::function<bool()> decode_;
    std::function<void(int)> phase_hook_;
};

} // namespace bench

#endif
