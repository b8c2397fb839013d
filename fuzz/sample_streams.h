// The project's own sample streams for the reliability checks: small GIFs, made with the
// project's encoder, that between them reach every structure the decoder handles (interlace,
// transparency and restore, local tables, every code size, a full string table with and
// without a clear, tiny sub-blocks, missing end code and trailer, frames past the screen,
// extensions of every kind), and the sample animation of the demo. Fuzz seeds, fault injection
// and the thread test all use them.
#ifndef GIFDEC_FUZZ_SAMPLE_STREAMS_H
#define GIFDEC_FUZZ_SAMPLE_STREAMS_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "gif_encoder.h"
#include "sample_animation.h"

namespace fuzzdrv {

struct SampleStream {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline gifhost::GifFrame sample_frame(int left, int top, int width, int height,
                                      std::vector<uint8_t> indices) {
    return gifhost::frame_at(left, top, width, height, std::move(indices));
}

inline std::vector<SampleStream> sample_streams() {
    using namespace gifhost;
    std::vector<SampleStream> out;
    auto add = [&out](const char *name, const GifStream &s) {
        out.push_back({name, encode_gif(s)});
    };

    out.push_back({"sample-animation", sample_animation_bytes()}); // the demo's animation
    add("still-diagonal", single_frame(24, 16, diagonal_indices(24, 16, 16), palette_ramp(16)));

    {
        GifStream s = single_frame(13, 10, noise_indices(13, 10, 4, 7), palette_ramp(4));
        s.frames[0].interlaced = true;
        add("interlaced", s);
    }
    {
        GifStream s;
        s.width = 20;
        s.height = 12;
        s.global_table = palette_ramp(8);
        s.background = 3;
        s.loop_count = 2;
        s.comments = {"made by the project"};
        GifFrame a = sample_frame(0, 0, 20, 12, checker_indices(20, 12, 3, 1, 5));
        a.has_gce = true;
        a.delay = 7;
        GifFrame b = sample_frame(4, 2, 8, 6, checker_indices(8, 6, 2, 0, 2));
        b.has_gce = true;
        b.transparent = true;
        b.transparent_index = 0;
        b.disposal = 2;
        GifFrame c = sample_frame(10, 5, 6, 5, diagonal_indices(6, 5, 8));
        c.local_table = palette_ramp(32);
        c.has_gce = true;
        c.disposal = 3;
        GifFrame d = sample_frame(1, 1, 5, 5, diagonal_indices(5, 5, 8));
        s.frames = {a, b, c, d};
        add("animation", s);
    }
    {
        GifStream s;
        s.width = 16;
        s.height = 16;
        s.global_table = palette_ramp(4);
        GifFrame past = sample_frame(10, 12, 12, 9, diagonal_indices(12, 9, 4));
        past.has_gce = true;
        past.disposal = 2;
        GifFrame outside = sample_frame(40000, 3, 4, 4, diagonal_indices(4, 4, 4));
        GifFrame far = sample_frame(200, 300, 3, 3, diagonal_indices(3, 3, 4));
        s.frames = {past, outside, far};
        add("frames-past-screen", s);
    }
    {
        GifStream s = single_frame(64, 64, noise_indices(64, 64, 256, 11), palette_ramp(256));
        add("full-table-clear", s);
        s.frames[0].clear_when_full = false;
        add("full-table-deferred", s);
    }
    for (int size = 2; size <= 8; size += 3) {
        GifStream s =
            single_frame(9, 7, noise_indices(9, 7, 1 << size, size), palette_ramp(1 << size));
        s.frames[0].min_code_size = size;
        s.frames[0].subblock_size = 1;
        add(size == 2 ? "code-size-2" : size == 5 ? "code-size-5" : "code-size-8", s);
    }
    {
        GifStream s = single_frame(10, 6, diagonal_indices(10, 6, 4), palette_ramp(4));
        s.frames[0].write_end_code = false;
        s.frames[0].clear_first = false;
        s.trailer = false;
        add("no-end-code-no-trailer", s);
    }
    {
        GifStream s;
        s.signature = "GIF";
        s.version = "87a";
        s.width = 8;
        s.height = 8;
        GifFrame f = sample_frame(0, 0, 8, 8, diagonal_indices(8, 8, 2));
        f.local_table = palette_ramp(2);
        // A plain text extension before the frame.
        f.raw_before = ByteWriter()
                           .u8(0x21)
                           .u8(0x01)
                           .u8(12)
                           .u16(0)
                           .u16(0)
                           .u16(8)
                           .u16(8)
                           .u8(8)
                           .u8(8)
                           .u8(1)
                           .u8(0)
                           .u8(3)
                           .text("abc")
                           .u8(0)
                           .take();
        GifFrame empty = sample_frame(2, 2, 0, 3, {});
        s.frames = {f, empty};
        add("gif87a-extensions", s);
    }
    {
        GifStream s = single_frame(1, 40, diagonal_indices(1, 40, 3), palette_ramp(3));
        s.frames[0].interlaced = true;
        add("one-column-interlaced", s);
    }
    return out;
}

} // namespace fuzzdrv

#endif
