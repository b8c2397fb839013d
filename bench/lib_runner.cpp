#include "lib_runner.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "giflib_canvas.h"
#include "picture_check.h"
#include "status_text.h"

namespace bench {

namespace {

unsigned screen_dimension(const uint8_t *data, size_t size, size_t at) {
    return size >= at + 2 ? unsigned(data[at]) | unsigned(data[at + 1]) << 8 : 0;
}

} // namespace

const char *lib_mode_name(LibMode mode) {
    switch (mode) {
    case LibMode::kRgb888:
        return "lib";
    case LibMode::kRgb565:
        return "lib565";
    case LibMode::kBgr666:
        return "lib666";
    case LibMode::kFitHalf:
        return "libfit";
    case LibMode::kXrgb:
        return "libxrgb";
    case LibMode::kArgb:
        return "libargb";
    case LibMode::kFitXrgb:
        return "libfitxrgb";
    case LibMode::kFitArgb:
        return "libfitargb";
    }
    return "?";
}

LibRunner::LibRunner(const uint8_t *data, size_t size, LibMode mode) : source_(data, size) {
    // A host fills its picture with the background before the first frame.
    options_.fill_background = true;
    switch (mode) {
    case LibMode::kRgb888:
        options_.output_format = GIF_OUT_RGB888;
        break;
    case LibMode::kRgb565:
        options_.output_format = GIF_OUT_RGB565;
        break;
    case LibMode::kBgr666:
        options_.output_format = GIF_OUT_BGR666;
        break;
    case LibMode::kXrgb:
        options_.output_format = GIF_OUT_XRGB8888;
        break;
    case LibMode::kArgb:
        options_.output_format = GIF_OUT_ARGB8888;
        break;
    case LibMode::kFitHalf:
    case LibMode::kFitXrgb:
    case LibMode::kFitArgb:
        // Half the screen, rounded up, so the factor is 2 for odd sizes as well.
        options_.output_format = mode == LibMode::kFitXrgb   ? GIF_OUT_XRGB8888
                                 : mode == LibMode::kFitArgb ? GIF_OUT_ARGB8888
                                                             : GIF_OUT_RGB888;
        options_.fit_width = uint16_t((screen_dimension(data, size, 6) + 1) / 2);
        options_.fit_height = uint16_t((screen_dimension(data, size, 8) + 1) / 2);
        break;
    }
}

int32_t LibRunner::run() {
    int32_t status = decoder_.open(source_, options_);
    if (status != 0) return status;
    while ((status = decoder_.next_frame(nullptr)) == GIFD_FRAME_DONE) {
    }
    return status;
}

LibCheck LibRunner::check(const GiflibStream &reference) {
    LibCheck result;
    char buf[160];
    int32_t status = decoder_.open(source_, options_);
    if (status != 0) {
        result.message = "open failed: " + gifhost::status_text(status);
        return result;
    }
    const int bpp = gifhost::bytes_per_pixel(options_.output_format);
    std::vector<uint8_t> canvas;
    GiflibComposer composer(reference, decoder_.stream().scale_factor, &canvas);
    if (composer.width() != decoder_.width() || composer.height() != decoder_.height()) {
        snprintf(buf, sizeof buf, "picture %dx%d, giflib's %dx%d", decoder_.width(),
                 decoder_.height(), composer.width(), composer.height());
        result.message = buf;
        return result;
    }
    int frame = 0;
    for (; (status = decoder_.next_frame(nullptr)) == GIFD_FRAME_DONE; ++frame) {
        if (frame >= reference.frames()) {
            result.message = "more frames than giflib's " + std::to_string(reference.frames());
            return result;
        }
        composer.draw(frame);
        std::vector<uint8_t> want = pack_rgb888(canvas, options_.output_format);
        if (options_.output_format == GIF_OUT_ARGB8888) {
            // The browser's view: only its opaque pixels are giflib's (at full size; reduced,
            // squares blend with what lies under them, which giflib has no rule for).
            if (decoder_.stream().scale_factor > 1) continue;
            for (size_t at = 0; at + 4 <= want.size() && at + 4 <= decoder_.picture_bytes();
                 at += 4) {
                uint32_t word;
                memcpy(&word, decoder_.picture() + at, 4);
                if (word >> 24 != 0xFF) memcpy(&want[at], &word, 4);
            }
        }
        std::string diff = compare_pictures(decoder_.picture(), decoder_.picture_bytes(), want,
                                            decoder_.width(), bpp);
        if (!diff.empty()) {
            result.message = "frame " + std::to_string(frame) + ": " + diff;
            return result;
        }
    }
    if (status != GIFD_END_OF_STREAM) {
        result.message = "frame " + std::to_string(frame) + ": " + gifhost::status_text(status);
        return result;
    }
    if (frame != reference.frames()) {
        result.message =
            std::to_string(frame) + " frames, giflib " + std::to_string(reference.frames());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace bench
