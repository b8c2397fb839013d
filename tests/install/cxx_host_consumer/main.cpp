// Built against the installed host layer (through find_package and through pkg-config):
// decodes a tiny GIF from memory with a session, as the host layer's header shows.
#include <gifhost/gif_host.h>
#include <gifhost/gif_source.h>
#include <gifhost/pixel_expand.h>
#include <gifhost/status_text.h>

#include <cstdio>

#include "tiny_gif.h"

namespace {

// Runs one decoding session through the host classes and stops at the first check that does not
// hold, with a message on stderr and exit code 1. The checks cover the picture, its conversion to
// RGB888, the alpha plane, the loop text and the end of the stream.
int fail(const char *what) {
    std::fprintf(stderr, "cxx_host_consumer: %s\n", what);
    return 1;
}

} // namespace

int main() {
    gifhost::MemorySource src(kTinyGif, sizeof kTinyGif);
    gifhost::Decoder dec;
    gifhost::Options opt;
    opt.fill_background = true;
    opt.fill_like_restore = true;
    opt.keep_alpha = true;
    if (dec.open(src, opt) != 0) return fail("open failed");
    gifhost::FrameInfo frame;
    int32_t s = dec.next_frame(&frame);
    if (s != GIFD_FRAME_DONE) return fail(gifhost::status_text(s).c_str());
    // Checked before any pixel is read, since the offset below takes 10 as the row length: 3 * (3
    // * 10 + 4) is byte 102.
    if (dec.width() != 10 || dec.height() != 10) return fail("wrong picture size");
    const uint8_t *p = dec.picture() + 3 * (3 * 10 + 4); // pixel (4, 3): white
    if (p[0] != 255 || p[1] != 255 || p[2] != 255) return fail("pixel (4, 3) is not white");
    // 100 pixels of 3 bytes each give the 300 bytes expected.
    std::vector<uint8_t> rgb = gifhost::to_rgb888(dec.picture(), 100, GIF_OUT_RGB888);
    if (rgb.size() != 300 || rgb[0] != 255 || rgb[1] != 0) return fail("pixel (0, 0) is not red");
    if (dec.alpha() == nullptr || dec.alpha()[0] != 255) return fail("no alpha plane");
    if (gifhost::loop_text(dec.stream()) != "no loop extension (plays once)") {
        return fail("wrong loop text");
    }
    // A second call must find no further frame.
    if (dec.next_frame(&frame) != GIFD_END_OF_STREAM) return fail("no end of stream");
    std::printf("cxx_host_consumer: ok (%s)\n", dec.stream().version);
    return 0;
}
