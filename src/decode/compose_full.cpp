// Full-size composition: a frame's decoded, non-transparent pixels into its rectangle of the
// picture, through the frame's palette encoded ahead in the output format (palette.h), so that
// a pixel is one table load and one store whatever the format, and the writers differ only in
// the pixel size.
//
// Opaque runs are written a group of pixels at a time, packed into whole 8-byte stores
// (pixel_group.h), or where stores go a block at a time (GIF_STORE_MULTIPLE) first pixel by
// pixel up to a word boundary and then a block of 8 pixels (4 of 4 bytes) a store-multiple
// instruction; what is left of a run is stored a word per pixel, the bytes beyond a pixel
// falling on the next pixel of the run, which is stored right after, and the last pixel takes
// exactly its own bytes. So nothing outside the frame's opaque pixels is written, and the
// picture is never read. Rows with a transparent key are looked at a word of indices at a time:
// words of keys are passed over, opaque ones drawn as runs, mixed ones pixel by pixel.
#include "decode/compose.h"

#include <string.h>

#include "decode/palette.h"
#include "pixels/pixel_group.h"
#include "pixels/pixel_layout.h"

namespace gif_dec {

namespace {

inline const uint8_t *entry(const uint8_t *palette, uint8_t index) {
    return palette + GIF_PIXEL_ENTRY_BYTES * static_cast<size_t>(index);
}

// One pixel and whatever follows it up to 4 bytes: only where the next pixel is drawn next.
inline void put_wide(uint8_t *dest, const uint8_t *palette, uint8_t index) {
    memcpy(dest, entry(palette, index), GIF_PIXEL_ENTRY_BYTES);
}

// A palette entry as a number whose lowest byte is the pixel's first byte; the padding bytes
// are 0, so entries can be or-ed together side by side.
inline gif_group_word entry_bits(const uint8_t *palette, uint8_t index) {
    uint32_t v;
    memcpy(&v, entry(palette, index), sizeof v);
    return v;
}

// One pixel, exactly its own bytes. A 3-byte pixel is one load of its entry, stored as two
// bytes and one where the entry's bytes are in the order of a number's (gif_pixel_groups).
template <size_t Bytes>
inline void put_exact(uint8_t *dest, const uint8_t *palette, uint8_t index) {
    if constexpr (Bytes == 3 && gif_pixel_groups) {
        const uint32_t v = static_cast<uint32_t>(entry_bits(palette, index));
        const uint16_t low = static_cast<uint16_t>(v);
        memcpy(dest, &low, sizeof low);
        dest[2] = static_cast<uint8_t>(v >> 16);
    } else {
        memcpy(dest, entry(palette, index), Bytes);
    }
}

// Draws whole groups of pixels (pixel_group.h) from the start of a run; returns how many
// pixels that was, at most `count`.
template <size_t Bytes>
size_t draw_groups(const uint8_t *in, size_t count, const uint8_t *palette, uint8_t *dest) {
    constexpr size_t n = gif_group_pixels<Bytes>;
    if (!gif_pixel_groups) {
        return 0;
    }
    const size_t grouped = count / n * n;
    const uint8_t *const end = in + grouped;
    if (count / n % 2 != 0) {
        gif_group_word v[n];
#pragma GCC unroll 8
        for (size_t k = 0; k < n; ++k) v[k] = entry_bits(palette, in[k]);
        gif_store_group<Bytes>(dest, v);
        in += n;
        dest += n * Bytes;
    }
    for (; in != end; in += 2 * n, dest += 2 * n * Bytes) {
#pragma GCC unroll 2
        for (size_t g = 0; g < 2; ++g) {
            gif_group_word v[n];
#pragma GCC unroll 8
            for (size_t k = 0; k < n; ++k) v[k] = entry_bits(palette, in[g * n + k]);
            gif_store_group<Bytes>(dest + g * n * Bytes, v);
        }
    }
    return grouped;
}

// The rows are looked at a machine word of indices at a time (target_forms.h): 8 on a 64-bit
// target, 4 on a 32-bit one, where a 64-bit word costs pairs of instructions and, with four
// constants that no instruction can hold, more than two words of four.
using KeyWord = gif_machine_word;
constexpr size_t kWordIndices = sizeof(KeyWord);
constexpr KeyWord kLowBytes = ~KeyWord{0} / 0xFF; // 0x0101...
constexpr KeyWord kHighBits = kLowBytes * 0x80;   // 0x8080...

inline KeyWord load_word(const uint8_t *p) {
    KeyWord v;
    memcpy(&v, p, sizeof v);
    return v;
}

// True when one of the bytes of v is 0 (exact: a borrow only starts at a zero byte).
inline bool has_zero_byte(KeyWord v) { return ((v - kLowBytes) & ~v & kHighBits) != 0; }

#if GIF_STORE_MULTIPLE
// With GIF_SHIFTED_PALETTE, 3-byte blocks take the last of every four pixels from the shifted
// entries (palette.h), as gif_pack_block takes them then.
template <size_t Bytes>
inline constexpr bool kShiftedLast = Bytes == 3 && GIF_SHIFTED_PALETTE;

// The entries the last of every four 3-byte pixels of a block is taken from: the shifted ones
// with GIF_SHIFTED_PALETTE, else the palette itself. Held in a register of its own (the
// barrier), so that each of its loads is one instruction.
template <size_t Bytes>
inline const uint8_t *last_of_four_entries(const uint8_t *palette) {
    if constexpr (!kShiftedLast<Bytes>) {
        return palette;
    } else {
        const uint8_t *shifted = palette + GIF_SHIFTED_ENTRIES_OFFSET;
        GIF_OPAQUE(shifted);
        return shifted;
    }
}

// Draws the block of pixels at `in` at the word-aligned `words`; returns the words after it.
// `last_of_four`: last_of_four_entries(palette).
template <size_t Bytes>
GIF_ALWAYS_INLINE uint32_t *draw_block(const uint8_t *in, const uint8_t *palette,
                                       const uint8_t *last_of_four, uint32_t *words) {
    constexpr size_t n = gif_block_pixels<Bytes>;
    uint32_t v[n];
    uint32_t w[gif_block_words<Bytes>];
#pragma GCC unroll 8
    for (size_t k = 0; k < n; ++k) {
        const uint8_t *table = k % 4 == 3 ? last_of_four : palette;
        v[k] = static_cast<uint32_t>(entry_bits(table, in[k]));
    }
    gif_pack_block<Bytes, kShiftedLast<Bytes>>(v, w);
    return gif_store_words(words, w);
}

// The pixels to draw one by one before `dest` reaches a word boundary: 0 to 3, or kUnaligned
// when it never does (an odd address for 2-byte pixels, any unaligned one for 4-byte pixels).
constexpr size_t kUnaligned = 4;
template <size_t Bytes>
inline size_t pixels_to_word(const uint8_t *dest) {
    const size_t misaligned = reinterpret_cast<uintptr_t>(dest) & 3;
    if constexpr (Bytes == 3) {
        return misaligned; // 3 x misaligned + misaligned is a multiple of 4
    } else if constexpr (Bytes == 2) {
        return misaligned % 2 != 0 ? kUnaligned : misaligned / 2;
    } else {
        return misaligned != 0 ? kUnaligned : 0;
    }
}

// True when one of the 8 indices from `in` on is the key: both words tested at once, one
// branch (zero bytes of index ^ key where the key is, as has_zero_byte finds them).
inline bool block_has_key(const uint8_t *in, KeyWord keys) {
    const KeyWord a = load_word(in) ^ keys;
    const KeyWord b = load_word(in + kWordIndices) ^ keys;
    return (((a - kLowBytes) & ~a) | ((b - kLowBytes) & ~b)) & kHighBits;
}

// The blocks of a run whose first `lead` pixels (pixels_to_word) are drawn one by one before
// them, each wide store's surplus falling on the next pixel, drawn right after it: as many
// whole blocks as `count` holds after the lead, each one store-multiple instruction, with Keyed
// up to the first block that holds the key. Returns how many pixels that was.
template <size_t Bytes, bool Keyed>
GIF_ALWAYS_INLINE size_t draw_lead_and_blocks(const uint8_t *in, size_t count, size_t lead,
                                              const uint8_t *palette, KeyWord keys, uint8_t *dest) {
    constexpr size_t n = gif_block_pixels<Bytes>;
    static_assert(!Keyed || n == 2 * kWordIndices, "block_has_key tests two words of indices");
    for (size_t k = 0; k < lead; ++k) put_wide(dest + Bytes * k, palette, in[k]);
    uint32_t *words = reinterpret_cast<uint32_t *>(dest + Bytes * lead);
    const uint8_t *at = in + lead;
    const uint8_t *const blocks_end = at + (count - lead) / n * n;
    const uint8_t *const last_of_four = last_of_four_entries<Bytes>(palette);
    for (; at != blocks_end && !(Keyed && block_has_key(at, keys)); at += n) {
        words = draw_block<Bytes>(at, palette, last_of_four, words);
    }
    return static_cast<size_t>(at - in);
}

// draw_groups where stores can go a block at a time: the lead pixels up to a word boundary,
// then whole blocks. Returns how many pixels that was; 0 when `dest` never reaches a word
// boundary or the run is too short for a block after the lead.
template <size_t Bytes>
size_t draw_blocks(const uint8_t *in, size_t count, const uint8_t *palette, uint8_t *dest) {
    const size_t lead = pixels_to_word<Bytes>(dest);
    if (lead == kUnaligned || count < lead + gif_block_pixels<Bytes>) {
        return 0;
    }
    return draw_lead_and_blocks<Bytes, false>(in, count, lead, palette, 0, dest);
}
#endif

// Draws `count` (1 or more) opaque pixels.
template <size_t Bytes>
void draw_run(const uint8_t *indices, size_t count, const uint8_t *palette, uint8_t *dest) {
#if GIF_STORE_MULTIPLE
    size_t grouped = draw_blocks<Bytes>(indices, count, palette, dest);
    if (grouped == 0) grouped = draw_groups<Bytes>(indices, count, palette, dest);
#else
    const size_t grouped = draw_groups<Bytes>(indices, count, palette, dest);
#endif
    if (grouped == count) {
        return;
    }
    const size_t last = count - 1;
    dest += Bytes * grouped;
    for (size_t i = grouped; i < last; ++i, dest += Bytes) {
        put_wide(dest, palette, indices[i]);
    }
    put_exact<Bytes>(dest, palette, indices[last]);
}

// A word holding both keys and other indices, pixel by pixel. With 64-bit words every pixel is
// stored, a transparent one into `sink` instead of the picture, so that which is which costs no
// guess; with 32-bit words (ARM11, measured by instruction count) a branch per pixel is less.
template <size_t Bytes>
inline void draw_mixed(const uint8_t *indices, const uint8_t *palette, uint8_t key, uint8_t *dest) {
    if constexpr (kWordIndices == 8) {
        uint8_t sink[GIF_PIXEL_ENTRY_BYTES];
#pragma GCC unroll 8
        for (size_t k = 0; k < kWordIndices; ++k) {
            const uint8_t index = indices[k];
            uint8_t *const place = index != key ? dest + Bytes * k : sink;
            put_exact<Bytes>(place, palette, index);
        }
    } else {
#pragma GCC unroll 4
        for (size_t k = 0; k < kWordIndices; ++k) {
            if (indices[k] != key) put_exact<Bytes>(dest + Bytes * k, palette, indices[k]);
        }
    }
}

// Draws the pixels of a row that are not `key`, leaving the others as they are. The row is
// looked at a word of indices at a time: words without the key join into one run drawn at
// once, words of keys alone are passed over, and a mixed word is drawn pixel by pixel. Each
// kind of word is passed over by a loop of its own, which holds little more than its pointer.
template <size_t Bytes>
void draw_keyed_row(const uint8_t *indices, size_t count, const uint8_t *palette, uint8_t key,
                    uint8_t *dest) {
    const KeyWord keys = kLowBytes * key;
    const uint8_t *const words_end = indices + count / kWordIndices * kWordIndices;
    const uint8_t *at = indices;
    while (at != words_end) {
        const uint8_t *const run = at; // opaque words
        KeyWord differ;                // zero bytes where the key is
        while (!has_zero_byte(differ = load_word(at) ^ keys)) {
            at += kWordIndices;
            if (at == words_end) break;
        }
        if (run < at) {
            draw_run<Bytes>(run, static_cast<size_t>(at - run), palette,
                            dest + Bytes * static_cast<size_t>(run - indices));
            if (at == words_end) break;
        }
        if (differ != 0) {
            draw_mixed<Bytes>(at, palette, key, dest + Bytes * static_cast<size_t>(at - indices));
            at += kWordIndices;
        } else {
            // Transparent words come in long spans: passed over with one test each; with
            // 32-bit words (ARM11, measured by instruction count) two at a time while two are
            // left, counted down, then one at a time.
            at += kWordIndices;
            if constexpr (kWordIndices == 4) {
                size_t pairs = static_cast<size_t>(words_end - at) / (2 * kWordIndices);
                for (; pairs != 0; --pairs, at += 2 * kWordIndices) {
                    if ((load_word(at) ^ keys) | (load_word(at + kWordIndices) ^ keys)) break;
                }
            }
            while (at != words_end && load_word(at) == keys) at += kWordIndices;
        }
    }
    const size_t i = static_cast<size_t>(at - indices);
    for (size_t k = i; k < count; ++k) {
        if (indices[k] != key) put_exact<Bytes>(dest + Bytes * k, palette, indices[k]);
    }
}

#if GIF_STORE_MULTIPLE
// Draws an opaque stretch of a keyed row that starts with a word of opaque pixels: those 4
// pixels at least, then block after block (draw_lead_and_blocks) while a block holds no key,
// each block tested as it is drawn instead of in a pass of its own. Returns how many pixels
// that was, 4 or more; `count` is at least 4.
template <size_t Bytes>
size_t draw_opaque_stretch(const uint8_t *in, size_t count, const uint8_t *palette, KeyWord keys,
                           uint8_t *dest) {
    const size_t lead = pixels_to_word<Bytes>(dest);
    size_t drawn = 0;
    if (lead != kUnaligned) {
        // The lead pixels lie in the opaque word (lead < 4 <= count), so they may go first.
        drawn = draw_lead_and_blocks<Bytes, true>(in, count, lead, palette, keys, dest);
        if (drawn >= kWordIndices) return drawn;
    }
    for (; drawn + 1 < kWordIndices; ++drawn) put_wide(dest + Bytes * drawn, palette, in[drawn]);
    put_exact<Bytes>(dest + Bytes * drawn, palette, in[drawn]);
    return kWordIndices;
}

// Passes over words of keys alone from `at` on: 16 indices a test (four words compared by one
// chain of conditional compares) while 16 are left, then a word at a time. Returns the first
// place that does not start a word of keys (or has fewer than 4 indices left).
inline const uint8_t *skip_keys(const uint8_t *at, const uint8_t *end, KeyWord keys) {
    constexpr ptrdiff_t kSpan = 4 * kWordIndices;
    if (end - at >= kSpan) {
        // Tested against the last place a span fits, so that the loop holds no count; the four
        // words are loaded before they are compared, which the compiler turns into two pairs
        // of chained compares.
        const uint8_t *const last = end - kSpan;
        while (at <= last) {
            const KeyWord a = load_word(at), b = load_word(at + kWordIndices);
            const KeyWord c = load_word(at + 2 * kWordIndices),
                          d = load_word(at + 3 * kWordIndices);
            if (a != keys || b != keys || c != keys || d != keys) break;
            at += kSpan;
        }
    }
    while (end - at >= static_cast<ptrdiff_t>(kWordIndices) && load_word(at) == keys) {
        at += kWordIndices;
    }
    return at;
}

// draw_keyed_row's form where stores go a block at a time: an opaque stretch is drawn as it is
// found (draw_opaque_stretch), so the words are looked at from wherever it ended, not on a
// grid from the row's start.
template <size_t Bytes>
void draw_keyed_row_by_blocks(const uint8_t *indices, size_t count, const uint8_t *palette,
                              uint8_t key, uint8_t *dest) {
    const KeyWord keys = kLowBytes * key;
    const uint8_t *at = indices;
    const uint8_t *const end = indices + count;
    while (end - at >= static_cast<ptrdiff_t>(kWordIndices)) {
        const KeyWord differ = load_word(at) ^ keys; // zero bytes where the key is
        if (differ == 0) {
            at = skip_keys(at + kWordIndices, end, keys);
            continue;
        }
        uint8_t *const place = dest + Bytes * static_cast<size_t>(at - indices);
        if (!has_zero_byte(differ)) {
            at +=
                draw_opaque_stretch<Bytes>(at, static_cast<size_t>(end - at), palette, keys, place);
        } else {
            draw_mixed<Bytes>(at, palette, key, place);
            at += kWordIndices;
        }
    }
    for (; at != end; ++at) {
        if (*at != key)
            put_exact<Bytes>(dest + Bytes * static_cast<size_t>(at - indices), palette, *at);
    }
}

// The 3-byte form as a call of its own, the 2-byte one inlined into the row loop: so each
// keeps its state in registers (measured on ARM11: inlined, the 3-byte form spills inside its
// loops; apart, the 2-byte one costs more than the call saves).
GIF_NOINLINE void draw_keyed_row_3(const uint8_t *indices, size_t count, const uint8_t *palette,
                                   uint8_t key, uint8_t *dest) {
    draw_keyed_row_by_blocks<3>(indices, count, palette, key, dest);
}
#endif

template <size_t Bytes>
void draw_row(const uint8_t *indices, size_t count, const uint8_t *palette, int32_t transparent_key,
              uint8_t *dest) {
    if (!gif_key_is_index(transparent_key)) {
        draw_run<Bytes>(indices, count, palette, dest);
    } else {
#if GIF_STORE_MULTIPLE
        if constexpr (Bytes == 3) {
            draw_keyed_row_3(indices, count, palette, static_cast<uint8_t>(transparent_key), dest);
            return;
        } else if constexpr (Bytes == 2) {
            draw_keyed_row_by_blocks<2>(indices, count, palette,
                                        static_cast<uint8_t>(transparent_key), dest);
            return;
        }
#endif
        draw_keyed_row<Bytes>(indices, count, palette, static_cast<uint8_t>(transparent_key), dest);
    }
}

template <size_t Bytes>
void compose_rows(const gif_frame_indices *frame, const gif_picture_target *target) {
    const gif_picture_rect rect = target->rect;
    const gif_decoded_extent *extent = &frame->extent;
    const bool complete = gif_extent_is_complete(extent);
    // Rows the code stream never reached are not looked at.
    const int32_t row_end = gif_decoded_row_end(extent);
    const int32_t rows = row_end < rect.height ? row_end : rect.height;
    for (int32_t row = 0; row < rows; ++row) {
        int32_t count = rect.width;
        if (!complete) {
            const int32_t decoded = gif_decoded_in_row(extent, row);
            count = decoded < count ? decoded : count;
        }
        if (count <= 0) {
            continue;
        }
        const uint8_t *indices = frame->indices + static_cast<size_t>(row) * extent->width;
        uint8_t *dest = target->picture + gif_picture_pixel_offset(target->row_bytes, rect.left,
                                                                   rect.top + row, Bytes);
        draw_row<Bytes>(indices, static_cast<size_t>(count), frame->pixel_palette,
                        frame->transparent_key, dest);
    }
}

// The 32-bit formats apart, so that the 2- and 3-byte forms compile as they do without them
// (inlined beside a third form, RGB565 measured 0.03 instructions per frame pixel more on
// ARM11).
#if GIF_COPIES_PER_FORMAT
GIF_NOINLINE void compose_words(const gif_frame_indices *frame, const gif_picture_target *target) {
    compose_rows<4>(frame, target);
}
#endif

#if !GIF_COPIES_PER_FORMAT
// The size-first build's one loop for every format: pixel by pixel, each opaque one's bytes
// copied from its entry (an entry holds the pixel's bytes in memory order, palette.h): the
// whole 4-byte entry where the next pixel is drawn right after (its bytes past the pixel fall
// on that pixel), else exactly the pixel's bytes.
void compose_any(const gif_frame_indices *frame, const gif_picture_target *target, int32_t bytes) {
    const gif_picture_rect rect = target->rect;
    const gif_decoded_extent *extent = &frame->extent;
    const bool complete = gif_extent_is_complete(extent);
    const int32_t row_end = gif_decoded_row_end(extent);
    const int32_t rows = row_end < rect.height ? row_end : rect.height;
    // The key is compared with index bytes, so one outside 0..255 matches none.
    const int32_t key = frame->transparent_key;
    for (int32_t row = 0; row < rows; ++row) {
        int32_t count = rect.width;
        if (!complete) {
            const int32_t decoded = gif_decoded_in_row(extent, row);
            count = decoded < count ? decoded : count;
        }
        const uint8_t *indices = frame->indices + static_cast<size_t>(row) * extent->width;
        uint8_t *dest = target->picture + gif_picture_pixel_offset(target->row_bytes, rect.left,
                                                                   rect.top + row, bytes);
        for (int32_t i = 0; i < count; ++i, dest += bytes) {
            const int32_t index = indices[i];
            if (index == key) continue;
            const uint8_t *from = frame->pixel_palette + GIF_PIXEL_ENTRY_BYTES * index;
            if (i + 1 < count && indices[i + 1] != key) {
                memcpy(dest, from, GIF_PIXEL_ENTRY_BYTES);
                continue;
            }
            for (int32_t b = 0; b < bytes; ++b) dest[b] = from[b];
        }
    }
}
#endif

} // namespace

void gif_compose_full(const gif_frame_indices *frame, const gif_picture_target *target) {
    const gif_picture_rect rect = target->rect;
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
#if GIF_COPIES_PER_FORMAT
    switch (gif_bytes_per_pixel(target->format)) {
    case 2:
        compose_rows<2>(frame, target);
        break;
    case 3:
        compose_rows<3>(frame, target);
        break;
    case 4:
        compose_words(frame, target);
        break;
    default:
        break; // no such format
    }
#else
    const int32_t bytes = gif_bytes_per_pixel(target->format);
    if (bytes != 0) compose_any(frame, target, bytes);
#endif
}

} // namespace gif_dec
