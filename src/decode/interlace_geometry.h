// The interlace geometry, written once: the four passes of an interlaced frame as one table of
// first rows and row steps (every 8th row from row 0, every 8th from row 4, every 4th from
// row 2, every 2nd from row 1). Placement (GIF_send_data, which takes the table as its two
// arguments), the reordering of a frame decoded in stream order (interlace_order.h) and the
// decoded extent (decoded_extent.h) all derive their rows from it; the closed forms below are
// the table's entries put into the general rule, so a constant pass folds to shifts and masks.
//
// Units: rows of the frame (display rows, or stream rows when so named); a pass is 0 to 3, and
// GIF_INTERLACE_PASSES stands for "every pass done".
#ifndef GIFDEC_SRC_DECODE_INTERLACE_GEOMETRY_H
#define GIFDEC_SRC_DECODE_INTERLACE_GEOMETRY_H

#include <stdint.h>

namespace gif_dec {

enum {
    GIF_INTERLACE_PASSES = 4,    // passes of the format; pass 4 means every pass is done
    GIF_INTERLACE_TABLE_SIZE = 8 // entries of each column of the table (4 to 7 are zero)
};

// The table, in the two columns GIF_send_data takes, indexed by pass: the first display row of
// the pass, and the rows skipped after each of its rows (the row step less one). Entries 4 to 7
// belong to no pass and are zero.
inline constexpr uint8_t interlace_first_row[GIF_INTERLACE_TABLE_SIZE] = {0, 4, 2, 1, 0, 0, 0, 0};
inline constexpr uint8_t interlace_row_skip[GIF_INTERLACE_TABLE_SIZE] = {7, 7, 3, 1, 0, 0, 0, 0};

// The row step of `pass` (0 <= pass < GIF_INTERLACE_PASSES).
constexpr int32_t interlace_step(int32_t pass) { return interlace_row_skip[pass] + 1; }

// The steps are powers of two (checked below), so rows are counted along a pass with shifts and
// masks: ARM11 has no divide instruction. Derived from the table, indexed by pass.
struct gif_interlace_shifts {
    uint8_t shift[GIF_INTERLACE_PASSES]; // log2 of the row step
};
constexpr gif_interlace_shifts interlace_make_shifts() {
    gif_interlace_shifts s = {};
    for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES; ++pass) {
        while ((1 << s.shift[pass]) < interlace_step(pass)) ++s.shift[pass];
    }
    return s;
}
inline constexpr gif_interlace_shifts interlace_step_shifts = interlace_make_shifts();

// True when display row `row` (>= 0) belongs to `pass`: its remainder by the step is the pass's
// first row (which lies below the step, checked below).
constexpr bool interlace_row_in_pass(int32_t pass, int32_t row) {
    return (row & (interlace_step(pass) - 1)) == interlace_first_row[pass];
}

// The place of display row `row` (>= 0, a row of `pass`) within its pass: the quotient by the
// step, the first row being the remainder.
constexpr int32_t interlace_index_in_pass(int32_t pass, int32_t row) {
    return row >> interlace_step_shifts.shift[pass];
}

// The `index`-th row of `pass` (index >= 0), as a display row.
constexpr int32_t interlace_display_row_of(int32_t pass, int32_t index) {
    return interlace_first_row[pass] + (index << interlace_step_shifts.shift[pass]);
}

// Rows of `pass` in a frame of `height` rows (height >= 0; 0 when the pass's first row lies at
// or past the end). A ceiling with no test: the first row lies below the step, so the sum is
// never negative and stays below one step while the pass has no row.
constexpr int32_t interlace_rows_in_pass(int32_t pass, int32_t height) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(height + interlace_row_skip[pass] - interlace_first_row[pass]) >>
        interlace_step_shifts.shift[pass]);
}

// The pass of display row `row` (>= 0). The passes share out every row (checked below), so
// whichever order they are tried in finds the same one; the later passes hold more rows (their
// steps are smaller), so they are tried first, and pass 0, taking what is left, is never
// tested. The passes are tried in turn at compile time, each one's entries constants.
template <int32_t Pass = GIF_INTERLACE_PASSES - 1>
constexpr int32_t interlace_pass_of_row(int32_t row) {
    if constexpr (Pass > 0) {
        if (!interlace_row_in_pass(Pass, row)) return interlace_pass_of_row<Pass - 1>(row);
    }
    return Pass;
}

namespace interlace_checks {

// Every step a power of two above the pass's first row: the masks and shifts above rely on it.
constexpr bool steps_are_powers_of_two() {
    for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES; ++pass) {
        const int32_t step = interlace_step(pass);
        if ((step & (step - 1)) != 0 || interlace_first_row[pass] >= step) return false;
    }
    return true;
}

// Every display row in exactly one pass. The pattern repeats with the largest step (the steps
// being powers of two, it is a multiple of each), so one period of rows shows it.
constexpr bool passes_cover_each_row_once() {
    int32_t period = 1;
    for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES; ++pass) {
        if (interlace_step(pass) > period) period = interlace_step(pass);
    }
    for (int32_t row = 0; row < period; ++row) {
        int32_t passes = 0;
        for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES; ++pass) {
            passes += interlace_row_in_pass(pass, row) ? 1 : 0;
        }
        if (passes != 1) return false;
    }
    return true;
}

static_assert(steps_are_powers_of_two(), "interlace steps must be powers of two");
static_assert(passes_cover_each_row_once(), "the interlace passes must share out every row");

} // namespace interlace_checks

} // namespace gif_dec

#endif
