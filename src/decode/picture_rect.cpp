// Mapping and clipping of a frame's rectangle onto the picture (see picture_rect.h).
#include "decode/picture_rect.h"

namespace {

const gif_picture_rect kNothingVisible = {0, 0, 0, 0};

int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }

} // namespace

gif_picture_rect gif_map_frame_rect(const GIF_decoder_context *ctx, int32_t factor) {
    if (factor < 1) {
        return kNothingVisible;
    }
    // Negative offsets are stream values of 32768 or more: past the right or bottom edge of any
    // screen, not left of or above it.
    if (ctx->frame_left < 0 || ctx->frame_top < 0) {
        return kNothingVisible;
    }
    const int32_t left = ctx->frame_left / factor;
    const int32_t top = ctx->frame_top / factor;
    const int32_t width = ctx->frame_width / factor;
    const int32_t height = ctx->frame_height / factor;
    const int32_t picture_width = ctx->scaled_width;
    const int32_t picture_height = ctx->scaled_height;
    if (width <= 0 || height <= 0 || left >= picture_width || top >= picture_height) {
        return kNothingVisible;
    }
    // All values are at most 32767, so these differences and sums cannot overflow.
    gif_picture_rect rect = {left, top, min32(width, picture_width - left),
                             min32(height, picture_height - top)};
    return rect;
}
