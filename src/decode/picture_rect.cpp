// Mapping and clipping of a frame's rectangle onto the picture (see picture_rect.h).
#include "decode/picture_rect.h"

namespace {

const gif_picture_rect kNothingVisible = {0, 0, 0, 0};

int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }

} // namespace

gif_picture_rect gif_map_frame_rect(const gif_screen_rect *frame, int32_t factor,
                                    int32_t picture_width, int32_t picture_height) {
    if (factor < 1) {
        return kNothingVisible;
    }
    // Negative offsets are stream values of 32768 or more: past the right or bottom edge of any
    // screen, not left of or above it.
    if (frame->left < 0 || frame->top < 0) {
        return kNothingVisible;
    }
    const int32_t left = frame->left / factor;
    const int32_t top = frame->top / factor;
    const int32_t width = frame->width / factor;
    const int32_t height = frame->height / factor;
    if (width <= 0 || height <= 0 || left >= picture_width || top >= picture_height) {
        return kNothingVisible;
    }
    // All values are at most 32767 (int16 fields), so these differences and sums cannot overflow.
    gif_picture_rect rect = {left, top, min32(width, picture_width - left),
                             min32(height, picture_height - top)};
    return rect;
}
