// gif_input_shapes: streams whose shape could make decoding cost grow faster than the input,
// each generated here, decoded through the host layer and counted by callgrind; beside them a
// normal photo-like file, whose figure is the yardstick. bench/input_shapes.sh (make
// bench-shapes) runs every shape under callgrind and prints instructions per input byte.
//
//   gif_input_shapes --list            the shapes: name, then a tab, then what it is
//   gif_input_shapes --run NAME        one warm-up decode, then one decode with callgrind's
//                                      instrumentation and collection on; prints "bytes N ..."
//
// Every stream is about kTargetBytes long, so the per-stream costs (open, picture fill) weigh
// the same in each; the per-frame costs are what the many-frame shapes are about.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include "gif_encoder.h"
#include "gif_host.h"
#include "gif_source.h"
#include "sample_paint.h"

namespace {

using gifhost::ByteWriter;
using gifhost::CodeWriter;
using gifhost::GifFrame;
using gifhost::GifStream;

const size_t kTargetBytes = 16 * 1024;

struct Shape {
    const char *name;
    const char *what;
    GifStream stream;
    gifhost::Options options;
    // Set when the shape's work is output its input implies (restores, long strings placed),
    // which the bound leaves out: the table shows it, but does not hold it to the bound.
    bool output_bound = false;
};

// A code stream whose every code after the first is the next free code: strings of 2, 3, ...
// pixels, up to about 4090, until the table is full; then the end code.
std::vector<uint8_t> long_string_codes(int min_code_size) {
    CodeWriter w;
    const unsigned clear = 1u << min_code_size;
    int width = min_code_size + 1;
    w.put(clear, width);
    w.put(0, width);
    unsigned next = clear + 2;
    while (next < 4096) {
        w.put(next, width);
        ++next;
        if (next == (1u << width) && width < 12) ++width;
    }
    w.put(clear + 1, width);
    return w.finish();
}

// Clear code, one root, end code: a single decoded pixel.
std::vector<uint8_t> one_pixel_codes(int min_code_size) {
    CodeWriter w;
    const unsigned clear = 1u << min_code_size;
    w.put(clear, min_code_size + 1);
    w.put(1, min_code_size + 1);
    w.put(clear + 1, min_code_size + 1);
    return w.finish();
}

// Clear code, end code: no pixel.
std::vector<uint8_t> no_pixel_codes(int min_code_size) {
    CodeWriter w;
    const unsigned clear = 1u << min_code_size;
    w.put(clear, min_code_size + 1);
    w.put(clear + 1, min_code_size + 1);
    return w.finish();
}

GifFrame raw_frame(int width, int height, bool interlaced, const std::vector<uint8_t> &data) {
    GifFrame f = gifhost::frame_at(0, 0, width, height, {});
    f.interlaced = interlaced;
    f.raw_image_data = data;
    return f;
}

GifStream screen(int width, int height) {
    GifStream s;
    s.width = static_cast<uint16_t>(width);
    s.height = static_cast<uint16_t>(height);
    s.global_table = gifhost::palette_ramp(4);
    return s;
}

// Repeats `frame` until the stream holds about kTargetBytes.
GifStream repeated(GifStream s, const GifFrame &frame) {
    s.frames.push_back(frame);
    const size_t one = gifhost::encode_gif(s).size();
    s.frames.clear();
    const size_t frame_bytes = one - gifhost::encode_gif(s).size();
    const size_t count = kTargetBytes / (frame_bytes > 0 ? frame_bytes : 1);
    s.frames.assign(count > 0 ? count : 1, frame);
    return s;
}

gifhost::Options fit(int width, int height) {
    gifhost::Options o;
    o.fit_width = static_cast<uint16_t>(width);
    o.fit_height = static_cast<uint16_t>(height);
    return o;
}

std::vector<Shape> shapes() {
    std::vector<Shape> v;
    {
        Shape s{"normal", "a 256x192 dithered photo, one frame", {}, {}};
        s.stream = gifhost::single_frame(256, 192, bench::photo_indices(256, 192, 0x5EED0101ull),
                                         bench::photo_palette());
        v.push_back(s);
    }
    {
        Shape s{"one-byte-sub-blocks", "the normal file cut into sub-blocks of one byte", {}, {}};
        s.stream = v[0].stream;
        s.stream.frames[0].subblock_size = 1;
        v.push_back(s);
    }
    const std::vector<uint8_t> long2 = gifhost::image_data(2, long_string_codes(2));
    v.push_back({"interlaced-0x0-long",
                 "interlaced 0x0 frames of long-string codes",
                 repeated(screen(16, 16), raw_frame(0, 0, true, long2)),
                 {}});
    v.push_back({"sequential-0x0-long",
                 "0x0 frames of long-string codes",
                 repeated(screen(16, 16), raw_frame(0, 0, false, long2)),
                 {}});
    v.push_back({"interlaced-1x1-long",
                 "interlaced 1x1 frames of long-string codes",
                 repeated(screen(16, 16), raw_frame(1, 1, true, long2)),
                 {}});
    v.push_back({"interlaced-64x64-long",
                 "interlaced 64x64 frames of long-string codes",
                 repeated(screen(64, 64), raw_frame(64, 64, true, long2)),
                 {}});
    const std::vector<uint8_t> pixel2 = gifhost::image_data(2, one_pixel_codes(2));
    v.push_back({"tall-1-pixel",
                 "1x32767 frames holding one decoded pixel",
                 repeated(screen(1, 32767), raw_frame(1, 32767, false, pixel2)),
                 {}});
    v.push_back({"tall-1-pixel-interlaced",
                 "interlaced 1x32767 frames, one decoded pixel",
                 repeated(screen(1, 32767), raw_frame(1, 32767, true, pixel2)),
                 {}});
    v.push_back({"reduced-1-pixel-f2", "4096x64 frames, one decoded pixel, fit to half size",
                 repeated(screen(4096, 64), raw_frame(4096, 64, false, pixel2)), fit(2048, 32)});
    v.push_back({"reduced-1-pixel-f3", "4096x64 frames, one decoded pixel, fit to a third",
                 repeated(screen(4096, 64), raw_frame(4096, 64, false, pixel2)), fit(1366, 22)});
    v.push_back({"reduced-interlaced-f2", "interlaced 4096x64 frames, one pixel, half size",
                 repeated(screen(4096, 64), raw_frame(4096, 64, true, pixel2)), fit(2048, 32)});
    const std::vector<uint8_t> none11 = gifhost::image_data(11, no_pixel_codes(11));
    v.push_back({"empty-frames-11",
                 "0x0 frames, minimum code size 11",
                 repeated(screen(16, 16), raw_frame(0, 0, false, none11)),
                 {}});
    v.push_back({"empty-frames-11-interlaced",
                 "interlaced 0x0 frames, minimum code size 11",
                 repeated(screen(16, 16), raw_frame(0, 0, true, none11)),
                 {}});
    const std::vector<uint8_t> pixel11 = gifhost::image_data(11, one_pixel_codes(11));
    v.push_back({"tiny-frames-11",
                 "1x1 frames, minimum code size 11",
                 repeated(screen(16, 16), raw_frame(1, 1, false, pixel11)),
                 {}});
    v.push_back({"tiny-frames-11-interlaced",
                 "interlaced 1x1 frames, minimum code size 11",
                 repeated(screen(16, 16), raw_frame(1, 1, true, pixel11)),
                 {}});
    {
        // One frame: a root, then clear codes (3 bits each) for the whole stream.
        CodeWriter w;
        w.put(4, 3);
        w.put(1, 3);
        for (size_t i = 0; i < kTargetBytes * 8 / 3; ++i) w.put(4, 3);
        w.put(1, 3);
        w.put(5, 3);
        GifStream s = screen(64, 64);
        s.frames.push_back(raw_frame(64, 64, false, gifhost::image_data(2, w.finish())));
        v.push_back({"clear-runs", "one 64x64 frame of clear codes", s, {}});
        s.frames[0].interlaced = true;
        v.push_back({"clear-runs-interlaced", "the same, interlaced", s, {}});
    }
    {
        // One decoded pixel, then sub-blocks after the end code to be skipped.
        std::vector<uint8_t> data = gifhost::image_data(2, one_pixel_codes(2));
        data.pop_back(); // the terminator
        for (size_t i = 0; i < kTargetBytes / 256; ++i) {
            data.push_back(255);
            data.insert(data.end(), 255, 0x55);
        }
        data.push_back(0);
        GifStream s = screen(16, 16);
        s.frames.push_back(raw_frame(16, 16, false, data));
        v.push_back({"skipped-sub-blocks", "sub-blocks after the end code", s, {}});
    }
    {
        // Frames as large as the screen, each with one pixel and restored to the background
        // before the next: the restores are output the stream asks for.
        GifFrame f = raw_frame(256, 256, false, pixel2);
        f.has_gce = true;
        f.disposal = 2;
        Shape s{"restores",
                "256x256 frames of one pixel, each restored (restore-bound)",
                repeated(screen(256, 256), f),
                {}};
        s.output_bound = true;
        v.push_back(s);
    }
    {
        // The format's own large output: one long-string code stream really placed.
        Shape s{"long-strings-placed", "a 4096x2048 frame of long strings (output-bound)", {}, {}};
        s.stream = screen(4096, 2048);
        s.stream.frames.push_back(raw_frame(4096, 2048, true, long2));
        s.output_bound = true;
        v.push_back(s);
    }
    return v;
}

int32_t decode(gifhost::Decoder &decoder, gifhost::MemorySource &source,
               const gifhost::Options &options, int32_t *frames) {
    int32_t status = decoder.open(source, options);
    *frames = 0;
    while (status == 0 && (status = decoder.next_frame(nullptr)) == GIFD_FRAME_DONE) {
        ++*frames;
        status = 0;
    }
    return status;
}

int run(const Shape &shape) {
    const std::vector<uint8_t> bytes = gifhost::encode_gif(shape.stream);
    gifhost::MemorySource source(bytes);
    gifhost::Decoder decoder;
    int32_t frames = 0;
    const int32_t warm = decode(decoder, source, shape.options, &frames);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    const int32_t status = decode(decoder, source, shape.options, &frames);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    printf("bytes %zu frames %d status %d output_bound %d\n", bytes.size(), frames,
           static_cast<int>(status), shape.output_bound ? 1 : 0);
    return warm == status ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<Shape> all = shapes();
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (const Shape &s : all) printf("%s\t%s\n", s.name, s.what);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--run") == 0) {
        for (const Shape &s : all) {
            if (s.name == std::string(argv[2])) return run(s);
        }
        fprintf(stderr, "gif_input_shapes: no shape %s\n", argv[2]);
        return 2;
    }
    fprintf(stderr, "usage: gif_input_shapes --list | --run NAME\n");
    return 2;
}
