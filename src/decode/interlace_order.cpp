// An interlaced frame from stream order into display order (see interlace_order.h).
//
// Let m be the number of stream rows the code stream reached (the last one perhaps in part).
// Stream row j (j < m) lies at position j and belongs at display row d(j). Following a row's
// moves forward from position j either comes back to j (a cycle of decoded rows) or reaches a
// position at or past m, which holds no decoded row (a chain). Chains are moved from their
// end backwards, each row into the place just emptied, with no spare; what is left are cycles,
// each moved the same way through one spare row. A bit per row marks the rows already moved,
// so each row is looked at a bounded number of times: the cost is that of the decoded rows.
//
// Every position below m or equal to some d(j) with j < m lies inside the frame, so every move
// stays within the index buffer.
#include "decode/interlace_order.h"

#include <string.h>

#include "decode/interlace_geometry.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// Where each pass ends in stream order in a frame of a given height: end[p] is the stream row
// after the last row of pass p, and so where pass p + 1 starts (pass 0 starts at row 0).
struct PassRows {
    int32_t end[GIF_INTERLACE_PASSES];
    template <int32_t Pass>
    int32_t start() const {
        if constexpr (Pass == 0) {
            return 0;
        } else {
            return end[Pass - 1];
        }
    }
};

// The passes in turn at compile time, each one's entries constants.
template <int32_t Pass = 0>
void count_pass_rows(PassRows &p, int32_t height, int32_t rows_before) {
    p.end[Pass] = rows_before + gif_dec::interlace_rows_in_pass(Pass, height);
    if constexpr (Pass + 1 < GIF_INTERLACE_PASSES) {
        count_pass_rows<Pass + 1>(p, height, p.end[Pass]);
    }
}

PassRows pass_rows(int32_t height) {
    PassRows p;
    count_pass_rows(p, height, 0);
    return p;
}

// GIF_ROW_INLINE: called for every row the reordering moves, so inlined into its loops, each
// pass's entries constants there: a row costs a few compares, masks and shifts.
#define GIF_ROW_INLINE GIF_ALWAYS_INLINE

// The pass of stream row j (0 <= j < height), and its display row: the passes in turn from
// the last, which holds the most rows.
template <int32_t Pass = GIF_INTERLACE_PASSES - 1>
GIF_ROW_INLINE int32_t pass_of(const PassRows &p, int32_t j) {
    if constexpr (Pass > 0) {
        if (j < p.template start<Pass>()) return pass_of<Pass - 1>(p, j);
    }
    return Pass;
}

template <int32_t Pass = GIF_INTERLACE_PASSES - 1>
GIF_ROW_INLINE int32_t display_row(const PassRows &p, int32_t j) {
    if constexpr (Pass > 0) {
        if (j < p.template start<Pass>()) return display_row<Pass - 1>(p, j);
    }
    return gif_dec::interlace_display_row_of(Pass, j - p.template start<Pass>());
}

// The stream row of display row d (0 <= d < height), its pass found as
// interlace_pass_of_row finds it.
template <int32_t Pass = GIF_INTERLACE_PASSES - 1>
GIF_ROW_INLINE int32_t stream_row(const PassRows &p, int32_t d) {
    if constexpr (Pass > 0) {
        if (!gif_dec::interlace_row_in_pass(Pass, d)) return stream_row<Pass - 1>(p, d);
    }
    return p.template start<Pass>() + gif_dec::interlace_index_in_pass(Pass, d);
}

// The columns [first, first + count) of the frame's rows.
struct Strip {
    uint8_t *indices;
    size_t width;
    size_t first;
    size_t count;
    uint8_t *row(int32_t r) const { return indices + static_cast<size_t>(r) * width + first; }
    void move(int32_t to, int32_t from) const { memcpy(row(to), row(from), count); }
};

struct Marks {
    uint8_t *bits;
    bool test(int32_t r) const { return (bits[r >> 3] >> (r & 7)) & 1; }
    void set(int32_t r) const { bits[r >> 3] = static_cast<uint8_t>(bits[r >> 3] | 1 << (r & 7)); }
};

// Moves the strip's part of the m decoded rows to their display places.
void reorder_strip(const Strip &s, const PassRows &p, int32_t m, const Marks &marks,
                   uint8_t *spare) {
    memset(marks.bits, 0, static_cast<size_t>(m + 7) / 8);
    // Chains: each ends at a display row past the decoded positions.
    for (int32_t j = 0; j < m; ++j) {
        int32_t to = display_row(p, j);
        if (to < m) continue;
        int32_t from = j;
        for (;;) {
            s.move(to, from);
            marks.set(from);
            const int32_t next = stream_row(p, from); // whose row belongs where `from` was
            if (next >= m) break;                     // no decoded row belongs there
            to = from;
            from = next;
        }
    }
    // Cycles, through the spare row.
    for (int32_t start = 0; start < m; ++start) {
        if (marks.test(start)) continue;
        marks.set(start);
        int32_t to = start;
        int32_t from = stream_row(p, to);
        if (from == start) continue; // already in place
        memcpy(spare, s.row(start), s.count);
        while (from != start) {
            s.move(to, from);
            marks.set(from);
            to = from;
            from = stream_row(p, to);
        }
        memcpy(s.row(to), spare, s.count);
    }
}

} // namespace

int32_t gif_interlace_display_row(int32_t j, int32_t height) {
    return display_row(pass_rows(height), j);
}

gif_interlace_cursor gif_interlace_cursor_after(int32_t width, int32_t height, int32_t pixels) {
    if (width <= 0 || height <= 0 || pixels <= 0) {
        return {0, 0};
    }
    const int32_t total = width * height; // at most 32767 x 32767
    if (pixels >= total) {
        return {GIF_INTERLACE_PASSES, total};
    }
    const PassRows p = pass_rows(height);
    const int32_t j = pixels / width;
    return {pass_of(p, j), display_row(p, j) * width + pixels % width};
}

bool gif_interlace_to_display(uint8_t *indices, int32_t width, int32_t height, int32_t pixels,
                              const gif_interlace_scratch *scratch) {
    if (width <= 0 || height <= 0 || pixels <= 0) {
        return true;
    }
    const int32_t total = width * height;
    const int32_t reached = pixels >= total ? height : pixels / width + (pixels % width != 0);
    if (reached <= 1) {
        return true; // stream row 0 is display row 0
    }
    if (scratch->spare_bytes <= 0 || static_cast<int64_t>(scratch->mark_bytes) * 8 < reached) {
        return false;
    }
    const PassRows p = pass_rows(height);
    const Marks marks = {scratch->marks};
    const size_t piece = static_cast<size_t>(scratch->spare_bytes);
    for (size_t first = 0; first < static_cast<size_t>(width); first += piece) {
        const size_t left = static_cast<size_t>(width) - first;
        const Strip s = {indices, static_cast<size_t>(width), first, left < piece ? left : piece};
        reorder_strip(s, p, reached, marks, scratch->spare);
    }
    return true;
}

} // namespace gif_dec
