// Reduced composition: each square of factor x factor frame pixels becomes one picture pixel.
//
// Over the picture (the default, and GIF_OUT_ARGB8888's only rule): a square of n opaque
// decoded pixels becomes, per channel (and alpha in GIF_OUT_ARGB8888), (their sum + (f^2 - n) x
// the picture pixel's channel, widened to 8 bits) / f^2, so what is not drawn shows what lies
// under it; a square with n = 0 keeps the picture's bytes, one with n = f^2 is the average and
// does not read the picture. A frame without a transparent colour whose every pixel was decoded
// has n = f^2 in every square: it takes the average's paths below, which never read the picture.
//
// Transparent as black (GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK, formats 0..8): the sum of a
// square's opaque pixels' colours divided by factor x factor. Transparent pixels, and pixels the
// code stream never reached, add nothing but still count in the divisor, so the whole visible
// rectangle of a wholly decoded frame is overwritten. A square that holds no decoded pixel at
// all is left as the picture has it, as at full size, so that a frame the code stream barely
// reached costs no more than what it reached.
//
// One output row of sums is held at a time, and the index buffer is read front to back.
//
// For factors up to kMaxPackedFactor the three channels of a palette entry are packed into one
// word with a field per channel wide enough for a whole square's sum, so a source pixel costs
// one table load and one add; the transparent key's entry is all zero, so it needs no test. The
// sums of an output row are made a chunk of columns at a time and left as averages in the
// accumulator planes, which the format's accumulator row writer turns into pixels. At factor 2,
// the usual one, rows are instead written straight from their indices into the picture, all but
// the last, so that the accumulators end up holding what they would have held.
//
// Over the picture, a frame with a transparent colour or cut short is summed with a count per
// square and blended with the picture: at factor 2 a group of squares at a time
// (blend_row_by_two), up to kMaxCountedFactor through a palette packed with a count
// (blend_row_counted), above it channel by channel (blend_row). GIF_OUT_ARGB8888's average is
// GIF_OUT_XRGB8888's, so a frame that needs no blending takes XRGB8888's paths.
//
// Copies: only the factor-2 loops over wholly decoded rows (write_row_by_two, blend_row_by_two)
// have one per packing, and only for the packings of whole bytes, 888 and 8888
// (has_factor_two_loops), the ones make bench-arm measures reduced; every other path is one
// function for all formats, the layout read at run time. A BGR format takes its RGB twin's copy
// over a palette packed in its own order, blue in the field of red (the copies never tell red
// from blue: they move the first field to the pixel's first channel). The other formats, and
// every format in the size-first build (GIF_COPIES_PER_FORMAT 0, which has no copies at all),
// take the general paths at factor 2 too, which give the same pixels.
#include "decode/compose.h"

#include <string.h>

#include "decode/square_divide.h"
#include "pixels/pixel_group.h"
#include "pixels/pixel_layout.h"
#include "pixels/row_writers.h"

namespace gif_dec {

namespace {

// True when format `format` has factor-2 loops of its own (straight from the indices into the
// picture): the 3-byte and 4-byte packings of whole bytes, whose copies make bench-arm measures
// (reduced RGB888, XRGB8888, ARGB8888) and finds paying. The other formats, and every format
// in the size-first build, take the general paths at factor 2 too, which give the same pixels.
bool has_factor_two_loops(int32_t format) {
    const uint8_t packing = gif_pixel_layouts[format].packing;
    return GIF_COPIES_PER_FORMAT && (packing == GIF_PACK_888 || packing == GIF_PACK_8888);
}

// True when factors up to kMaxPackedFactor sum a source pixel by one load and add, through a
// palette packed with a field per channel (reduce_packed, blend_row_counted); the size-first
// build sums each channel on its own at every factor (reduce_wide, blend_row), which gives the
// same sums.
constexpr bool kPackedSums = GIF_COPIES_PER_FORMAT;

// Output columns whose sums are held at a time.
constexpr int32_t kChunkColumns = 256;
static_assert(GIF_REDUCE_SUMS_BYTES >= 3 * 8 * kChunkColumns + 7, "room for a chunk's sums");
static_assert(GIF_REDUCE_PALETTE_BYTES >= 256 * 8 + 7, "room for a packed palette");

// Packed channels: pack's first argument in the lowest field, then green, then the last: red
// lowest in Packed2 and Packed64 (blue in a BGR format's factor-2 palette), blue in Counted.
template <typename Word, uint32_t FieldBits>
struct Packing {
    typedef Word word;
    static constexpr uint32_t kField = FieldBits;
    static constexpr Word kMask = (Word{1} << FieldBits) - 1;
    static Word pack(uint32_t red, uint32_t green, uint32_t blue) {
        return static_cast<Word>(red) | static_cast<Word>(green) << FieldBits |
               static_cast<Word>(blue) << (2 * FieldBits);
    }
    static uint32_t channel(Word sum, uint32_t which) {
        return static_cast<uint32_t>((sum >> (which * FieldBits)) & kMask);
    }
};

// Factor 2 in 32 bits: 4 x 255 = 1020 fits 10 bits. Up to kMaxPackedFactor in 64 bits:
// 255 x 90^2 = 2065500 fits 21 bits.
typedef Packing<uint32_t, 10> Packed2;
typedef Packing<uint64_t, 21> Packed64;
constexpr int32_t kMaxPackedFactor = 90;
static_assert(255u * 4u <= Packed2::kMask, "a factor-2 square fits its field");
static_assert(255u * kMaxPackedFactor * kMaxPackedFactor <= Packed64::kMask,
              "a square fits its field");

// Where one output row's sums go, and what the visible part of the frame is.
struct RowJob {
    const gif_frame_indices *frame;
    int32_t factor;
    int32_t columns;     // visible output columns W
    int32_t first_row;   // the first output row composed (a band's)
    int32_t rows;        // output rows that hold a decoded pixel or lie above one, at most H
    int32_t source_rows; // frame rows looked at: none below them holds a decoded pixel
    bool complete;       // every pixel of the frame was decoded
    int32_t *planes;     // 3 x W averages for the row writer
    gif_square_divisor divisor;
    void *packed;     // room for a packed palette: 256 words of up to 64 bits
    uint64_t *sums;   // room for 3 x kChunkColumns sums of up to 64 bits
    uint8_t *packing; // what `packed` holds (gif_reduce_band)
};

// What the palette room holds, so that the bands of one frame pack it once.
enum : uint8_t { kPackedNone, kPackedTwo, kPackedTwoKeyed, kPacked64, kPackedCounted };

// True when the palette room must be packed as `kind`, which it then holds.
bool needs_packing(const RowJob &job, uint8_t kind) {
    if (*job.packing == kind) return false;
    *job.packing = kind;
    return true;
}

// Source pixels of frame row `row` that may be summed: the decoded ones of the visible columns.
int32_t summed_pixels(const RowJob &job, int32_t row) {
    const int32_t visible = job.columns * job.factor;
    if (job.complete) {
        return visible;
    }
    const int32_t decoded = gif_decoded_in_row(&job.frame->extent, row);
    return decoded < visible ? decoded : visible;
}

// Output columns of row `out_row` whose squares hold a decoded pixel: decoded pixels are a
// prefix of each source row, so these are the first ones.
int32_t row_columns(const RowJob &job, int32_t out_row) {
    if (job.complete) {
        return job.columns;
    }
    int32_t decoded = 0;
    for (int32_t i = 0; i < job.factor && out_row * job.factor + i < job.source_rows; ++i) {
        const int32_t n = gif_decoded_in_row(&job.frame->extent, out_row * job.factor + i);
        decoded = n > decoded ? n : decoded;
    }
    const int32_t columns = decoded / job.factor + (decoded % job.factor != 0 ? 1 : 0);
    return columns < job.columns ? columns : job.columns;
}

// Adds one source row's pixels [first * factor, count) into the sums of output columns
// [first, first + chunk). Factor 0 means the factor is only known at run time. Inlined into
// each caller: as a call of its own, shared by two of them, it measured 1.3 instructions per
// frame pixel more at factor 3 on ARM11.
template <int32_t Factor, typename Word>
GIF_ALWAYS_INLINE void add_packed_row(const uint8_t *row, int32_t count, int32_t factor,
                                      const Word *GIF_RESTRICT packed, int32_t first, int32_t chunk,
                                      Word *GIF_RESTRICT sums) {
    const int32_t f = Factor != 0 ? Factor : factor;
    const uint8_t *p = row + static_cast<size_t>(first) * f;
    int32_t available = count - first * f;
    int32_t x = 0;
    for (; x < chunk && available >= f; ++x, p += f, available -= f) {
        Word square = 0;
        for (int32_t k = 0; k < f; ++k) {
            square += packed[p[k]];
        }
        sums[x] += square;
    }
    // A row decoded only part of the way ends inside a square.
    for (int32_t k = 0; x < chunk && k < available; ++k) {
        sums[x] += packed[p[k]];
    }
}

// add_packed_row for each source row of output row `out_row` (the factor's rows, as far as the
// frame has them).
template <int32_t Factor, typename Word>
GIF_ALWAYS_INLINE void add_packed_rows(const RowJob &job, int32_t out_row,
                                       const Word *GIF_RESTRICT packed, int32_t first,
                                       int32_t chunk, Word *GIF_RESTRICT sums) {
    const int32_t f = job.factor;
    const size_t stride = static_cast<size_t>(job.frame->extent.width);
    for (int32_t i = 0; i < f && out_row * f + i < job.source_rows; ++i) {
        const int32_t row = out_row * f + i;
        const uint8_t *source = job.frame->indices + static_cast<size_t>(row) * stride;
        add_packed_row<Factor>(source, summed_pixels(job, row), f, packed, first, chunk, sums);
    }
}

// add_packed_rows of 64-bit packings and a factor known at run time, once for the paths that
// take it (reduce_packed, blend_row_counted: factors of 3 and more, or formats without copies).
GIF_NOINLINE void add_packed_rows_64(const RowJob &job, int32_t out_row, const uint64_t *packed,
                                     int32_t first, int32_t chunk, uint64_t *sums) {
    add_packed_rows<0>(job, out_row, packed, first, chunk, sums);
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Where an output row's averages go. Held by value in the loops: the stores into the planes
// cannot be taken to change it, so it stays in registers.
struct Averages {
    int32_t *red;
    int32_t *green;
    int32_t *blue;
    gif_square_divisor divisor;
};

// The planes of a row of `columns` averages, as the row writer takes them. `blue_first`: the
// palette is packed blue in the field of red (a BGR format's factor-2 palette), so its first
// field's averages go to the blue plane.
Averages averages_for(const RowJob &job, int32_t columns, bool blue_first) {
    int32_t *const red = job.planes;
    int32_t *const blue = job.planes + 2 * columns;
    return {blue_first ? blue : red, job.planes + columns, blue_first ? red : blue, job.divisor};
}

// Leaves the average of packed square sums in the planes at column x. For a factor known at
// compile time (Factor not 0) the multiplier and shift are constants.
template <typename P, int32_t Factor>
inline void put_average(const Averages a, int32_t x, typename P::word sum) {
    constexpr gif_square_divisor kFixed = gif_square_divisor_for(Factor != 0 ? Factor : 1);
    const gif_square_divisor &d = Factor != 0 ? kFixed : a.divisor;
    a.red[x] = static_cast<int32_t>(gif_divide_square_sum(P::channel(sum, 0), d));
    a.green[x] = static_cast<int32_t>(gif_divide_square_sum(P::channel(sum, 1), d));
    a.blue[x] = static_cast<int32_t>(gif_divide_square_sum(P::channel(sum, 2), d));
}

// x shifted so that its bit From lands on bit To.
template <uint32_t From, uint32_t To>
inline uint32_t moved_bits(uint32_t x) {
    if constexpr (From >= To) {
        return x >> (From - To);
    } else {
        return x << (To - From);
    }
}

// Bits 2 to 9 of packed field Field (its sum, at most 1020, divided by 4) moved to bits To to
// To + 7.
template <uint32_t Field, uint32_t To>
inline uint32_t quarter_field_at(uint32_t sum) {
    constexpr uint32_t from = Field * Packed2::kField + 2;
    return moved_bits<from, To>(sum) & (0xFFu << To);
}

// The average of a factor-2 square with the packed sum `sum`, as a pixel of `Format`. Where
// the format's channels are whole bytes and target_forms.h asks for it, each channel is one
// shift and one mask of the sum.
// The copies are of RGB formats (kWriteRowByTwo): field 0 is the pixel's first channel.
template <int32_t Format>
inline uint32_t average_of_two(uint32_t sum) {
    constexpr gif_pixel_layout layout = gif_pixel_layouts[Format];
    static_assert(!layout.blue_first, "a BGR format takes its RGB twin's copy");
    if constexpr (gif_average_by_byte_fields && layout.packing == GIF_PACK_888) {
        // Packed2: red field 0, green 1, blue 2.
        return quarter_field_at<0, 0>(sum) | quarter_field_at<1, 8>(sum) |
               quarter_field_at<2, 16>(sum);
    } else if constexpr (gif_average_by_byte_fields && layout.packing == GIF_PACK_8888) {
        return 0xFF000000u | quarter_field_at<0, 16>(sum) | quarter_field_at<1, 8>(sum) |
               quarter_field_at<2, 0>(sum);
    }
    constexpr gif_square_divisor d = gif_square_divisor_for(2);
    return gif_pixel_value<Format>(gif_divide_square_sum(Packed2::channel(sum, 0), d),
                                   gif_divide_square_sum(Packed2::channel(sum, 1), d),
                                   gif_divide_square_sum(Packed2::channel(sum, 2), d));
}

inline uint32_t square_of_two(const uint32_t *packed, const uint8_t *top, const uint8_t *bottom,
                              int32_t x) {
    return packed[top[2 * x]] + packed[top[2 * x + 1]] + packed[bottom[2 * x]] +
           packed[bottom[2 * x + 1]];
}

// True when the `count` (8 or 16) indices from `top` and from `bottom` are all the key. Most
// groups that are not keys alone already differ in their first machine word of indices: those
// cost one load and one compare (on a 64-bit machine that word is the first doubleword below).
inline bool all_keys(const uint8_t *top, const uint8_t *bottom, size_t count, uint64_t keys) {
    gif_machine_word head;
    memcpy(&head, top, sizeof head);
    if (head != static_cast<gif_machine_word>(keys)) return false;
    uint64_t differ = (load64(top) ^ keys) | (load64(bottom) ^ keys);
    if (count == 16) {
        differ |= (load64(top + 8) ^ keys) | (load64(bottom + 8) ^ keys);
    }
    return differ == 0;
}

// Factor 2 with both source rows wholly decoded, the usual case: each output pixel straight
// from its four indices into the picture, a group of pixels per few wide stores
// (pixel_group.h). A transparent key's entry is zero (black) or kKeyEntry, which blending
// frames never bring here.
template <int32_t Format>
void write_row_by_two(int32_t columns, const uint8_t *top, const uint8_t *bottom,
                      const uint32_t *packed, uint8_t *dest) {
    constexpr size_t bytes = gif_format_bytes<Format>;
    constexpr size_t n = gif_group_pixels<bytes>;
    int32_t x = 0;
    if (gif_pixel_groups) {
        for (; x + static_cast<int32_t>(n) <= columns; x += n, dest += n * bytes) {
            gif_group_word v[n];
#pragma GCC unroll 8
            for (size_t k = 0; k < n; ++k) {
                v[k] = average_of_two<Format>(
                    square_of_two(packed, top, bottom, x + static_cast<int32_t>(k)));
            }
            gif_store_group<bytes>(dest, v);
        }
    }
    for (; x < columns; ++x, dest += bytes) {
        gif_store_pixel_value<bytes>(dest,
                                     average_of_two<Format>(square_of_two(packed, top, bottom, x)));
    }
}

// Leaves the averages of output row `out_row`'s first `columns` pixels in the planes, the
// palette packed as averages_for's `blue_first` says.
template <typename P, int32_t Factor>
void reduce_row_packed(const RowJob &job, int32_t out_row, int32_t columns,
                       const typename P::word *packed, bool blue_first) {
    typedef typename P::word Word;
    Word *const sums = reinterpret_cast<Word *>(job.sums);
    for (int32_t first = 0; first < columns; first += kChunkColumns) {
        const int32_t chunk = columns - first < kChunkColumns ? columns - first : kChunkColumns;
        memset(sums, 0, sizeof(Word) * static_cast<size_t>(chunk));
        if constexpr (Factor == 0 && sizeof(Word) == 8) {
            add_packed_rows_64(job, out_row, packed, first, chunk, sums);
        } else {
            add_packed_rows<Factor>(job, out_row, packed, first, chunk, sums);
        }
        const Averages out = averages_for(job, columns, blue_first);
        for (int32_t x = 0; x < chunk; ++x) {
            put_average<P, Factor>(out, first + x, sums[x]);
        }
    }
}

// Over the picture: output columns of a chunk at a time, each with the sums of its square's
// opaque decoded pixels, per channel, and their count.
constexpr int32_t kBlendChunk = 192;
static_assert(GIF_REDUCE_SUMS_BYTES >= 4 * 8 * kBlendChunk + 7, "room for a chunk's sums");

// gif_divide_wide_square_sum, once: the paths of large factors and blended squares, all rare.
GIF_NOINLINE uint32_t divide_wide(uint64_t sum, const gif_square_divisor &d) {
    return gif_divide_wide_square_sum(sum, d);
}

// Adds, for each of the `chunk` output columns from column `first` on of output row `out_row`,
// the channels of its square's opaque decoded pixels (`palette` [B, G, R], `key` transparent)
// to blue[x], green[x] and red[x], each in 64 bits, and their number to count[x].
void add_wide_sums(const RowJob &job, int32_t out_row, int32_t first, int32_t chunk,
                   const uint8_t *palette, int32_t key, uint64_t *blue, uint64_t *green,
                   uint64_t *red, uint64_t *count) {
    const int32_t f = job.factor;
    const size_t stride = static_cast<size_t>(job.frame->extent.width);
    for (int32_t i = 0; i < f && out_row * f + i < job.source_rows; ++i) {
        const int32_t row = out_row * f + i;
        const uint8_t *source = job.frame->indices + static_cast<size_t>(row) * stride;
        const int32_t decoded = summed_pixels(job, row);
        int32_t at = first * f;
        for (int32_t x = 0; x < chunk && at < decoded; ++x) {
            // A square's part of one row in 32 bits (at most 255 x 32767), then into its sums.
            uint32_t b = 0, g = 0, r = 0, n = 0;
            const int32_t end = decoded - at < f ? decoded : at + f;
            for (; at < end; ++at) {
                const int32_t index = source[at];
                if (index == key) continue;
                const uint8_t *entry = palette + 3 * index;
                b += entry[0];
                g += entry[1];
                r += entry[2];
                ++n;
            }
            blue[x] += b;
            green[x] += g;
            red[x] += r;
            count[x] += n;
        }
    }
}

// Factors above kMaxPackedFactor: a frame has few output columns then, and each channel is
// summed on its own in 64 bits (255 x 32767^2 needs 38).
// The sums are blend_row's (its chunks, and a count this path leaves unused).
void reduce_row_wide(const RowJob &job, int32_t out_row, int32_t columns, const uint8_t *palette,
                     int32_t transparent_key) {
    uint64_t *const sums[4] = {job.sums, job.sums + kBlendChunk, job.sums + 2 * kBlendChunk,
                               job.sums + 3 * kBlendChunk};
    for (int32_t first = 0; first < columns; first += kBlendChunk) {
        const int32_t chunk = columns - first < kBlendChunk ? columns - first : kBlendChunk;
        memset(job.sums, 0, sizeof(uint64_t) * 4 * kBlendChunk);
        add_wide_sums(job, out_row, first, chunk, palette, transparent_key, sums[2], sums[1],
                      sums[0], sums[3]);
        for (int32_t plane = 0; plane < 3; ++plane) {
            int32_t *out = job.planes + plane * columns + first;
            for (int32_t x = 0; x < chunk; ++x) {
                out[x] = static_cast<int32_t>(divide_wide(sums[plane][x], job.divisor));
            }
        }
    }
}

// The first 8-byte aligned address of a room (which has 7 bytes to spare for it).
constexpr uintptr_t kRoomAlignment = 8;
static_assert(alignof(uint64_t) <= kRoomAlignment, "64-bit sums fit the room's alignment");
void *aligned_room(uint8_t *room) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(room);
    return room + (kRoomAlignment - at % kRoomAlignment) % kRoomAlignment;
}

// The palette packed for summing, red in the lowest field (blue there with `blue_first`), the
// transparent key's entry left at zero.
template <typename P>
void pack_palette(const gif_frame_indices *frame, typename P::word *packed, bool blue_first) {
    const uint8_t *entry = frame->palette; // [B, G, R]
    const int32_t first = blue_first ? 0 : 2;
    for (int32_t i = 0; i < 256; ++i, entry += 3) {
        packed[i] = P::pack(entry[first], entry[1], entry[2 - first]);
    }
    if (gif_key_is_index(frame->transparent_key)) {
        packed[frame->transparent_key] = 0;
    }
}

// The first picture pixel of the visible rectangle's output row `out_row`.
uint8_t *output_row(const gif_picture_target *target, int32_t out_row, int32_t bytes_per_pixel) {
    return target->picture + gif_picture_pixel_offset(target->row_bytes, target->rect.left,
                                                      target->rect.top + out_row, bytes_per_pixel);
}

// Factors 2 to kMaxPackedFactor through the accumulators and the format's row writer.
void reduce_packed(RowJob &job, const gif_picture_target *target, int32_t bytes_per_pixel) {
    uint64_t *const packed = static_cast<uint64_t *>(job.packed);
    if (needs_packing(job, kPacked64)) pack_palette<Packed64>(job.frame, packed, false);
    const GIF_convert_fn write_row = gif_convert_rows[target->format];
    for (int32_t out_row = job.first_row; out_row < job.rows; ++out_row) {
        const int32_t columns = row_columns(job, out_row);
        if (columns == 0) continue;
        reduce_row_packed<Packed64, 0>(job, out_row, columns, packed, false);
        write_row(job.planes, output_row(target, out_row, bytes_per_pixel), columns);
    }
}

#if GIF_COPIES_PER_FORMAT
typedef void (*write_by_two_fn)(int32_t columns, const uint8_t *top, const uint8_t *bottom,
                                const uint32_t *packed, uint8_t *dest);

// write_row_by_two's copies, by output format (BGR formats their RGB twins'; has_factor_two_loops).
const write_by_two_fn kWriteRowByTwo[GIF_FORMAT_COUNT] = {
    write_row_by_two<GIF_OUT_RGB888>,
    nullptr,
    nullptr,
    nullptr,
    write_row_by_two<GIF_OUT_RGB888>,
    nullptr,
    nullptr,
    nullptr,
    write_row_by_two<GIF_OUT_XRGB8888>,
    write_row_by_two<GIF_OUT_XRGB8888>,
};

// Factor 2. Every output row but the last whose two source rows are wholly decoded is written
// straight into the picture. The others, the last always among them, go through the
// accumulators and the format's row writer, so the accumulators end up holding the last row's
// averages, as they always have.
void reduce_by_two(RowJob &job, const gif_picture_target *target) {
    const int32_t format = target->format;
    const int32_t bytes = gif_pixel_layouts[format].bytes_per_pixel;
    const bool blue_first = gif_pixel_layouts[format].blue_first != 0;
    uint32_t *const packed = static_cast<uint32_t *>(job.packed);
    if (needs_packing(job, kPackedTwo)) pack_palette<Packed2>(job.frame, packed, blue_first);
    const write_by_two_fn write_by_two = kWriteRowByTwo[format];
    const size_t stride = static_cast<size_t>(job.frame->extent.width);
    const int32_t last = target->rect.height - 1;
    for (int32_t out_row = job.first_row; out_row < job.rows; ++out_row) {
        uint8_t *dest = output_row(target, out_row, bytes);
        // Whenever the second row is decoded so is the first: row after row, or, interlaced,
        // odd rows only come in the last pass.
        if (out_row < last && summed_pixels(job, 2 * out_row + 1) == 2 * job.columns) {
            const uint8_t *top = job.frame->indices + static_cast<size_t>(2 * out_row) * stride;
            write_by_two(job.columns, top, top + stride, packed, dest);
            continue;
        }
        const int32_t columns = row_columns(job, out_row);
        if (columns == 0) continue;
        reduce_row_packed<Packed2, 2>(job, out_row, columns, packed, blue_first);
        gif_convert_rows[format](job.planes, dest, columns);
    }
}
#endif

// The pixel of `format` at `dest` under a square of which `opaque` pixels were drawn, their
// channels summing to red, green and blue, and `rest` (f^2 - opaque, at least 1) show the
// pixel: each channel (and alpha in GIF_OUT_ARGB8888, 255 for a drawn pixel) becomes
// divide(drawn + rest x the pixel's channel), the pixel's channels widened to 8 bits
// (gif_layout_load_channels), and the result is encoded as a colour of the palette is. One
// function for all formats: a blended square is the rare one, at an edge of what a frame draws.
GIF_NOINLINE void blend_pixel(int32_t format, uint8_t *dest, uint64_t red, uint64_t green,
                              uint64_t blue, uint64_t opaque, uint64_t rest,
                              const gif_square_divisor &d) {
    const auto divide = [&d](uint64_t total) { return divide_wide(total, d); };
    const gif_pixel_layout layout = gif_pixel_layouts[format];
    const gif_pixel_channels under = gif_layout_load_channels(layout, dest);
    const uint32_t r = divide(red + rest * under.red);
    const uint32_t g = divide(green + rest * under.green);
    const uint32_t b = divide(blue + rest * under.blue);
    uint32_t value;
    if (format == GIF_OUT_ARGB8888) {
        value = divide(255 * opaque + rest * under.alpha) << 24 | r << 16 | g << 8 | b;
    } else {
        value = gif_layout_pixel_value(layout, r, g, b);
    }
    gif_store_pixel_bytes(dest, value, layout.bytes_per_pixel);
}

// Output row `out_row`'s first `columns` pixels at `dest`, each square blended with what the
// picture holds (factors above kMaxCountedFactor); a square without an opaque decoded pixel is
// not written, a wholly opaque one not read.
void blend_row(const RowJob &job, int32_t format, int32_t out_row, int32_t columns, uint8_t *dest) {
    const gif_pixel_layout layout = gif_pixel_layouts[format];
    const size_t bytes = layout.bytes_per_pixel;
    const uint8_t *const palette = job.frame->palette; // [B, G, R]
    const int32_t key = job.frame->transparent_key;
    const gif_square_divisor &d = job.divisor;
    const auto divide = [&d](uint64_t total) { return divide_wide(total, d); };
    // Planes: blue, green, red, then the count of opaque pixels.
    uint64_t *const sums[4] = {job.sums, job.sums + kBlendChunk, job.sums + 2 * kBlendChunk,
                               job.sums + 3 * kBlendChunk};
    for (int32_t first = 0; first < columns; first += kBlendChunk) {
        const int32_t chunk = columns - first < kBlendChunk ? columns - first : kBlendChunk;
        memset(job.sums, 0, sizeof(uint64_t) * 4 * kBlendChunk);
        add_wide_sums(job, out_row, first, chunk, palette, key, sums[0], sums[1], sums[2], sums[3]);
        uint8_t *out = dest + bytes * static_cast<size_t>(first);
        for (int32_t x = 0; x < chunk; ++x, out += bytes) {
            const uint64_t opaque = sums[3][x];
            if (opaque == 0) continue; // (0 + f^2 x the pixel) / f^2 is the pixel
            const uint64_t rest = job.divisor.square - opaque; // pixels showing what lies under
            if (rest == 0) {
                gif_store_pixel_bytes(out,
                                      gif_layout_pixel_value(layout, divide(sums[2][x]),
                                                             divide(sums[1][x]),
                                                             divide(sums[0][x])),
                                      layout.bytes_per_pixel);
                continue;
            }
            blend_pixel(format, out, sums[2][x], sums[1][x], sums[0][x], opaque, rest, d);
        }
    }
}

// Factor 2 with a transparent key: the key's packed entry is kKeyEntry, so that a square's sum
// tells by its top bits alone whether any of its pixels is transparent, and how many. With
// M = Packed2::pack(255, 255, 255) the largest opaque entry, t keys and 4 - t opaque pixels sum
// to t x kKeyEntry + x, 0 <= x <= (4 - t) x M, modulo 2^32: below 0x40000000 for t = 0, in
// [0x50000000, 0x7FDBF6FD] for t = 1, [0xA0000000, 0xBFE7F9FE] for t = 2, [0xF0000000,
// 0xFFF3FCFF] for t = 3, and exactly 0x40000000 for t = 4. So bits 31-30 are clear exactly when
// the square is opaque, and its top four bits give t through kTransparentOfNibble.
constexpr uint32_t kKeyEntry = 0x50000000u;
constexpr uint32_t kAllKeys = 4 * kKeyEntry; // modulo 2^32
constexpr uint32_t kOpaqueBits = 30;         // a sum below 2^30 has no transparent pixel
constexpr uint32_t kMaxEntry = 255u | 255u << Packed2::kField | 255u << (2 * Packed2::kField);
static_assert(uint64_t{4} * kMaxEntry < (uint64_t{1} << kOpaqueBits), "t = 0 below 2^30");
static_assert(uint64_t{kKeyEntry} + 3 * uint64_t{kMaxEntry} <= 0x7FFFFFFFu, "t = 1: 5..7");
static_assert(2 * uint64_t{kKeyEntry} >= 0xA0000000u &&
                  2 * uint64_t{kKeyEntry} + 2 * uint64_t{kMaxEntry} <= 0xBFFFFFFFu,
              "t = 2: A..B");
static_assert(3 * uint64_t{kKeyEntry} >= 0xF0000000u &&
                  3 * uint64_t{kKeyEntry} + uint64_t{kMaxEntry} <= 0xFFFFFFFFu,
              "t = 3: F");
static_assert(kAllKeys == 0x40000000u, "t = 4: a value no other square sums to");
// Two bits per top nibble of a sum: the transparent count t for nibbles 0-3, 5-7, A-B and F.
constexpr uint32_t kTransparentOfNibble =
    1u << 10 | 1u << 12 | 1u << 14 | 2u << 20 | 2u << 22 | 3u << 30;

#if GIF_COPIES_PER_FORMAT
// A factor-2 square of which `opaque` pixels were drawn, their channels (fields 0, 1, 2 of the
// palette, the pixel's first channel, green, the last) summing to first, green and last, and
// `rest` = 4 - opaque show the pixel at `dest`: blend_pixel's rule, inlined into the copies,
// where the division by 4 is a shift. `argb`: the format is GIF_OUT_ARGB8888 (Format
// GIF_OUT_XRGB8888, whose averages it shares), whose alpha is blended too.
template <int32_t Format>
inline void blend_pixel_of_two(bool argb, uint8_t *dest, uint32_t first, uint32_t green,
                               uint32_t last, uint32_t opaque, uint32_t rest) {
    constexpr gif_pixel_layout layout = gif_pixel_layouts[Format];
    const gif_pixel_channels under = gif_load_pixel_channels<Format>(dest);
    const uint32_t r = (first + rest * under.red) >> 2;
    const uint32_t g = (green + rest * under.green) >> 2;
    const uint32_t b = (last + rest * under.blue) >> 2;
    uint32_t value = gif_pixel_value<Format>(r, g, b);
    if constexpr (layout.packing == GIF_PACK_8888) {
        if (argb) value = ((255 * opaque + rest * under.alpha) >> 2) << 24 | (value & 0xFFFFFFu);
    }
    gif_store_pixel_value<gif_format_bytes<Format>>(dest, value);
}

// One factor-2 square, whose packed sum is `sum`, over the pixel at `dest`.
template <int32_t Format>
inline void blend_square_of_two(bool argb, uint32_t sum, uint8_t *dest) {
    if (sum == kAllKeys) return; // four transparent pixels: kept
    if (sum >> kOpaqueBits == 0) {
        gif_store_pixel_value<gif_format_bytes<Format>>(dest, average_of_two<Format>(sum));
        return;
    }
    const uint32_t transparent = (kTransparentOfNibble >> ((sum >> 27) & 0x1Eu)) & 3u;
    const uint32_t drawn = sum - transparent * kKeyEntry;
    blend_pixel_of_two<Format>(argb, dest, Packed2::channel(drawn, 0), Packed2::channel(drawn, 1),
                               Packed2::channel(drawn, 2), 4 - transparent, transparent);
}

// Factor 2 with a transparent key (packed as kKeyEntry), both source rows wholly decoded: a
// group of output pixels at a time. A group whose indices are all the key leaves the picture
// as it is, told before any entry is loaded (all_keys, a word for most other groups).
// Otherwise the or of the group's sums tells whether any square holds a key: a group without
// one, whatever the frame declares, is opaque averages stored at once; any other is taken
// square by square.
// `keys`: the key in every byte; `argb`: as for blend_pixel_of_two.
template <int32_t Format>
GIF_ALWAYS_INLINE void blend_row_by_two(bool argb, int32_t columns, const uint8_t *top,
                                        const uint8_t *bottom, const uint32_t *packed,
                                        uint64_t keys, uint8_t *dest) {
    constexpr size_t bytes = gif_format_bytes<Format>;
    constexpr size_t n = gif_group_pixels<bytes>;
    int32_t x = 0;
    if (gif_pixel_groups) {
        for (; x + static_cast<int32_t>(n) <= columns; x += n, dest += bytes * n) {
            if (all_keys(top + 2 * x, bottom + 2 * x, 2 * n, keys)) continue;
            uint32_t doubt = 0;
            uint32_t sums[n];
#pragma GCC unroll 8
            for (size_t k = 0; k < n; ++k) {
                sums[k] = square_of_two(packed, top, bottom, x + static_cast<int32_t>(k));
                doubt |= sums[k];
            }
            if (doubt >> kOpaqueBits == 0) {
                gif_group_word v[n];
#pragma GCC unroll 8
                for (size_t k = 0; k < n; ++k) v[k] = average_of_two<Format>(sums[k]);
                gif_store_group<bytes>(dest, v);
                continue;
            }
            // Unrolled, so that the sums stay in registers instead of going through the stack.
#pragma GCC unroll 8
            for (size_t k = 0; k < n; ++k) {
                blend_square_of_two<Format>(argb, sums[k], dest + bytes * k);
            }
        }
    }
    for (; x < columns; ++x, dest += bytes) {
        blend_square_of_two<Format>(argb, square_of_two(packed, top, bottom, x), dest);
    }
}

// A frame with a transparent key over the picture at factor 2 in format `format`, Format its
// copy (a BGR format's RGB twin, over a palette packed blue first): the rows whose source rows
// are wholly decoded by blend_row_by_two, the others by blend_row. The row loop is in the copy,
// so that what a row needs is worked out once a band.
template <int32_t Format>
void blend_rows_by_two(const RowJob &job, const gif_picture_target *target, int32_t format,
                       const uint32_t *packed) {
    constexpr int32_t bytes = gif_format_bytes<Format>;
    const size_t stride = static_cast<size_t>(job.frame->extent.width);
    const bool argb = format == GIF_OUT_ARGB8888;
    const uint64_t keys = 0x0101010101010101u * static_cast<uint8_t>(job.frame->transparent_key);
    for (int32_t out_row = job.first_row; out_row < job.rows; ++out_row) {
        uint8_t *dest = output_row(target, out_row, bytes);
        // As in reduce_by_two: the second row decoded means the first one is.
        if (summed_pixels(job, 2 * out_row + 1) == 2 * job.columns) {
            const uint8_t *top = job.frame->indices + static_cast<size_t>(2 * out_row) * stride;
            blend_row_by_two<Format>(argb, job.columns, top, top + stride, packed, keys, dest);
            continue;
        }
        const int32_t columns = row_columns(job, out_row);
        if (columns != 0) blend_row(job, format, out_row, columns, dest);
    }
}

typedef void (*blend_rows_fn)(const RowJob &job, const gif_picture_target *target, int32_t format,
                              const uint32_t *packed);

// blend_rows_by_two's copies, by output format (BGR formats their RGB twins';
// has_factor_two_loops).
const blend_rows_fn kBlendRowsByTwo[GIF_FORMAT_COUNT] = {
    blend_rows_by_two<GIF_OUT_RGB888>,
    nullptr,
    nullptr,
    nullptr,
    blend_rows_by_two<GIF_OUT_RGB888>,
    nullptr,
    nullptr,
    nullptr,
    blend_rows_by_two<GIF_OUT_XRGB8888>,
    blend_rows_by_two<GIF_OUT_XRGB8888>,
};
#endif

// Factors up to kMaxCountedFactor with a transparent key or a frame cut short: a palette entry
// packs blue, green, red and a count of 1 into four 16-bit fields of a 64-bit word (the key's
// entry all zero), so a source pixel is one load and one add, as in the other formats, and a
// square's sum holds its opaque pixels' count. 255 x 16^2 = 65280 fits a field.
typedef Packing<uint64_t, 16> Counted;
constexpr int32_t kMaxCountedFactor = 16;
static_assert(255u * kMaxCountedFactor * kMaxCountedFactor <= Counted::kMask,
              "a square's sum fits its field");

void pack_counted_palette(const gif_frame_indices *frame, uint64_t *packed) {
    const uint8_t *entry = frame->palette; // [B, G, R]
    for (int32_t i = 0; i < 256; ++i, entry += 3) {
        packed[i] = Counted::pack(entry[0], entry[1], entry[2]) | uint64_t{1} << (3 * 16);
    }
    if (gif_key_is_index(frame->transparent_key)) {
        packed[frame->transparent_key] = 0;
    }
}

void blend_row_counted(const RowJob &job, int32_t format, int32_t out_row, int32_t columns,
                       const uint64_t *packed, uint8_t *dest) {
    const gif_pixel_layout layout = gif_pixel_layouts[format];
    const size_t bytes = layout.bytes_per_pixel;
    uint64_t *const sums = job.sums;
    const gif_square_divisor d = job.divisor;
    const auto divide = [&d](uint32_t total) { return gif_divide_square_sum(total, d); };
    for (int32_t first = 0; first < columns; first += kChunkColumns) {
        const int32_t chunk = columns - first < kChunkColumns ? columns - first : kChunkColumns;
        memset(sums, 0, sizeof(uint64_t) * static_cast<size_t>(chunk));
        add_packed_rows_64(job, out_row, packed, first, chunk, sums);
        uint8_t *out = dest + bytes * static_cast<size_t>(first);
        for (int32_t x = 0; x < chunk; ++x, out += bytes) {
            const uint64_t sum = sums[x];
            const uint32_t opaque = static_cast<uint32_t>(sum >> (3 * 16));
            if (opaque == 0) continue; // the pixel stays
            const uint32_t rest = static_cast<uint32_t>(d.square) - opaque;
            // Counted holds blue lowest.
            const uint32_t blue = Counted::channel(sum, 0);
            const uint32_t green = Counted::channel(sum, 1);
            const uint32_t red = Counted::channel(sum, 2);
            if (rest == 0) { // wholly opaque: the picture is not needed
                gif_store_pixel_bytes(
                    out, gif_layout_pixel_value(layout, divide(red), divide(green), divide(blue)),
                    layout.bytes_per_pixel);
                continue;
            }
            blend_pixel(format, out, red, green, blue, opaque, rest, d);
        }
    }
}

#if GIF_COPIES_PER_FORMAT
// Output row `out_row` of a frame without a key over the picture by the factor-2 loops when
// both its source rows are wholly decoded (true), else nothing (false).
bool write_whole_rows_by_two(const RowJob &job, int32_t format, int32_t out_row,
                             const uint32_t *packed, uint8_t *dest) {
    // As in reduce_by_two: the second row decoded means the first one is.
    if (summed_pixels(job, 2 * out_row + 1) != 2 * job.columns) return false;
    const size_t stride = static_cast<size_t>(job.frame->extent.width);
    const uint8_t *top = job.frame->indices + static_cast<size_t>(2 * out_row) * stride;
    kWriteRowByTwo[format](job.columns, top, top + stride, packed, dest);
    return true;
}
#else
bool write_whole_rows_by_two(const RowJob &, int32_t, int32_t, const uint32_t *, uint8_t *) {
    return false; // no factor-2 loops (has_factor_two_loops)
}
#endif

// A frame with a transparent key or cut short, over the picture. A frame without a key whose
// every pixel was decoded has n = f^2 in every square, which is the average: it never comes
// here.
void reduce_over_picture(RowJob &job, const gif_picture_target *target) {
    const int32_t format = target->format;
    const gif_pixel_layout layout = gif_pixel_layouts[format];
    const int32_t key = job.frame->transparent_key;
    const bool keyed = gif_key_is_index(key);
    uint32_t *const packed = static_cast<uint32_t *>(job.packed);
    uint64_t *const counted = static_cast<uint64_t *>(job.packed);
    const bool by_two = job.factor == 2 && has_factor_two_loops(format);
    const bool count_packed = kPackedSums && job.factor <= kMaxCountedFactor && !by_two;
    if (by_two && needs_packing(job, keyed ? kPackedTwoKeyed : kPackedTwo)) {
        pack_palette<Packed2>(job.frame, packed, layout.blue_first != 0);
        if (keyed) packed[key] = kKeyEntry;
    }
#if GIF_COPIES_PER_FORMAT
    if (by_two && keyed) {
        kBlendRowsByTwo[format](job, target, format, packed);
        return;
    }
#endif
    if (count_packed && needs_packing(job, kPackedCounted))
        pack_counted_palette(job.frame, counted);
    for (int32_t out_row = job.first_row; out_row < job.rows; ++out_row) {
        uint8_t *dest = output_row(target, out_row, layout.bytes_per_pixel);
        if (by_two && write_whole_rows_by_two(job, format, out_row, packed, dest)) continue;
        const int32_t columns = row_columns(job, out_row);
        if (columns == 0) continue;
        if (count_packed) {
            blend_row_counted(job, format, out_row, columns, counted, dest);
        } else {
            blend_row(job, format, out_row, columns, dest);
        }
    }
}

// The divisor of the usual factors known at compile time: a frame composed in bands needs it
// for every band.
gif_square_divisor divisor_for(int32_t factor) {
    constexpr gif_square_divisor kTwo = gif_square_divisor_for(2);
    constexpr gif_square_divisor kThree = gif_square_divisor_for(3);
    constexpr gif_square_divisor kFour = gif_square_divisor_for(4);
    switch (factor) {
    case 2:
        return kTwo;
    case 3:
        return kThree;
    case 4:
        return kFour;
    default:
        return gif_square_divisor_for(factor);
    }
}

void reduce_wide(RowJob &job, const gif_picture_target *target, int32_t bytes_per_pixel) {
    const GIF_convert_fn write_row = gif_convert_rows[target->format];
    for (int32_t out_row = job.first_row; out_row < job.rows; ++out_row) {
        const int32_t columns = row_columns(job, out_row);
        if (columns == 0) continue;
        reduce_row_wide(job, out_row, columns, job.frame->palette, job.frame->transparent_key);
        write_row(job.planes, output_row(target, out_row, bytes_per_pixel), columns);
    }
}

} // namespace

void gif_compose_reduced(const gif_frame_indices *frame, const gif_picture_target *target,
                         int32_t factor, int32_t *accumulators, const gif_reduce_scratch *scratch) {
    gif_reduce_band whole = {0, target->rect.height, 0};
    gif_compose_reduced_band(frame, target, factor, accumulators, scratch, &whole);
}

void gif_compose_reduced_band(const gif_frame_indices *frame, const gif_picture_target *target,
                              int32_t factor, int32_t *accumulators,
                              const gif_reduce_scratch *scratch, gif_reduce_band *band) {
    const gif_picture_rect rect = target->rect;
    const int32_t bytes_per_pixel = gif_bytes_per_pixel(target->format);
    if (rect.width <= 0 || rect.height <= 0 || factor < 1 || bytes_per_pixel == 0) {
        return;
    }
    RowJob job;
    job.frame = frame;
    job.factor = factor;
    job.columns = rect.width;
    job.complete = gif_extent_is_complete(&frame->extent);
    // Output rows below the last decoded source row's are never looked at.
    const int32_t row_end = gif_decoded_row_end(&frame->extent);
    const int32_t reached = row_end / factor + (row_end % factor != 0 ? 1 : 0);
    job.rows = job.complete || reached > rect.height ? rect.height : reached;
    job.rows = band->end_row < job.rows ? band->end_row : job.rows;
    job.first_row = band->first_row > 0 ? band->first_row : 0;
    job.packing = &band->packing;
    job.source_rows = job.complete ? frame->extent.height : row_end;
    job.planes = accumulators;
    job.divisor = divisor_for(factor);
    job.packed = aligned_room(scratch->palette);
    job.sums = static_cast<uint64_t *>(aligned_room(scratch->sums));
    const bool keyed = gif_key_is_index(frame->transparent_key);
    // The reduced frame is blended over the picture; GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK
    // keeps the older rule (transparent pixels as black, whole squares overwritten) in every
    // format but GIF_OUT_ARGB8888, whose squares are always blended.
    const bool blend = target->blend || target->format == GIF_OUT_ARGB8888;
    if (blend && (keyed || !job.complete)) {
        reduce_over_picture(job, target);
        return;
    }
#if GIF_COPIES_PER_FORMAT
    if (factor == 2 && has_factor_two_loops(target->format)) {
        reduce_by_two(job, target);
        return;
    }
#endif
    if (kPackedSums && factor <= kMaxPackedFactor) {
        reduce_packed(job, target, bytes_per_pixel);
    } else {
        reduce_wide(job, target, bytes_per_pixel);
    }
}

} // namespace gif_dec
