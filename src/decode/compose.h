// Composition of a decoded frame into the host's picture, at full size or reduced.
//
// Both compositions work on a decoded index buffer and a visible rectangle already mapped and
// clipped onto the picture (picture_rect.h); they know nothing of the stream. Only decoded
// pixels are looked at (decoded_extent.h): at full size the others are left as the picture
// was, like transparent pixels; reduced, they count as transparent.
#ifndef GIFDEC_SRC_DECODE_COMPOSE_H
#define GIFDEC_SRC_DECODE_COMPOSE_H

#include <stddef.h>
#include <stdint.h>

#include "decode/decoded_extent.h"
#include "decode/picture_rect.h"
#include "decode/picture_stride.h"

namespace gif_dec {

// Whether a transparent key names an index: 0..255. The driver turns the host's value into such
// an index or -1 with this test, and every composition path asks it again before the key picks
// a palette entry or a store path, so an index byte is compared only with a key it can equal.
inline constexpr bool gif_key_is_index(int32_t transparent_key) {
    return transparent_key >= 0 && transparent_key <= 255;
}

// A decoded frame: its indices, which of them were decoded, and how to colour them.
struct gif_frame_indices {
    const uint8_t *indices;       // extent.width x extent.height, row-major in display order
    gif_decoded_extent extent;    // the frame's size and the decoded part
    const uint8_t *palette;       // 256 entries [B, G, R]
    const uint8_t *pixel_palette; // full size: the same in the output format (palette.h)
    int32_t transparent_key;      // the index that is not drawn, or -1
};

// Where it goes: `rect` is the visible part in picture pixels, rows `row_bytes` apart (the
// host's stride or packed rows, picture_stride.h), each pixel in output format `format` (0..9;
// a picture of 4-byte pixels word aligned, and so every row of one). Bytes between rows are
// never touched. `blend` chooses the reduced rule: the frame over the picture (the default),
// or transparent as black (GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK).
struct gif_picture_target {
    uint8_t *picture;
    size_t row_bytes;
    int32_t format;
    bool blend;
    gif_picture_rect rect;
};

// Full size: every decoded, non-transparent pixel of the visible rectangle is written; the
// visible rectangle's column c of row r shows frame pixel (c, r). Uses `pixel_palette`, which
// must be encoded in target->format.
void gif_compose_full(const gif_frame_indices *frame, const gif_picture_target *target);

// Working room of the reduced composition, kept off the stack: two byte ranges of any
// alignment and at least these sizes, which nothing else uses while a frame is composed.
enum {
    GIF_REDUCE_PALETTE_BYTES = 256 * 8 + 7, // the palette packed for summing, aligned within
    GIF_REDUCE_SUMS_BYTES = 3 * 256 * 8 + 7 // the sums of a chunk of columns, likewise
};
struct gif_reduce_scratch {
    uint8_t *palette; // GIF_REDUCE_PALETTE_BYTES
    uint8_t *sums;    // GIF_REDUCE_SUMS_BYTES
};

// Reduced by `factor` (2 or more): output pixel (x, y) of the visible rectangle becomes the sum
// of the colours of the opaque decoded pixels of the frame's factor x factor square at
// (x * factor, y * factor), divided by factor * factor; a square without a decoded pixel is
// left as it is. `accumulators` holds 3 x rect.width values (the frame's accumulator block of
// 3 x frame_width / factor values is large enough).
void gif_compose_reduced(const gif_frame_indices *frame, const gif_picture_target *target,
                         int32_t factor, int32_t *accumulators, const gif_reduce_scratch *scratch);

// A frame composed reduced a band of output rows at a time, as it is decoded: the rows
// [first_row, end_row) of the visible rectangle, and what the scratch's palette room holds from
// the band before (0 before a frame's first band; the composition keeps it, so a frame's
// palette is packed once). The frame passed is the whole frame, its extent as decoded so far
// (every source row of the band decoded); the palette and key stay the same for all bands.
struct gif_reduce_band {
    int32_t first_row;
    int32_t end_row;
    uint8_t packing;
};
void gif_compose_reduced_band(const gif_frame_indices *frame, const gif_picture_target *target,
                              int32_t factor, int32_t *accumulators,
                              const gif_reduce_scratch *scratch, gif_reduce_band *band);

} // namespace gif_dec

#endif
