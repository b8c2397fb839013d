// Composition that follows the decoding (see compose_progress.h).
#include "decode/compose_progress.h"

#include <stddef.h>
#include <stdint.h>

#include "decode/interlace_geometry.h"
#include "decode/picture_rect.h"
#include "decode/picture_stride.h"
#include "pixels/pixel_layout.h"
#include "target_forms.h"

namespace gif_dec {

namespace {

// Pixels of complete rows gathered before the composition is called for them: each call costs
// a setup (the rows' range and rectangle, a few divisions on ARM11), and the batch must stay
// well inside the ARM11's 16 KiB data cache beside the string table. By make bench-arm, 2048
// gives the same estimate (instructions + 60 x misses) for more instructions, 8192 more load
// misses.
constexpr int32_t kBatchPixels = 4096;

int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }

// `band` as a frame of its own: `count` rows of the frame from stream row `first`, `pixels` of
// them decoded (count x width for a band of complete rows).
gif_frame_indices frame_band(const gif_compose_progress *p, int32_t first, int32_t count,
                             int32_t pixels) {
    gif_frame_indices band = p->frame;
    const int32_t width = p->frame.extent.width;
    band.indices = p->frame.indices + static_cast<size_t>(first) * static_cast<size_t>(width);
    band.extent.width = width;
    band.extent.height = count;
    band.extent.interlaced = 0;
    band.extent.pixels = pixels;
    band.extent.pass = 0;
    band.extent.pos = 0;
    return band;
}

// Rows [first, first + count) of a sequential frame at full size, `pixels` of them decoded, at
// their place in the picture.
void compose_band(const gif_compose_progress *p, int32_t first, int32_t count, int32_t pixels) {
    gif_picture_target target = p->target;
    if (count <= 0 || first >= target.rect.height) return;
    target.rect.top += first;
    target.rect.height = min_of(count, target.rect.height - first);
    const gif_frame_indices band = frame_band(p, first, count, pixels);
    gif_compose_full(&band, &target);
}

// Output rows [first, end) of a reduced sequential frame of which `pixels` are decoded. While
// the frame decodes, the band's rows are all decoded and no other row is looked at, so the
// frame is passed as complete: its rows then take the paths of a complete frame's, without a
// count of decoded pixels per row.
void compose_reduced_rows(gif_compose_progress *p, int32_t first, int32_t end, int32_t pixels) {
    gif_frame_indices frame = p->frame;
    frame.extent.pixels = pixels;
    p->band.first_row = first;
    p->band.end_row = end;
    gif_compose_reduced_band(&frame, &p->target, p->factor, p->accumulators, &p->scratch, &p->band);
}

// `count` stream rows of `pass` from the pass's row `index` on (stream row `stream_row`),
// `pixels` of them decoded, at full size: their picture rows lie one step of the pass apart,
// which the target's row length says.
void compose_pass_run(const gif_compose_progress *p, int32_t pass, int32_t index,
                      int32_t stream_row, int32_t count, int32_t pixels) {
    const int32_t display = interlace_display_row_of(pass, index);
    gif_picture_target target = p->target;
    if (display >= target.rect.height) return;
    const int32_t visible = interlace_rows_in_pass(pass, target.rect.height) - index;
    const int32_t step = interlace_step(pass);
    target.picture += gif_picture_pixel_offset(target.row_bytes, 0, target.rect.top + display,
                                               gif_bytes_per_pixel(target.format));
    target.row_bytes *= static_cast<size_t>(step);
    target.rect.top = 0;
    target.rect.height = min_of(count, visible);
    const gif_frame_indices band = frame_band(p, stream_row, count, pixels);
    gif_compose_full(&band, &target);
}

// Stream rows of an interlaced frame from `first` on: every one of the `complete` first, and
// `partial` pixels decoded of the next.
void compose_interlaced(const gif_compose_progress *p, int32_t first, int32_t complete,
                        int32_t partial) {
    const int32_t width = p->frame.extent.width;
    const int32_t height = p->frame.extent.height;
    int32_t pass_start = 0; // the pass's first stream row
    int32_t row = first;
    for (int32_t pass = 0; pass < GIF_INTERLACE_PASSES && row <= complete; ++pass) {
        const int32_t rows = interlace_rows_in_pass(pass, height);
        const int32_t pass_end = pass_start + rows;
        if (row < pass_end) {
            const int32_t end = min_of(complete, pass_end);
            if (end > row) {
                compose_pass_run(p, pass, row - pass_start, row, end - row, (end - row) * width);
                row = end;
            }
            if (partial > 0 && row == complete && row < pass_end) {
                compose_pass_run(p, pass, row - pass_start, row, 1, partial);
                return;
            }
        }
        pass_start = pass_end;
    }
}

// The next batch after `rows_done` stream rows: the rows it ends at and the pixel count that
// completes it, none once every row composed while decoding is. Out of line: a call per batch
// costs less than its code twice.
GIF_NOINLINE void set_next_batch(gif_compose_progress *p) {
    const int32_t done = p->rows_done;
    if (done >= p->rows_end) {
        p->compose_at = INT32_MAX;
        return;
    }
    p->batch_end = done < p->rows_end - p->batch_rows ? done + p->batch_rows : p->rows_end;
    p->compose_at = p->batch_end * p->frame.extent.width;
}

} // namespace

void gif_compose_progress_begin(gif_compose_progress *p, const gif_frame_indices *frame,
                                const gif_picture_target *target, int32_t factor,
                                int32_t *accumulators, const gif_reduce_scratch *scratch) {
    p->frame = *frame;
    p->target = *target;
    p->factor = factor >= 2 ? factor : 1;
    p->accumulators = accumulators;
    p->scratch = *scratch;
    p->rows_done = 0;
    p->band.first_row = 0;
    p->band.end_row = 0;
    p->band.packing = 0;
    const gif_decoded_extent *e = &frame->extent;
    const bool visible = target->rect.width > 0 && target->rect.height > 0;
    p->as_decoded = visible && e->width > 0 && e->height > 0 && (!e->interlaced || factor < 2);
    p->compose_at = INT32_MAX;
    p->batch_rows = 0;
    if (p->as_decoded) { // the batch's other fields are looked at only then
        const int32_t rows = kBatchPixels / e->width + 1; // at least kBatchPixels
        p->batch_bands = (rows + p->factor - 1) / p->factor;
        p->batch_rows = p->batch_bands * p->factor;
        p->rows_end = e->height - e->height % p->factor;
        set_next_batch(p);
    }
}

void gif_compose_progress_scratch_busy(gif_compose_progress *p) {
    if (p->factor < 2) return;
    p->as_decoded = false;
    p->compose_at = INT32_MAX;
}

void gif_compose_batch(gif_compose_progress *p, int32_t written) {
    // compose_at is INT32_MAX unless the rows are composed as decoded.
    if (written < p->compose_at) return;
    const int32_t width = p->frame.extent.width;
    const int32_t done = p->rows_done;
    // Every complete row `written` holds (reduced: whole bands of factor rows): the batch's,
    // and those past it counted by a division only when there are some (ARM11 has none).
    int32_t rows = p->batch_end;
    const int32_t beyond = written - rows * width;
    if (beyond >= width) {
        // At most the rows up to rows_end: a multiple of factor within the frame's height.
        const int32_t extra = beyond / width;
        rows += extra - extra % p->factor;
    }
    p->rows_done = rows;
    set_next_batch(p);
    if (p->frame.extent.interlaced) {
        compose_interlaced(p, done, rows, 0);
    } else if (p->factor >= 2) {
        // The band goes on from the last one's end (done / factor).
        const int32_t first = p->band.end_row;
        const int32_t count =
            rows - done == p->batch_rows ? p->batch_bands : (rows - done) / p->factor;
        compose_reduced_rows(p, first, first + count, width * p->frame.extent.height);
    } else {
        compose_band(p, done, rows - done, (rows - done) * width);
    }
}

void gif_compose_rest(gif_compose_progress *p, const gif_decoded_extent *extent) {
    if (!p->as_decoded) {
        gif_frame_indices frame = p->frame;
        frame.extent = *extent;
        if (p->factor >= 2) {
            p->band.first_row = 0;
            p->band.end_row = p->target.rect.height;
            gif_compose_reduced_band(&frame, &p->target, p->factor, p->accumulators, &p->scratch,
                                     &p->band);
        } else {
            gif_compose_full(&frame, &p->target);
        }
        return;
    }
    const int32_t width = p->frame.extent.width;
    const int32_t done = p->rows_done;
    if (p->frame.extent.interlaced) {
        compose_interlaced(p, done, extent->pixels / width, extent->pixels % width);
    } else if (p->factor >= 2) {
        compose_reduced_rows(p, done / p->factor, p->target.rect.height, extent->pixels);
    } else {
        compose_band(p, done, p->frame.extent.height - done, extent->pixels - done * width);
    }
    p->rows_done = p->frame.extent.height;
    p->compose_at = INT32_MAX;
}

} // namespace gif_dec
