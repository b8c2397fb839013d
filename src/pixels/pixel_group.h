// Pixels stored a group at a time: 8 pixels of 3 bytes or 4 pixels of 2 bytes are packed into
// whole 8-byte stores (3 or 1), instead of a store or more per pixel. Each value is a pixel as
// gif_pixel_value gives it (first byte lowest, the bytes above the pixel 0). The group is
// written exactly, nothing before or after it.
//
// The values are of the machine's word (gif_group_word): on a 32-bit target, where a 64-bit
// shift or or costs a pair of instructions, the same bytes go out in 4-byte stores (6 or 2),
// four 3-byte pixels to three words.
//
// Blocks (below) are the same packing for one store-multiple instruction at a word-aligned
// place: the words of 8 pixels of 2 or 3 bytes, or of 4 of 4 bytes, stored at once.
//
// The packing puts the first pixel's bytes lowest, which is their memory order only on a
// little-endian machine; where target_forms.h gives no groups (gif_pixel_groups false) the
// writers store pixel by pixel.
#ifndef GIFDEC_SRC_PIXELS_PIXEL_GROUP_H
#define GIFDEC_SRC_PIXELS_PIXEL_GROUP_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "target_forms.h"

namespace gif_dec {

// Pixels in a group of pixels `Bytes` (2, 3 or 4) bytes wide. 4-byte pixels are whole words
// already: their group is four word stores (two doubleword ones on a 64-bit target).
template <size_t Bytes>
inline constexpr size_t gif_group_pixels = Bytes == 3 ? 8 : 4;

// The machine's word, for pixel values on their way into a group.
using gif_group_word = gif_machine_word;

inline void gif_store64(uint8_t *dest, uint64_t v) { memcpy(dest, &v, sizeof v); }

inline void gif_store32(uint8_t *dest, uint32_t v) { memcpy(dest, &v, sizeof v); }

template <size_t Bytes>
inline void gif_store_group(uint8_t *dest, const uint64_t (&v)[gif_group_pixels<Bytes>]) {
    static_assert(Bytes >= 2 && Bytes <= 4, "pixels are 2, 3 or 4 bytes");
    if constexpr (Bytes == 4) {
        gif_store64(dest, v[0] | v[1] << 32);
        gif_store64(dest + 8, v[2] | v[3] << 32);
    } else if constexpr (Bytes == 3) {
        gif_store64(dest, v[0] | v[1] << 24 | v[2] << 48);
        gif_store64(dest + 8, v[2] >> 16 | v[3] << 8 | v[4] << 32 | v[5] << 56);
        gif_store64(dest + 16, v[5] >> 8 | v[6] << 16 | v[7] << 40);
    } else {
        gif_store64(dest, v[0] | v[1] << 16 | v[2] << 32 | v[3] << 48);
    }
}

// The 32-bit form: words of 32 bits (on a 64-bit target the 64-bit form is the one taken).
template <size_t Bytes>
inline void gif_store_group(uint8_t *dest, const uint32_t (&v)[gif_group_pixels<Bytes>]) {
    static_assert(Bytes >= 2 && Bytes <= 4, "pixels are 2, 3 or 4 bytes");
    if constexpr (Bytes == 4) {
        for (size_t k = 0; k < gif_group_pixels<Bytes>; ++k) gif_store32(dest + 4 * k, v[k]);
    } else if constexpr (Bytes == 3) {
        for (size_t k = 0; k < gif_group_pixels<Bytes>; k += 4, dest += 12) {
            gif_store32(dest, v[k] | v[k + 1] << 24);
            gif_store32(dest + 4, v[k + 1] >> 8 | v[k + 2] << 16);
            gif_store32(dest + 8, v[k + 2] >> 16 | v[k + 3] << 8);
        }
    } else {
        gif_store32(dest, v[0] | v[1] << 16);
        gif_store32(dest + 4, v[2] | v[3] << 16);
    }
}

// Blocks: the pixels whose words one store-multiple instruction writes (GIF_STORE_MULTIPLE,
// target_forms.h) at a word-aligned place: eight 3-byte pixels in six words, eight 2-byte ones
// in four, four 4-byte ones in four (as many words as the loop filling them keeps registers for).
template <size_t Bytes>
inline constexpr size_t gif_block_pixels = Bytes == 4 ? 4 : 8;
template <size_t Bytes>
inline constexpr size_t gif_block_words = gif_block_pixels<Bytes> *Bytes / 4;

// A block's 32-bit pixel values packed into its words, the first pixel's bytes lowest. With
// LastShifted, the values of the last of every four 3-byte pixels come shifted up a byte
// already (its bytes where they go in the third word of the four).
template <size_t Bytes, bool LastShifted = false>
inline void gif_pack_block(const uint32_t (&v)[gif_block_pixels<Bytes>],
                           uint32_t (&w)[gif_block_words<Bytes>]) {
    static_assert(!LastShifted || Bytes == 3, "only 3-byte pixels are packed across words");
    constexpr uint32_t kLastShift = LastShifted ? 0 : 8;
    static_assert(Bytes >= 2 && Bytes <= 4, "pixels are 2, 3 or 4 bytes");
    // Written out, not looped: the words must stay in registers.
    if constexpr (Bytes == 4) {
        w[0] = v[0];
        w[1] = v[1];
        w[2] = v[2];
        w[3] = v[3];
    } else if constexpr (Bytes == 3) {
        w[0] = v[0] | v[1] << 24;
        w[1] = v[1] >> 8 | v[2] << 16;
        w[2] = v[2] >> 16 | v[3] << kLastShift;
        w[3] = v[4] | v[5] << 24;
        w[4] = v[5] >> 8 | v[6] << 16;
        w[5] = v[6] >> 16 | v[7] << kLastShift;
    } else {
        w[0] = v[0] | v[1] << 16;
        w[1] = v[2] | v[3] << 16;
        w[2] = v[4] | v[5] << 16;
        w[3] = v[6] | v[7] << 16;
    }
}

#if GIF_STORE_MULTIPLE
// Stores the words at `dest`, which must be word-aligned (STM faults otherwise), and returns
// the place after them. The words are bound to ascending registers, the order STM stores them
// in, so that the compiler computes each one where the instruction takes it.
inline uint32_t *gif_store_words(uint32_t *dest, const uint32_t (&w)[4]) {
    register uint32_t w0 __asm__("r4") = w[0];
    register uint32_t w1 __asm__("r5") = w[1];
    register uint32_t w2 __asm__("r6") = w[2];
    register uint32_t w3 __asm__("r7") = w[3];
    __asm__("stmia %0!, {%2, %3, %4, %5}"
            : "+r"(dest), "=m"(*reinterpret_cast<uint32_t(*)[4]>(dest))
            : "r"(w0), "r"(w1), "r"(w2), "r"(w3));
    return dest;
}

inline uint32_t *gif_store_words(uint32_t *dest, const uint32_t (&w)[6]) {
    register uint32_t w0 __asm__("r4") = w[0];
    register uint32_t w1 __asm__("r5") = w[1];
    register uint32_t w2 __asm__("r6") = w[2];
    register uint32_t w3 __asm__("r7") = w[3];
    register uint32_t w4 __asm__("r8") = w[4];
    register uint32_t w5 __asm__("r9") = w[5];
    __asm__("stmia %0!, {%2, %3, %4, %5, %6, %7}"
            : "+r"(dest), "=m"(*reinterpret_cast<uint32_t(*)[6]>(dest))
            : "r"(w0), "r"(w1), "r"(w2), "r"(w3), "r"(w4), "r"(w5));
    return dest;
}
#endif

} // namespace gif_dec

#endif
