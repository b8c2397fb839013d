/*
 * Decodes a GIF byte stream along two paths whose results tests can compare: reference_decode
 * steps a testhost::Session and GIF_decode frame by frame, host_decode runs gifhost::decode_all
 * over a memory source. Both return a status, a frame count and the picture bytes. The other
 * helpers build small streams from palette indices and read one pixel back.
 */
#include "host_fixtures.h"

#include "gif_source.h"
#include "test_session.h"

namespace hosttest {

const gifhost::Rgb kBlack = {0, 0, 0}, kRed = {255, 0, 0}, kBlue = {0, 0, 255},
                   kGreen = {0, 255, 0};

Reference reference_decode(const std::vector<uint8_t> &gif, int32_t format, uint16_t fit_width,
                           uint16_t fit_height) {
    Reference r;
    testhost::Session s(gif);
    r.status = s.open(fit_width || fit_height ? 1 : 0, fit_width, fit_height);
    if (r.status != GIFD_OK) return r;
    r.width = s.ctx.scaled_width;
    r.height = s.ctx.scaled_height;
    r.picture.assign(static_cast<size_t>(r.width) * r.height * testhost::bytes_per_pixel(format),
                     0);
    s.ctx.output_format = format;
    // The same buffer goes to each GIF_decode call, so frames accumulate in it. The status that
    // ends the loop is kept for the caller, and a frame that did not finish is not counted.
    while ((r.status = s.next_frame()) == GIFD_OK) {
        r.status = GIF_decode(&s.ctx, r.picture.data());
        if (r.status != GIFD_FRAME_DONE) break;
        ++r.frames;
    }
    return r;
}

Decoded host_decode(const std::vector<uint8_t> &gif, const gifhost::Options &options,
                    size_t chunk) {
    Decoded d;
    gifhost::MemorySource src(gif, chunk);
    gifhost::Decoder dec;
    d.status = gifhost::decode_all(dec, src, options,
                                   [&](const gifhost::Decoder &, const gifhost::FrameInfo &f) {
                                       d.info.push_back(f);
                                       return true;
                                   });
    d.frames = dec.frames_decoded();
    // dec is local, so the bytes are copied out before it is destroyed; a null picture leaves the
    // vector empty.
    if (dec.picture()) d.picture.assign(dec.picture(), dec.picture() + dec.picture_bytes());
    return d;
}

gifhost::GifStream small_stream(std::vector<gifhost::GifFrame> frames) {
    gifhost::GifStream s;
    s.width = 8;
    s.height = 8;
    s.global_table = {kBlack, kRed, kBlue, kGreen};
    s.frames = std::move(frames);
    return s;
}

gifhost::GifFrame solid(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index,
                        uint8_t disposal) {
    gifhost::GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<size_t>(width) * height, index);
    f.has_gce = true;
    f.disposal = disposal;
    return f;
}

gifhost::Rgb pixel(const std::vector<uint8_t> &rgb, int32_t width, int32_t x, int32_t y) {
    // For width 8, pixel (2, 1) starts at byte 3 * (1 * 8 + 2) = 30.
    size_t at = 3 * (static_cast<size_t>(y) * width + x);
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

} // namespace hosttest
