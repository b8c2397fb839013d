// Runtime dispatch onto the compile-time pixel layouts of pixel_layout.h.
#include "pixels/pixel_layout.h"

namespace gif_dec {

namespace {

typedef void (*store_fn)(uint8_t *dest, uint32_t red, uint32_t green, uint32_t blue);

const store_fn kStores[GIF_FORMAT_COUNT] = {
    gif_store_pixel<GIF_OUT_RGB888>,   gif_store_pixel<GIF_OUT_RGB565>,
    gif_store_pixel<GIF_OUT_RGB555>,   gif_store_pixel<GIF_OUT_RGB666>,
    gif_store_pixel<GIF_OUT_BGR888>,   gif_store_pixel<GIF_OUT_BGR565>,
    gif_store_pixel<GIF_OUT_BGR555>,   gif_store_pixel<GIF_OUT_BGR666>,
    gif_store_pixel<GIF_OUT_XRGB8888>, gif_store_pixel<GIF_OUT_ARGB8888>,
};

} // namespace

int32_t gif_bytes_per_pixel(int32_t format) {
    return gif_format_is_valid(format) ? gif_pixel_layouts[format].bytes_per_pixel : 0;
}

int32_t gif_encode_pixel(int32_t format, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t out[GIF_MAX_BYTES_PER_PIXEL]) {
    if (!gif_format_is_valid(format)) {
        return 0;
    }
    kStores[format](out, red, green, blue);
    return gif_pixel_layouts[format].bytes_per_pixel;
}

} // namespace gif_dec
