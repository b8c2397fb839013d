/*
 * Serialises an in-memory GIF description to bytes and builds index and palette patterns to fill
 * one. encode_gif writes the screen header and global table, then loop extension, comments, frames
 * and trailer in that order. For each frame put_frame emits the descriptor, and frame_image_data
 * turns the indices into LZW codes through lzw_encode, which image_data then cuts into sub-blocks.
 * Two sinks do the output: CodeWriter packs variable-width codes into bytes, and ByteWriter
 * appends whole bytes. Frame fields holding raw bytes go out unchanged.
 */
#include "gif_encoder.h"

#include <algorithm>

namespace gifhost {

namespace {

const int kMaxCodes = 4096; // GIF codes are at most 12 bits wide
const int kMaxWidth = 12;

// String table of the encoder: maps (prefix code, next pixel) to the code of
// the extended string. Open addressing with twice as many slots as codes keeps
// probes short and a reset cheap (one fill per clear code).
class StringTable {
  public:
    StringTable() : keys_(kSlots), codes_(kSlots) { reset(); }

    // Clearing the keys is enough: find reads a code only after its key has matched, so stale
    // codes are not seen.
    void reset() { std::fill(keys_.begin(), keys_.end(), kEmpty); }

    // Returns -1 when the string is absent. The probe ends because at most 4096 codes share 8192
    // slots, so an empty slot is always reached.
    int find(int prefix, int pixel) const {
        uint32_t key = make_key(prefix, pixel);
        for (uint32_t i = slot_of(key);; i = (i + 1) & (kSlots - 1)) {
            if (keys_[i] == kEmpty) return -1;
            if (keys_[i] == key) return codes_[i];
        }
    }

    // Expects a pair that find has just missed; it does not look for an existing key, so adding a
    // pair twice would use a second slot.
    void add(int prefix, int pixel, int code) {
        uint32_t key = make_key(prefix, pixel);
        uint32_t i = slot_of(key);
        while (keys_[i] != kEmpty) i = (i + 1) & (kSlots - 1);
        keys_[i] = key;
        codes_[i] = static_cast<uint16_t>(code);
    }

  private:
    static constexpr uint32_t kSlots = 2 * kMaxCodes;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no real key reaches 2^20

    // Prefixes are below 4096 and pixels below 256, so the two parts do not overlap and each pair
    // gets its own key.
    static uint32_t make_key(int prefix, int pixel) {
        return (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(pixel);
    }
    // Multiplicative hash. The shift must match kSlots: 32 - 19 = 13 bits for 8192 slots, and a
    // different slot count needs a different shift.
    static uint32_t slot_of(uint32_t key) {
        return (key * 2654435761u) >> 19; // top 13 bits: 0..8191
    }

    std::vector<uint32_t> keys_;
    std::vector<uint16_t> codes_;
};

// Width bookkeeping shared by the encoder loop. The encoder adds each table
// entry one code earlier than a decoder can (a decoder learns the entry only
// from the following code), so it widens once next_code has passed
// 1 << width, which is exactly when the decoder's next_code reaches it.
struct CodeState {
    int clear_code;
    int next_code;
    int width;
    void restart(int min_code_size) {
        clear_code = 1 << min_code_size;
        // Skips the clear code and the end code after it. With a minimum code size of 2 these are
        // 4 and 5, so strings start at 6 with 3-bit codes.
        next_code = clear_code + 2;
        width = min_code_size + 1;
    }
    void added_entry() {
        ++next_code;
        // From a start of 6 at width 3, the third added entry takes next_code to 9, past 8, so the
        // fourth data code is the first with 4 bits. Width stops at 12 even when the table fills.
        if (next_code > (1 << width) && width < kMaxWidth) ++width;
    }
    // Width of the end code after the last data code: the decoder has added the
    // entry for that code already, so it may have widened one step ahead.
    int end_code_width() const {
        // If two entries were added from a start of 6, next_code is 8 when the third and last data
        // code goes out in 3 bits; the end code then needs 4.
        return (next_code == (1 << width) && width < kMaxWidth) ? width + 1 : width;
    }
};

// Writes a power-of-two number of entries, padding with black: 5 colours become 8 entries. Colours
// past 256 are dropped, since the size field stops at 7.
void put_table(ByteWriter &w, const std::vector<Rgb> &table) {
    size_t entries = size_t(2) << table_size_field(table.size());
    for (size_t i = 0; i < entries; ++i) {
        Rgb c = i < table.size() ? table[i] : Rgb{0, 0, 0};
        w.u8(c.r).u8(c.g).u8(c.b);
    }
}

void put_loop_extension(ByteWriter &w, int loop_count) {
    w.u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.0");
    w.u8(3).u8(1).u16(static_cast<unsigned>(loop_count)).u8(0);
}

void put_comment(ByteWriter &w, const std::string &text) {
    w.u8(0x21).u8(0xFE);
    w.sub_blocks(std::vector<uint8_t>(text.begin(), text.end()));
}

// Disposal sits in bits 2 to 4, user input in bit 1 and transparency in bit 0, so disposal 2 with
// transparency packs to 9.
void put_gce(ByteWriter &w, const GifFrame &f) {
    unsigned packed =
        ((f.disposal & 7u) << 2) | (f.user_input ? 2u : 0u) | (f.transparent ? 1u : 0u);
    w.u8(0x21).u8(0xF9).u8(4).u8(packed).u16(f.delay).u8(f.transparent_index);
    w.u8(0);
}

int bits_for(size_t n) { // smallest b >= 1 with 2^b >= n
    int b = 1;
    while ((size_t(1) << b) < n) ++b;
    return b;
}

// Covers both the padded table and the largest index, so lzw_encode's mask cuts no index. A
// 5-colour table needs 8 values, or 3 bits; an index of 20 raises that to 5. The floor of 2 is the
// smallest size lzw_encode accepts.
int derived_code_size(const GifFrame &f, const GifStream &s) {
    const std::vector<Rgb> &table = f.local_table.empty() ? s.global_table : f.local_table;
    size_t need = table.empty() ? 0 : size_t(2) << table_size_field(table.size());
    for (uint8_t v : f.indices) need = std::max(need, size_t(v) + 1);
    return std::max(2, bits_for(need));
}

std::vector<uint8_t> frame_image_data(const GifFrame &f, const GifStream &s) {
    // Raw data must already hold the code size byte, the sub-blocks and their terminator, as
    // nothing is added around it.
    if (!f.raw_image_data.empty()) return f.raw_image_data;
    int mcs = f.min_code_size != 0 ? f.min_code_size : derived_code_size(f, s);
    // Rows are reordered only when the indices fill the frame exactly, because interlace_rows
    // would otherwise read past their end. Other index counts are encoded in the order given.
    bool reorder = f.interlaced && f.indices.size() == size_t(f.width) * size_t(f.height);
    std::vector<uint8_t> stored =
        reorder ? interlace_rows(f.indices, f.width, f.height) : f.indices;
    std::vector<uint8_t> codes = lzw_encode(stored.data(), stored.size(), mcs, f.clear_first,
                                            f.write_end_code, f.clear_when_full);
    return image_data(mcs, codes, f.subblock_size);
}

void put_frame(ByteWriter &w, const GifFrame &f, const GifStream &s) {
    w.bytes(f.raw_before);
    if (f.has_gce) put_gce(w, f);
    unsigned packed = (f.interlaced ? 0x40u : 0u) | (f.sorted ? 0x20u : 0u);
    if (!f.local_table.empty()) packed |= 0x80u | unsigned(table_size_field(f.local_table.size()));
    w.u8(0x2C).u16(f.left).u16(f.top).u16(f.width).u16(f.height).u8(packed);
    if (!f.local_table.empty()) put_table(w, f.local_table);
    w.bytes(frame_image_data(f, s));
}

// A length byte holds at most 255, and a chunk of 0 would keep the loop in sub_blocks from
// advancing.
int clamp_chunk(int chunk) { return std::min(255, std::max(1, chunk)); }

} // namespace

// Greedy LZW: prefix is the code of the longest known string so far, and it is written only when
// the next pixel cannot extend it. With size 2, a leading clear and an end code, indices 1 1 1
// give codes 4, 1, 6, 5, where 6 is the string "1 1" added after the first 1.
std::vector<uint8_t> lzw_encode(const uint8_t *indices, size_t count, int min_code_size,
                                bool clear_first, bool end_code, bool clear_when_full) {
    // At 11 the clear code is 2048 and still fits 12 bits; at 12 it would be 4096 and would not.
    // Sizes out of range give an empty result.
    if (min_code_size < 2 || min_code_size > 11) return {};
    const unsigned mask = (1u << min_code_size) - 1;
    StringTable table;
    CodeState st;
    st.restart(min_code_size);
    CodeWriter w;
    if (clear_first) w.put(unsigned(st.clear_code), st.width);
    if (count > 0) {
        int prefix = int(indices[0] & mask);
        for (size_t i = 1; i < count; ++i) {
            int pixel = int(indices[i] & mask);
            int code = table.find(prefix, pixel);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            w.put(unsigned(prefix), st.width);
            // Once all 4096 codes are used and no clear is requested, the table stays frozen and
            // coding goes on with the known strings at 12 bits.
            if (st.next_code < kMaxCodes) {
                table.add(prefix, pixel, st.next_code);
                st.added_entry();
                if (st.next_code == kMaxCodes && clear_when_full) {
                    // The clear code goes out at the old width, before restart narrows it. The
                    // table must be emptied along with the state, or find would return codes from
                    // before the clear.
                    w.put(unsigned(st.clear_code), st.width);
                    st.restart(min_code_size);
                    table.reset();
                }
            }
            prefix = pixel;
        }
        // The loop writes a string only when a later pixel breaks it, so the last one is still
        // pending here.
        w.put(unsigned(prefix), st.width);
    }
    if (end_code) {
        int width = count > 0 ? st.end_code_width() : st.width;
        w.put(unsigned(st.clear_code + 1), width);
    }
    return w.finish();
}

std::vector<uint8_t> image_data(int min_code_size, const std::vector<uint8_t> &codes, int chunk) {
    ByteWriter w;
    w.u8(static_cast<unsigned>(min_code_size)).sub_blocks(codes, chunk);
    return w.take();
}

std::vector<uint8_t> loop_extension_bytes(uint16_t count) {
    ByteWriter w;
    put_loop_extension(w, count);
    return w.take();
}

std::vector<uint8_t> encode_gif(const GifStream &s) {
    ByteWriter w;
    w.text(s.signature).text(s.version).u16(s.width).u16(s.height);
    unsigned packed = ((s.color_resolution & 7u) << 4) | (s.sorted ? 8u : 0u);
    if (!s.global_table.empty())
        packed |= 0x80u | unsigned(table_size_field(s.global_table.size()));
    w.u8(packed).u8(s.background).u8(s.aspect);
    if (!s.global_table.empty()) put_table(w, s.global_table);
    if (s.loop_count >= 0) put_loop_extension(w, s.loop_count);
    for (const std::string &c : s.comments) put_comment(w, c);
    for (const GifFrame &f : s.frames) put_frame(w, f, s);
    if (s.trailer) w.u8(0x3B);
    return w.take();
}

// Packs codes from the lowest bit up. At most 7 bits stay behind after a call, so the accumulator
// never holds more than 23. Code bits above the width are masked off so they cannot spill into the
// next code.
void CodeWriter::put(unsigned code, int width) {
    width = std::min(16, std::max(1, width));
    acc_ |= (code & ((1u << width) - 1)) << acc_bits_;
    acc_bits_ += width;
    bits_total_ += size_t(width);
    while (acc_bits_ >= 8) {
        out_.push_back(static_cast<uint8_t>(acc_ & 0xFF));
        acc_ >>= 8;
        acc_bits_ -= 8;
    }
}

std::vector<uint8_t> CodeWriter::finish() {
    // The last partial byte is padded with zero bits at the top.
    if (acc_bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ & 0xFF));
    acc_ = 0;
    acc_bits_ = 0;
    bits_total_ = 0;
    return std::move(out_);
}

ByteWriter &ByteWriter::u8(unsigned v) {
    out_.push_back(static_cast<uint8_t>(v & 0xFF));
    return *this;
}

// Low byte first, as GIF stores its words: 0x0140 becomes 0x40, 0x01.
ByteWriter &ByteWriter::u16(unsigned v) { return u8(v).u8(v >> 8); }

ByteWriter &ByteWriter::bytes(const std::vector<uint8_t> &v) {
    out_.insert(out_.end(), v.begin(), v.end());
    return *this;
}

ByteWriter &ByteWriter::bytes(const uint8_t *p, size_t n) {
    out_.insert(out_.end(), p, p + n);
    return *this;
}

ByteWriter &ByteWriter::text(const std::string &t) {
    out_.insert(out_.end(), t.begin(), t.end());
    return *this;
}

ByteWriter &ByteWriter::rgb(const std::vector<Rgb> &table) {
    for (const Rgb &c : table) u8(c.r).u8(c.g).u8(c.b);
    return *this;
}

// With a chunk of 255, 600 bytes become blocks of 255, 255 and 90. The closing zero is written for
// empty data too.
ByteWriter &ByteWriter::sub_blocks(const std::vector<uint8_t> &data, int chunk) {
    const size_t n = size_t(clamp_chunk(chunk));
    for (size_t pos = 0; pos < data.size(); pos += n) {
        size_t len = std::min(n, data.size() - pos);
        u8(unsigned(len)).bytes(data.data() + pos, len);
    }
    return u8(0);
}

// Smallest field whose 2 << field entries hold n colours, capped at 7: up to 2 colours give 0, 5
// give 2, 256 or more give 7.
int table_size_field(size_t n) {
    int field = 0;
    while (field < 7 && (size_t(2) << field) < n) ++field;
    return field;
}

// Stored order of the rows over four passes, each row once. Height 10 gives 0 8, 4, 2 6, 1 3 5 7
// 9.
std::vector<int> interlace_row_order(int height) {
    static const int kFirst[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    std::vector<int> rows;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kFirst[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// Needs at least width * height indices; the row copies are not bounds-checked.
std::vector<uint8_t> interlace_rows(const std::vector<uint8_t> &indices, int width, int height) {
    std::vector<uint8_t> out;
    out.reserve(indices.size());
    for (int y : interlace_row_order(height)) {
        auto row = indices.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
    }
    return out;
}

std::vector<Rgb> palette_ramp(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i) {
        // The test avoids dividing by zero for a single colour. Three colours get reds 0, 127 and
        // 255, with green running the other way.
        int r = n > 1 ? i * 255 / (n - 1) : 0;
        p.push_back(Rgb{uint8_t(r), uint8_t(255 - r), uint8_t((i * 167 + 61) & 255)});
    }
    return p;
}

std::vector<uint8_t> noise_indices(int width, int height, int colors, uint32_t seed) {
    std::vector<uint8_t> v(size_t(width) * size_t(height));
    // The xorshift steps below would stay at zero forever from a zero state, so seed 0 is
    // replaced. Equal seeds give equal noise.
    uint32_t x = seed ? seed : 0x9E3779B9u;
    const uint32_t n = uint32_t(std::max(1, colors));
    for (uint8_t &p : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p = uint8_t((x >> 8) % n);
    }
    return v;
}

std::vector<uint8_t> diagonal_indices(int width, int height, int colors) {
    std::vector<uint8_t> v(size_t(width) * size_t(height));
    const int n = std::max(1, colors);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x + y) % n);
    return v;
}

std::vector<uint8_t> checker_indices(int width, int height, int cell, uint8_t a, uint8_t b) {
    std::vector<uint8_t> v(size_t(width) * size_t(height));
    const int c = std::max(1, cell);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[size_t(y) * size_t(width) + size_t(x)] = ((x / c + y / c) & 1) ? b : a;
    return v;
}

GifStream single_frame(int width, int height, std::vector<uint8_t> indices,
                       std::vector<Rgb> palette) {
    GifStream s;
    s.width = uint16_t(width);
    s.height = uint16_t(height);
    s.global_table = std::move(palette);
    GifFrame f;
    // The frame takes the screen size after its cut to 16 bits, so the two match.
    f.width = s.width;
    f.height = s.height;
    f.indices = std::move(indices);
    s.frames.push_back(std::move(f));
    return s;
}

} // namespace gifhost
