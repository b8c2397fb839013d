// Streams and reference decodes shared by the host layer's tests.
#ifndef GIFDEC_TESTS_HOST_HOST_FIXTURES_H
#define GIFDEC_TESTS_HOST_HOST_FIXTURES_H

#include <stdint.h>

#include <vector>

#include "gif_encoder.h"
#include "gif_host.h"

namespace hosttest {

// The picture after every frame, by the bare protocol (the test support's Session), with the
// same fit as `options` and a picture starting as zero bytes.
struct Reference {
    int32_t status = 0; // last status: GIFD_END_OF_STREAM when every frame decoded
    int frames = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> picture;
};
Reference reference_decode(const std::vector<uint8_t> &gif, int32_t format, uint16_t fit_width = 0,
                           uint16_t fit_height = 0);

// Decodes with the host layer from memory; the final picture, or empty on failure.
struct Decoded {
    int32_t status = 0;
    int frames = 0;
    std::vector<gifhost::FrameInfo> info;
    std::vector<uint8_t> picture;
};
Decoded host_decode(const std::vector<uint8_t> &gif, const gifhost::Options &options,
                    size_t chunk = 0);

// An 8 x 8 screen with the colours black, red, blue, green (background index 0) and the frames.
gifhost::GifStream small_stream(std::vector<gifhost::GifFrame> frames);
// A frame of one colour index.
gifhost::GifFrame solid(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index,
                        uint8_t disposal = 0);

// The RGB888 pixel (x, y) of a picture `width` pixels wide.
gifhost::Rgb pixel(const std::vector<uint8_t> &rgb, int32_t width, int32_t x, int32_t y);

extern const gifhost::Rgb kBlack, kRed, kBlue, kGreen;

} // namespace hosttest

#endif
