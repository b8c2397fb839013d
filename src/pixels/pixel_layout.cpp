// The runtime forms of pixel_layout.h: the layout read from the table.
#include "pixels/pixel_layout.h"

namespace gif_dec {

int32_t gif_bytes_per_pixel(int32_t format) {
    return gif_format_is_valid(format) ? gif_pixel_layouts[format].bytes_per_pixel : 0;
}

int32_t gif_encode_pixel(int32_t format, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t out[GIF_MAX_BYTES_PER_PIXEL]) {
    if (!gif_format_is_valid(format)) {
        return 0;
    }
    const gif_pixel_layout layout = gif_pixel_layouts[format];
    gif_store_pixel_bytes(out, gif_layout_pixel_value(layout, red, green, blue),
                          layout.bytes_per_pixel);
    return layout.bytes_per_pixel;
}

} // namespace gif_dec
