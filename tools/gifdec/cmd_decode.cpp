// gifdec decode: the picture after each frame, as PNG (expanded to 8-bit RGB) or as raw bytes.
#include <stdio.h>

#include <string>
#include <vector>

#include "common.h"
#include "gif_source.h"
#include "pixel_expand.h"
#include "png_writer.h"

namespace gifdec {

namespace {

std::string frame_path(const std::string &dir, int32_t number, bool raw) {
    char name[32];
    snprintf(name, sizeof name, "frame-%03d.%s", static_cast<int>(number), raw ? "raw" : "png");
    return dir + "/" + name;
}

bool write_raw(const std::string &path, const uint8_t *bytes, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

bool write_frame(const gifhost::Decoder &dec, const std::string &path, bool raw) {
    if (raw) return write_raw(path, dec.picture(), dec.picture_bytes());
    const size_t pixels = static_cast<size_t>(dec.width()) * static_cast<size_t>(dec.height());
    std::vector<uint8_t> rgb = gifhost::to_rgb888(dec.picture(), pixels, dec.options().output_format);
    std::string error;
    if (write_png_rgb(path, static_cast<uint32_t>(dec.width()), static_cast<uint32_t>(dec.height()),
                      rgb.data(), &error)) {
        return true;
    }
    report(path + ": " + error);
    return false;
}

} // namespace

int run_decode(const Args &args) {
    const std::string &file = args.files[0];
    gifhost::FileSource src;
    gifhost::Decoder dec;
    int32_t status = src.open(file);
    if (status == 0) status = dec.open(src, session_options(args));
    if (status != 0) {
        report_failure(file, -1, status);
        return kExitFailure;
    }
    if (!make_directories(args.output)) {
        report("cannot create the directory " + args.output);
        return kExitFailure;
    }
    int written = 0;
    gifhost::FrameInfo f;
    while ((status = dec.next_frame(&f)) == GIFD_FRAME_DONE) {
        if (f.number < args.first_frame) continue;
        const std::string path = frame_path(args.output, f.number, args.raw);
        if (!write_frame(dec, path, args.raw)) {
            report("cannot write " + path);
            return kExitFailure;
        }
        ++written;
        if (f.number >= args.last_frame) break;
    }
    printf("%s: %d x %d %s, %d %s written to %s\n", display_name(file).c_str(), dec.width(),
           dec.height(), kFormatNames[args.format], written, written == 1 ? "frame" : "frames",
           args.output.c_str());
    if (status != GIFD_FRAME_DONE && status != GIFD_END_OF_STREAM) {
        report_failure(file, dec.frames_decoded(), status);
        return kExitFailure;
    }
    if (dec.trailer_missing()) report_missing_trailer(file, dec.frames_decoded());
    return kExitOk;
}

} // namespace gifdec
