// gifdec decode: the picture after each frame, as PNG (expanded to 8-bit RGB, with alpha on
// request) or as raw bytes; or, with an output name ending in .png, only the picture after the
// last frame of the range. A frame the stream breaks off in is written as far as it decoded.
#include <errno.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "common.h"

namespace gifdec {

namespace {

// Pads the number to at least three digits, so frame 7 becomes frame-007.png, while frame 1000
// simply takes four digits and is not cut.
std::string frame_path(const std::string &dir, int32_t number, bool raw) {
    char name[32];
    snprintf(name, sizeof name, "frame-%03d.%s", static_cast<int>(number), raw ? "raw" : "png");
    return dir + "/" + name;
}

bool write_raw(const std::string &path, const uint8_t *bytes, size_t size) {
    const bool ok = write_whole_file(path, [&](const std::string &temp) {
        FILE *f = fopen(temp.c_str(), "wb");
        if (!f) return false;
        const bool written = fwrite(bytes, 1, size, f) == size;
        const int saved = errno;
        if (fclose(f) == 0 && written) return true;
        if (!written) errno = saved;
        return false;
    });
    if (!ok) report_system("cannot write", path);
    return ok;
}

bool write_frame(const gifhost::Decoder &dec, const std::string &path, bool raw, PngOutput *out) {
    if (raw) return write_raw(path, dec.picture(), dec.picture_bytes());
    return write_picture_png(path, dec, out);
}

bool wanted(const Args &args, const gifhost::FrameInfo &f) {
    return f.number >= args.first_frame && f.number <= args.last_frame;
}

// The picture after one frame, kept until it is known to be the last of the range (the next
// frame's setup may already restore part of the picture).
struct Kept {
    bool any = false;
    std::vector<uint8_t> rgb, alpha;
    uint32_t width = 0, height = 0;
    void keep(const gifhost::Decoder &dec) {
        std::vector<uint8_t> scratch;
        const uint8_t *p = picture_rgb888(dec, &scratch);
        width = static_cast<uint32_t>(dec.width());
        height = static_cast<uint32_t>(dec.height());
        rgb.assign(p, p + size_t(3) * width * height);
        if (dec.alpha()) alpha.assign(dec.alpha(), dec.alpha() + size_t(width) * height);
        any = true;
    }
};

} // namespace

int run_decode(const Args &args) {
    const std::string &file = args.files[0];
    Session session;
    if (!open_session_or_report(file, session_options(args), &session)) return kExitFailure;
    gifhost::Decoder &dec = session.decoder;
    const bool one_file = names_png(args.output);
    Kept kept;
    if (!one_file && !make_directories(args.output)) {
        report_system("cannot create the directory", args.output);
        return kExitFailure;
    }
    int written = 0;
    std::string partial_line;
    PngOutput out;
    gifhost::FrameInfo f;
    int32_t status;
    for (;;) {
        status = dec.next_frame(&f);
        if (status != GIFD_FRAME_DONE && !f.partial) break;
        if (wanted(args, f) && one_file) {
            kept.keep(dec);
            written = 1;
            if (f.partial) partial_line = args.output + " (" + partial_note(f) + ")";
        } else if (wanted(args, f)) {
            const std::string path = frame_path(args.output, f.number, args.raw);
            if (!write_frame(dec, path, args.raw, &out)) return kExitFailure;
            ++written;
            if (f.partial) partial_line = path + " (" + partial_note(f) + ")";
        }
        if (f.partial || f.number >= args.last_frame) break;
    }
    if (kept.any) {
        PngPicture p;
        p.width = kept.width;
        p.height = kept.height;
        p.rgb = kept.rgb.data();
        p.alpha = kept.alpha.empty() ? nullptr : kept.alpha.data();
        if (!write_png_or_report(args.output, p, &out.scratch)) return kExitFailure;
    }
    printf("%s: %d x %d %s, %d %s written to %s\n", display_name(file).c_str(), dec.width(),
           dec.height(), kFormatNames[args.format], written, written == 1 ? "frame" : "frames",
           args.output.c_str());
    if (!partial_line.empty()) printf("  %s\n", partial_line.c_str());
    if (status != GIFD_FRAME_DONE && status != GIFD_END_OF_STREAM) {
        report_session_failure(file, session, dec.frames_decoded(), status);
        return kExitFailure;
    }
    if (dec.trailer_missing()) report_missing_trailer(file, dec.frames_decoded());
    if (status == GIFD_END_OF_STREAM && dec.frames_decoded() == 0 && !args.frames_given) {
        printf("  the stream has no frames\n");
        return kExitOk;
    }
    if (status == GIFD_END_OF_STREAM && range_past_end(args, file, dec.frames_decoded())) {
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace gifdec
