// Host-side GIF writer used by the tests, the sample generator, fuzz seeds and
// the benchmarks. It has no dependency besides the C++ standard library, so it
// also runs in the ARM11 (qemu) test build.
//
// Besides well-formed GIF87a/GIF89a streams it can produce deliberately odd
// ones (missing clear or end codes, a table that is never cleared once full,
// tiny sub-blocks, verbatim image data, no trailer) because decoders have to
// cope with all of them.
#ifndef GIFHOST_GIF_ENCODER_H
#define GIFHOST_GIF_ENCODER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace gifhost {

struct Rgb {
    uint8_t r, g, b;
};

inline bool operator==(const Rgb &a, const Rgb &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const Rgb &a, const Rgb &b) { return !(a == b); }

// One image descriptor with its optional graphic control extension.
struct GifFrame {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    // width*height indices, row-major in display order. For an interlaced frame
    // the rows are reordered into the four-pass order when written (only when
    // the vector holds exactly width*height entries; otherwise it is encoded
    // as given, which lets tests write short or overlong image data).
    std::vector<uint8_t> indices;
    // Empty: no local table. Otherwise written padded with black up to the next
    // power of two (at least 2, at most 256 entries are used).
    std::vector<Rgb> local_table;
    bool interlaced = false;
    bool sorted = false;
    bool has_gce = false; // graphic control extension before the descriptor
    uint8_t disposal = 0; // 0..7, bits 2-4 of the GCE packed byte
    bool user_input = false;
    bool transparent = false;
    uint8_t transparent_index = 0;
    uint16_t delay = 0; // hundredths of a second
    // 0: the smallest size (at least 2) that covers both the colour table in
    // effect (local, else global) and the largest index. Values 2..11 are used
    // as given (an index wider than the code size is masked); any other value
    // is written as the size byte followed by an empty code stream ("nn 00").
    int min_code_size = 0;
    int subblock_size = 255; // data bytes per sub-block, clamped to 1..255
    bool write_end_code = true;
    bool clear_first = true;     // start the code stream with a clear code
    bool clear_when_full = true; // false: keep coding against the full table
    // Written verbatim before the frame's GCE: lets a stream carry plain text,
    // unknown extensions or stray bytes between frames.
    std::vector<uint8_t> raw_before;
    // If non-empty, written verbatim after the descriptor and local table in
    // place of the encoded indices: the whole image data, that is the minimum
    // code size byte, the sub-blocks and the terminator (or anything else).
    std::vector<uint8_t> raw_image_data;
};

struct GifStream {
    std::string signature = "GIF"; // written verbatim, like the version
    std::string version = "89a";
    uint16_t width = 0, height = 0;
    std::vector<Rgb> global_table; // empty: none; padded like local tables
    uint8_t background = 0, aspect = 0;
    uint8_t color_resolution = 7; // 0..7, bits 4-6 of the screen packed byte
    bool sorted = false;
    int loop_count = -1;               // 0..65535: NETSCAPE2.0 loop extension after the screen
    std::vector<std::string> comments; // comment extensions after the loop one
    std::vector<GifFrame> frames;
    bool trailer = true;
};

// The whole stream: header, screen, global table, loop extension, comments,
// then per frame raw_before, GCE, descriptor, local table, image data; trailer.
std::vector<uint8_t> encode_gif(const GifStream &s);

// A NETSCAPE2.0 loop extension of `count` extra plays, as encode_gif writes one for loop_count
// (for streams that place one elsewhere, or more than one).
std::vector<uint8_t> loop_extension_bytes(uint16_t count);

// The LZW code stream alone (no sub-block framing): indices to packed code
// bytes, codes least significant bit first, widths growing from
// min_code_size+1 to 12 exactly as a standard GIF decoder expects. When the
// table is full (4096 entries) a clear code is emitted and coding restarts,
// unless clear_when_full is false: then codes go on at 12 bits against the
// full table ("deferred clear") until the end. min_code_size must be 2..11,
// otherwise the result is empty (a size of 1 cannot follow the usual width
// growth; hand-make such streams with CodeWriter). Indices are masked to min_code_size bits.
std::vector<uint8_t> lzw_encode(const uint8_t *indices, size_t count, int min_code_size,
                                bool clear_first = true, bool end_code = true,
                                bool clear_when_full = true);

// Frame image data exactly as it stands in the stream: the minimum code size
// byte, the codes cut into sub-blocks of `chunk` bytes (clamped to 1..255, the
// last one shorter), the terminator 0. Empty codes give just size byte and 0.
std::vector<uint8_t> image_data(int min_code_size, const std::vector<uint8_t> &codes,
                                int chunk = 255);

// Code-level writer for hand-made code streams: each code goes in with an
// explicit width (1..16 bits, higher code bits are dropped), LSB first.
class CodeWriter {
  public:
    void put(unsigned code, int width);
    // Flushes the partial last byte (its unused high bits are 0) and leaves
    // the writer empty.
    std::vector<uint8_t> finish();
    size_t bit_count() const { return bits_total_; }

  private:
    std::vector<uint8_t> out_;
    uint32_t acc_ = 0;
    int acc_bits_ = 0;
    size_t bits_total_ = 0;
};

// Byte-level builder for hand-made streams.
class ByteWriter {
  public:
    ByteWriter &u8(unsigned v);
    ByteWriter &u16(unsigned v); // little-endian
    ByteWriter &bytes(const std::vector<uint8_t> &v);
    ByteWriter &bytes(const uint8_t *p, size_t n);
    ByteWriter &text(const std::string &t);         // the characters, no terminator
    ByteWriter &rgb(const std::vector<Rgb> &table); // entries as R,G,B
    // Data sub-blocks of at most `chunk` bytes (clamped to 1..255) and the
    // terminator 0.
    ByteWriter &sub_blocks(const std::vector<uint8_t> &data, int chunk = 255);
    const std::vector<uint8_t> &data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

  private:
    std::vector<uint8_t> out_;
};

// The size field (0..7) of a colour table with n entries: the smallest s with
// 2^(s+1) >= n (n above 256 gives 7).
int table_size_field(size_t n);

// Display rows of an interlaced frame in the order they are stored.
std::vector<int> interlace_row_order(int height);
// Reorders display-order rows into stored (four-pass) order.
std::vector<uint8_t> interlace_rows(const std::vector<uint8_t> &indices, int width, int height);

// A frame of the given rectangle and indices, without a graphic control extension.
inline GifFrame frame_at(int left, int top, int width, int height, std::vector<uint8_t> indices) {
    GifFrame f;
    f.left = static_cast<uint16_t>(left);
    f.top = static_cast<uint16_t>(top);
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    f.indices = std::move(indices);
    return f;
}

// Test pictures. Everything is deterministic and platform independent.
// n distinct colours (n <= 256): red rises, green falls, blue scrambles.
std::vector<Rgb> palette_ramp(int n);
// Pseudo-random indices 0..colors-1 (xorshift on `seed`): defeats LZW, so it
// fills the 4096-entry table quickly.
std::vector<uint8_t> noise_indices(int width, int height, int colors, uint32_t seed);
// Diagonal bands (x + y) % colors: long repeated strings.
std::vector<uint8_t> diagonal_indices(int width, int height, int colors);
// Squares of `cell` pixels alternating between colours a and b.
std::vector<uint8_t> checker_indices(int width, int height, int cell, uint8_t a, uint8_t b);
// A one-frame stream of the given picture with a global table.
GifStream single_frame(int width, int height, std::vector<uint8_t> indices,
                       std::vector<Rgb> palette);

} // namespace gifhost

#endif
