// The host's decode options: checked whole, then stored in block 0, the library's own copy.
#include <string.h>

#include "decode/picture_stride.h"
#include "gif_dec.h"
#include "pixels/pixel_layout.h"
#include "record/call_order.h"
#include "record/stream_state.h"
#include "setup/decode_options.h"

namespace gif_dec {

namespace {

// The flags this version implements. GIF_OPTION_LOW_MEMORY is reserved: refused until a
// version implements it, so that a host asking for it learns that it does not have it.
constexpr uint32_t kKnownFlags = GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK;

// The colour 0x00RRGGBB as a [B, G, R] table entry.
void store_color(uint32_t rgb, uint8_t bgr[3]) {
    bgr[0] = static_cast<uint8_t>(rgb);
    bgr[1] = static_cast<uint8_t>(rgb >> 8);
    bgr[2] = static_cast<uint8_t>(rgb >> 16);
}

// The options accepted for the stream `st` in output format `format`, or a refusal.
int32_t accept_options(const gif_stream_state *st, int32_t format,
                       const GIF_decode_options *options, gif_decode_settings *out) {
    if ((options->flags & ~kKnownFlags) != 0) return GIFD_ERR_OPTION;
    if (options->picture_stride != 0) {
        if (!gif_format_is_valid(format)) return GIFD_ERR_OUTPUT_FORMAT;
        size_t row_bytes = 0;
        const int32_t status =
            gif_picture_row_bytes(options->picture_stride, format, st->own.picture_width,
                                  st->own.picture_height, &row_bytes);
        if (status != GIFD_OK) return status;
    }
    memset(out, 0, sizeof(*out));
    out->picture_stride = options->picture_stride;
    store_color(options->default_color, out->default_bgr);
    out->flags = options->flags;
    return GIFD_OK;
}

} // namespace

void gif_default_decode_settings(gif_decode_settings *settings) {
    memset(settings, 0, sizeof(*settings));
    store_color(GIF_DEFAULT_COLOR_RGB, settings->default_bgr);
}

} // namespace gif_dec

using namespace gif_dec;

extern "C" int32_t GIF_set_decode_options(GIF_decoder_context *ctx,
                                          const GIF_decode_options *options) {
    if (ctx == nullptr || options == nullptr) return GIFD_ERR_NULL_BLOCK;
    if (ctx->state == nullptr) return GIFD_ERR_CALL_ORDER; // no stream initialised yet
    gif_stream_state *st = nullptr;
    int32_t status = gif_check_stream_record(ctx, &st);
    if (status != GIFD_OK) return status; // moved, or from inside the callback
    // One read of each field: the record is the host's and may change under the call.
    GIF_decode_options copy;
    memcpy(&copy.size, &options->size, sizeof(copy.size));
    if (copy.size < GIF_DECODE_OPTIONS_MIN_SIZE) return GIFD_ERR_RECORD_SIZE;
    memcpy(&copy, options, GIF_DECODE_OPTIONS_MIN_SIZE);
    gif_decode_settings accepted;
    status = accept_options(st, ctx->output_format, &copy, &accepted);
    if (status != GIFD_OK) return status;
    st->options = accepted;
    return GIFD_OK;
}
