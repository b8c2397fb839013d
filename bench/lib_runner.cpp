/*
 * Decodes one in-memory GIF through the host layer's Decoder, either straight through for timing
 * or frame by frame against giflib's composition. Both paths open the same source with the same
 * options, then pull frames until the status is no longer GIFD_FRAME_DONE. The constructor fixes
 * those options from one configuration row, and the comparing path also records where the memory
 * blocks lay.
 */
#include "lib_runner.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "giflib_canvas.h"
#include "picture_check.h"
#include "status_text.h"

namespace bench {

namespace {

// Reads a 16-bit little-endian field at offset `at`, or gives 0 when the data ends before its
// second byte. Bytes 2C 01 give 0x012C, which is 300.
unsigned screen_dimension(const uint8_t *data, size_t size, size_t at) {
    return size >= at + 2 ? unsigned(data[at]) | unsigned(data[at + 1]) << 8 : 0;
}

} // namespace

const LibConfig kLibConfigs[] = {
    {"lib", GIF_OUT_RGB888, false, true},         {"lib565", GIF_OUT_RGB565, false, true},
    {"lib666", GIF_OUT_BGR666, false, false},     {"libfit", GIF_OUT_RGB888, true, true},
    {"libxrgb", GIF_OUT_XRGB8888, false, true},   {"libargb", GIF_OUT_ARGB8888, false, true},
    {"libfitxrgb", GIF_OUT_XRGB8888, true, true}, {"libfitargb", GIF_OUT_ARGB8888, true, true},
};
const int kLibConfigCount = int(sizeof kLibConfigs / sizeof kLibConfigs[0]);
// LibMode values index the table directly, so a missing row would mean a read past its end. This
// checks the count alone; the order has to be kept by hand.
static_assert(sizeof kLibConfigs / sizeof kLibConfigs[0] >= kLibModes, "a LibMode without config");

const LibConfig *find_lib_config(const std::string &name) {
    for (int i = 0; i < kLibConfigCount; ++i)
        if (name == kLibConfigs[i].name) return &kLibConfigs[i];
    return nullptr;
}

const char *lib_mode_name(LibMode mode) { return kLibConfigs[int(mode)].name; }

LibRunner::LibRunner(const uint8_t *data, size_t size, LibMode mode)
    : LibRunner(data, size, kLibConfigs[int(mode)]) {}

LibRunner::LibRunner(const uint8_t *data, size_t size, const LibConfig &config)
    : source_(data, size) {
    // A host fills its picture with the background before the first frame.
    options_.fill_background = true;
    options_.output_format = config.output_format;
    if (config.fit_half) {
        // Half the screen, rounded up, so the factor is 2 for odd sizes as well.
        options_.fit_width = uint16_t((screen_dimension(data, size, 6) + 1) / 2);
        // The sum is unsigned, so a side of 65535 gives 32768 instead of wrapping to 0; a side of
        // 5 gives 3.
        options_.fit_height = uint16_t((screen_dimension(data, size, 8) + 1) / 2);
    }
}

int32_t LibRunner::run(const std::function<void()> &after_open) {
    int32_t status = decoder_.open(source_, options_);
    if (status != 0) return status;
    if (after_open) after_open();
    // A failure ends this loop just as the end of the stream does; only the returned status tells
    // them apart.
    while ((status = decoder_.next_frame(nullptr)) == GIFD_FRAME_DONE) {
    }
    return status;
}

void LibRunner::note_extents() {
    const GIF_decoder_context &ctx = decoder_.context();
    for (int i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) {
        const GIF_mem_block &m = ctx.mem_blocks[i];
        // An entry without a block now keeps the extent noted earlier. The test also stops a
        // negative size from becoming a huge size_t.
        if (!m.base || m.size <= 0) continue;
        const size_t size = static_cast<size_t>(m.size);
        // A block that moved was grown for a larger request: its new size is the largest.
        if (extents_[i].base != m.base)
            extents_[i] = BlockExtent{m.base, size};
        else if (size > extents_[i].size)
            extents_[i].size = size;
    }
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
    // The scale factor comes from the opened stream, so the composer can only be built after open.
    GiflibComposer composer(reference, decoder_.stream().scale_factor, &canvas);
    if (composer.width() != decoder_.width() || composer.height() != decoder_.height()) {
        snprintf(buf, sizeof buf, "picture %dx%d, giflib's %dx%d", decoder_.width(),
                 decoder_.height(), composer.width(), composer.height());
        result.message = buf;
        return result;
    }
    int frame = 0;
    for (; (status = decoder_.next_frame(nullptr)) == GIFD_FRAME_DONE; ++frame) {
        note_extents();
        // Tested before the draw, so the composer is never asked for a frame that giflib does not
        // have.
        if (frame >= reference.frames()) {
            result.message = "more frames than giflib's " + std::to_string(reference.frames());
            return result;
        }
        // Every frame is drawn, even where the reduced ARGB case then skips the comparison, and
        // that `continue` still counts the frame.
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
                // A pixel that is not fully opaque is taken from the decoder's own picture, so it
                // compares equal: 0x80112233 has alpha 0x80 and is excluded this way.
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
    // Surplus frames were caught inside the loop, so only a stream that ended early fails here.
    if (frame != reference.frames()) {
        result.message =
            std::to_string(frame) + " frames, giflib " + std::to_string(reference.frames());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace bench
