// The forms of the hot loops each target gets, chosen here.
//
// Every form is kept by its measured figures: `make bench` (time and callgrind instructions on
// x86-64) and `make bench-arm` (instruction counts of the ARM1176JZF-S build). Code elsewhere
// tests the names below, never the byte order itself; besides them only the size of the
// machine's word (gif_machine_word) picks a form, in compose_full.cpp's words of indices.
//
//   target                     LZW loop       string slots     bit buffer     pixel groups
//   64-bit little-endian       wide (64-bit   start and        64-bit, 8      64-bit values,
//   (x86-64)                   moves, surplus length apart     bytes a top-up 8-byte stores
//                              put back)      (10 bytes)
//   32-bit little-endian       slot address   starts only      32-bit, 4      32-bit values,
//   (ARM11)                    walk, codes    (4 bytes, a      bytes a top-up 4-byte stores;
//                              in pairs,      length from      (pairs of      from a word
//                              exact copies,  the next start)  codes: a word  boundary on,
//                              lines read                      read where     blocks of 8
//                              before stores                   their bits     pixels by one
//                                                              start)         STM (ARM state)
//   anything else, or          plain: one     start and        32-bit, 4      none: a store per
//   GIFDEC_PORTABLE or         loop for all   length apart     bytes a top-up pixel
//   GIFDEC_SMALL defined       widths, exact
//                              copies
//
// Why: a 64-bit shift, or, or load costs a pair of instructions on a 32-bit core, which also
// has few registers, so the 32-bit forms keep their state in 32-bit words and pay one
// instruction per operation; on a 64-bit core the wider moves and fewer top-ups win. The wide loop
// and the pixel groups put byte i of memory at bits 8i of a loaded word, so they need a
// little-endian machine.
//
// The portable forms use nothing but C++17 and are right on any byte order and word size: every
// multi-byte value is assembled from or taken apart into bytes by shifts. Defining
// GIFDEC_PORTABLE (the CMake option of the same name) selects them on any machine, so that they
// are built and tested on the development machine too; a compiler that is not GNU-compatible
// gets them whatever it targets.
//
// GIFDEC_SMALL (the CMake option of the same name, which also compiles with -Os) is the
// size-first build: the portable forms, and no copy of a loop per pixel format or per code
// width (GIF_COPIES_PER_FORMAT 0).
#ifndef GIFDEC_SRC_TARGET_FORMS_H
#define GIFDEC_SRC_TARGET_FORMS_H

#include <stddef.h>
#include <stdint.h>

#define GIF_TARGET_PORTABLE 0
#define GIF_TARGET_WIDE64_LE 1 // 64-bit words, little-endian
#define GIF_TARGET_WORD32_LE 2 // 32-bit words, little-endian

#if defined(GIFDEC_SMALL) && GIFDEC_SMALL
#define GIF_SIZE_FIRST 1
#else
#define GIF_SIZE_FIRST 0
#endif

#if GIF_SIZE_FIRST || defined(GIFDEC_PORTABLE) || !defined(__GNUC__) || !defined(__BYTE_ORDER__)
#define GIF_TARGET GIF_TARGET_PORTABLE
#elif __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && __SIZEOF_POINTER__ == 8 &&                      \
    UINTPTR_MAX == UINT64_MAX
#define GIF_TARGET GIF_TARGET_WIDE64_LE
#elif __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && __SIZEOF_POINTER__ == 4 &&                      \
    UINTPTR_MAX == UINT32_MAX
#define GIF_TARGET GIF_TARGET_WORD32_LE
#else
#define GIF_TARGET GIF_TARGET_PORTABLE
#endif

// 1 when the hot loops have a copy per pixel format and per code width (the composition's
// per-format functions, the LZW loop's per-width ones); 0 in the size-first build, where one
// loop serves every format and width.
#define GIF_COPIES_PER_FORMAT (!GIF_SIZE_FIRST)

// The common LZW loop (lzw_sequential.cpp includes GIF_LZW_LOOP_FILE, its one form) and its bit
// buffer.
#define GIF_LZW_LOOP_PLAIN 0 // one loop for all widths, 32-bit bit buffer
#define GIF_LZW_LOOP_WIDE 1  // a loop per width, 64-bit bit buffer, 8- and 16-byte moves
#define GIF_LZW_LOOP_SLOTS 2 // a loop per width walking the slots by address, 32-bit bit buffer
#if GIF_TARGET == GIF_TARGET_WIDE64_LE && GIF_COPIES_PER_FORMAT
#define GIF_LZW_LOOP GIF_LZW_LOOP_WIDE
#define GIF_LZW_LOOP_FILE "decode/lzw_loop_wide.h"
#elif GIF_TARGET == GIF_TARGET_WORD32_LE && GIF_COPIES_PER_FORMAT
#define GIF_LZW_LOOP GIF_LZW_LOOP_SLOTS
#define GIF_LZW_LOOP_FILE "decode/lzw_loop_slots.h"
#else
#define GIF_LZW_LOOP GIF_LZW_LOOP_PLAIN
#define GIF_LZW_LOOP_FILE "decode/lzw_loop_plain.h"
#endif

// The string table's layout (lzw_strings.h): 1 when it holds only each entry's start, a length
// being the distance to the next entry's start (4 bytes a slot, one store an entry). The slot
// loop's layout, and only its: the other loops read a length per slot.
#define GIF_STRING_STARTS_ONLY (GIF_LZW_LOOP == GIF_LZW_LOOP_SLOTS)

// 1 when long strings and background rows are moved as 32-bit words from registers rather than
// by fixed-size copies (which the 32-bit core's compiler turns into byte loops or calls).
#define GIF_MOVE_BY_WORDS (GIF_TARGET == GIF_TARGET_WORD32_LE)

// 1 when the data cache allocates lines on loads only (the ARM1176's, write-back without write
// allocation), so that every store to a line it does not hold goes to memory on its own: the LZW
// loop then reads the last byte of each string's place before writing the string, so that the
// line is fetched once and the string's stores, and those of the strings after it, hit it.
#define GIF_ALLOCATE_BY_LOADS (GIF_TARGET == GIF_TARGET_WORD32_LE)

// 1 when runs of words bound for a word-aligned place go out by one store-multiple instruction
// (pixel_group.h's gif_store_words): the ARM instruction set's STM, which takes one
// instruction for up to the six words of eight 3-byte pixels where word stores take six. STM
// faults on an address that is not word-aligned, so its callers align first.
#if GIF_TARGET == GIF_TARGET_WORD32_LE && defined(__arm__) && !defined(__thumb__)
#define GIF_STORE_MULTIPLE 1
#else
#define GIF_STORE_MULTIPLE 0
#endif

// 1 when a palette of 3-byte pixels is encoded twice (palette.h): as the pixels, and shifted up
// a byte, the form the last pixel of every four takes in the words the blocks of
// GIF_STORE_MULTIPLE pack, which then cost a shift less per four pixels.
#define GIF_SHIFTED_PALETTE GIF_STORE_MULTIPLE

// Pixel groups (pixel_group.h): pixels packed into whole 8-byte or 4-byte stores, with the
// first pixel's bytes lowest, which is their memory order only on a little-endian machine.
inline constexpr bool gif_pixel_groups = GIF_TARGET != GIF_TARGET_PORTABLE;

// The word pixel values travel in on their way into a group, and the word composition scans
// index rows by: the machine's on the tuned targets (one of the pixel groups' two forms), 32 bits
// in the portable form (a type the groups' 32-bit form takes on any machine).
#if GIF_TARGET == GIF_TARGET_PORTABLE
using gif_machine_word = uint32_t;
#else
using gif_machine_word = size_t;
static_assert(sizeof(gif_machine_word) == sizeof(void *), "the machine's word");
#endif

// Reduction by two (compose_reduced.cpp): true when a square's average pixel of 8-bit channels
// is cut from its packed sum by one shift and one mask per channel (fewer instructions on the
// 32-bit core), false for a channel at a time through the pixel layout (fewer on x86-64). Both
// are right on any machine.
inline constexpr bool gif_average_by_byte_fields = GIF_TARGET == GIF_TARGET_WORD32_LE;

// What the forms need of each other and of the machine, so that a form turned on alone is
// refused here rather than by errors in the loops.
static_assert(GIF_LZW_LOOP != GIF_LZW_LOOP_WIDE || GIF_TARGET == GIF_TARGET_WIDE64_LE,
              "the wide LZW loop's 8-byte moves need a 64-bit little-endian machine");
static_assert(GIF_LZW_LOOP != GIF_LZW_LOOP_SLOTS || GIF_TARGET == GIF_TARGET_WORD32_LE,
              "the slot LZW loop's words need a 32-bit little-endian machine");
static_assert(!GIF_MOVE_BY_WORDS || GIF_TARGET == GIF_TARGET_WORD32_LE,
              "moves by 32-bit words are the 32-bit target's");
static_assert(!GIF_ALLOCATE_BY_LOADS || GIF_TARGET != GIF_TARGET_PORTABLE,
              "the line reads before stores are a tuned target's");
static_assert(!GIF_STORE_MULTIPLE || (GIF_TARGET == GIF_TARGET_WORD32_LE && GIF_MOVE_BY_WORDS),
              "store-multiple blocks are the 32-bit target's word moves");
static_assert(GIF_SHIFTED_PALETTE == GIF_STORE_MULTIPLE,
              "the shifted palette serves the store-multiple blocks, and only them");
static_assert(GIF_COPIES_PER_FORMAT || GIF_TARGET == GIF_TARGET_PORTABLE,
              "the size-first build takes the portable forms");

// Code generation hints. Each keeps a value or a call where the measured loops want it and
// changes no result; without GNU extensions they are left out.
#if defined(__GNUC__) && GIF_TARGET != GIF_TARGET_PORTABLE
#define GIF_ALWAYS_INLINE inline __attribute__((always_inline))
#define GIF_ALWAYS_INLINE_LAMBDA __attribute__((always_inline)) // after a lambda's parameters
#define GIF_NOINLINE __attribute__((noinline))
#define GIF_LIKELY(x) __builtin_expect(!!(x), 1)
#define GIF_RESTRICT __restrict
// The compiler barrier: the value `x` (a register-sized variable) passes through an empty asm,
// so the compiler can no longer see where it came from nor re-derive it from earlier values.
// The wide and slot loops use it where the compiler would otherwise trade one register for
// another instruction per code, or an extra live register for the whole loop.
#define GIF_OPAQUE(x) __asm__("" : "+r"(x))
#else
#define GIF_ALWAYS_INLINE inline
#define GIF_ALWAYS_INLINE_LAMBDA
#define GIF_NOINLINE
#define GIF_LIKELY(x) (x)
#define GIF_RESTRICT
#define GIF_OPAQUE(x) static_cast<void>(0)
#endif

#endif
