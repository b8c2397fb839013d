#include "common.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "pixel_expand.h"
#include "png_writer.h"
#include "status_text.h"

namespace gifdec {

gifhost::Options session_options(const Args &args) {
    gifhost::Options o;
    o.output_format = args.format;
    o.fit_width = args.fit_width;
    o.fit_height = args.fit_height;
    o.browser_restore = args.browser;
    o.accept_missing_trailer = true;
    if (args.limit_bytes) {
        o.limits.max_frame_bytes = args.limit_bytes;
        o.limits.max_picture_bytes = args.limit_bytes;
    }
    return o;
}

int32_t open_session(const std::string &file, const gifhost::Options &options, Session *session) {
    int32_t status = session->source.open(file);
    if (status == 0) status = session->decoder.open(session->source, options);
    return status;
}

bool open_session_or_report(const std::string &file, const gifhost::Options &options,
                            Session *session) {
    const int32_t status = open_session(file, options, session);
    if (status != 0) report_failure(file, -1, status);
    return status == 0;
}

std::vector<uint8_t> picture_rgb888(const gifhost::Decoder &dec) {
    const size_t pixels = static_cast<size_t>(dec.width()) * static_cast<size_t>(dec.height());
    return gifhost::to_rgb888(dec.picture(), pixels, dec.options().output_format);
}

bool write_png_or_report(const std::string &path, uint32_t width, uint32_t height,
                         const uint8_t *rgb) {
    std::string error;
    if (write_png_rgb(path, width, height, rgb, &error)) return true;
    report(path + ": " + error);
    return false;
}

std::string display_name(const std::string &file) { return file == "-" ? "<stdin>" : file; }

void report(const std::string &message) { fprintf(stderr, "gifdec: %s\n", message.c_str()); }

void report_failure(const std::string &file, int32_t frame, int32_t status) {
    std::string where = display_name(file) + ": ";
    if (frame >= 0) where += "frame " + std::to_string(frame) + ": ";
    report(where + gifhost::status_text(status) + " (status " + std::to_string(status) + ")");
}

void report_missing_trailer(const std::string &file, int32_t frames) {
    report(display_name(file) + ": warning: the stream has no trailer; it ends after " +
           std::to_string(frames) + (frames == 1 ? " frame" : " frames"));
}

bool make_directories(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace gifdec
