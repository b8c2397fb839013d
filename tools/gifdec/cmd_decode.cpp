// gifdec decode: the picture after each frame, as PNG (expanded to 8-bit RGB) or as raw bytes.
#include <stdio.h>

#include <string>
#include <vector>

#include "common.h"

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
    const std::vector<uint8_t> rgb = picture_rgb888(dec);
    return write_png_or_report(path, static_cast<uint32_t>(dec.width()),
                               static_cast<uint32_t>(dec.height()), rgb.data());
}

} // namespace

int run_decode(const Args &args) {
    const std::string &file = args.files[0];
    Session session;
    if (!open_session_or_report(file, session_options(args), &session)) return kExitFailure;
    gifhost::Decoder &dec = session.decoder;
    if (!make_directories(args.output)) {
        report("cannot create the directory " + args.output);
        return kExitFailure;
    }
    int written = 0;
    gifhost::FrameInfo f;
    int32_t status;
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
