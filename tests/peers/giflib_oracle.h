// giflib as an independent reader for the peer tests: a byte vector read whole with DGifSlurp,
// and what giflib found in it copied out, so that no test has to hold giflib's handle or walk
// its records.
//
// Also the rules by which this library refuses streams that giflib takes, shared by the tests
// that compare the two, and the sorted listing of a corpus folder they run over.
#ifndef GIFDEC_TESTS_PEERS_GIFLIB_ORACLE_H
#define GIFDEC_TESTS_PEERS_GIFLIB_ORACLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace giflib_oracle {

using Bytes = std::vector<uint8_t>;
using Colour = std::array<uint8_t, 3>;   // R, G, B
using ColourTable = std::vector<Colour>; // every entry giflib holds; empty: no table

// An extension block as giflib keeps it: the function code (CONTINUE_EXT_FUNC_CODE for the
// sub-blocks after the first) and the sub-block's bytes.
struct Extension {
    int function;
    Bytes bytes;
};

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    ColourTable local_table;
    Bytes raster;                      // width x height indices, display order
    std::vector<Extension> extensions; // those giflib saw before this image, in order

    // The graphic control of the last graphic control extension before the image (the one
    // that counts when there are several); the defaults where there is none or giflib could
    // not read it.
    bool has_gcb = false;
    int delay = 0;
    int transparent = -1; // index, or -1
    int disposal = 0;
    bool user_input = false;
    bool odd_gce = false; // a graphic control block whose size is not 4
};

struct Stream {
    bool accepted = false; // DGifOpen and DGifSlurp both succeeded
    int open_error = 0;    // giflib's error code when DGifOpen failed
    int slurp_error = 0;   // giflib's error code when DGifSlurp failed
    int width = 0, height = 0;
    int color_resolution = 0; // as giflib reports it: the header's field plus 1
    int background = 0;
    int aspect = 0;
    ColourTable global_table;
    std::vector<Frame> frames;
};

// giflib's reading of `bytes`; `accepted` false (with the error code) when giflib refuses them.
Stream slurp(const Bytes &bytes);

// The colour table a frame is drawn with: its local table, else the global one.
const ColourTable &table_in_effect(const Stream &stream, const Frame &frame);

// Whether a refusal by this library is one of its documented rules for a stream giflib took:
// a screen of width or height 0 or above 32767 (refused while opening), a frame above 32767
// pixels, or a graphic control block whose size is not 4. `frames_done` is the number of frames
// the library got through before `status`.
bool documented_refusal(const Stream &stream, bool in_open, int32_t status, size_t frames_done);

// The regular files in `dir`, sorted by path.
std::vector<std::string> files_in(const std::string &dir);

} // namespace giflib_oracle

#endif
