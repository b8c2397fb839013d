#include "common.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pixel_expand.h"
#include "status_text.h"

namespace gifdec {

namespace {

// The bytes the whole run holds per picture pixel, at most: the host layer's picture (and its
// copy for the browser's restore), its alpha plane (and that copy), the frame's index buffer
// (one byte per pixel of a frame no larger than the picture), and the tool's own copies for
// PNG output: the 8-bit RGB expansion, the PNG writer's indices and RGBA rows, and decode's
// kept last picture with its scratch and alpha.
size_t run_bytes_per_pixel(const Args &args) {
    const size_t copies = args.browser ? 2 : 1;
    size_t bytes = static_cast<size_t>(gifhost::bytes_per_pixel(args.format)) * copies + 1;
    if (args.alpha) bytes += copies;
    if (args.command == "info" || (args.command == "decode" && args.raw)) return bytes;
    bytes += 3 + 1 + 4; // RGB expansion, palette indices, RGBA rows
    if (args.command == "decode" && names_png(args.output)) bytes += 3 + 3 + 1;
    return bytes;
}

} // namespace

gifhost::Options session_options(const Args &args) {
    gifhost::Options o;
    o.output_format = args.format;
    o.fit_width = args.fit_width;
    o.fit_height = args.fit_height;
    o.browser_restore = args.browser;
    o.accept_missing_trailer = true;
    // Never-drawn pixels in the colour the library restores to, so they match restored ones.
    o.fill_background = true;
    o.fill_like_restore = true;
    o.keep_alpha = args.alpha;
    o.background = args.background; // -1 when not given: the fill above
    // --limit bounds the run: the picture may have as many pixels as the limit holds at the
    // run's bytes per pixel, and a frame as many (its index buffer is counted among them).
    const size_t limit = args.limit_bytes ? args.limit_bytes : gifhost::Limits::kDefault;
    const size_t pixels = limit / run_bytes_per_pixel(args);
    o.limits.max_frame_bytes = pixels;
    o.limits.max_picture_bytes =
        pixels * static_cast<size_t>(gifhost::bytes_per_pixel(args.format));
    return o;
}

int32_t open_session(const std::string &file, const gifhost::Options &options, Session *session) {
    int32_t status = session->source.open(file);
    // The decoder is opened only on a source that opened, so a failed source keeps its own status.
    if (status == 0) status = session->decoder.open(session->source, options);
    return status;
}

bool open_session_or_report(const std::string &file, const gifhost::Options &options,
                            Session *session) {
    const int32_t status = open_session(file, options, session);
    if (status != 0) report_session_failure(file, *session, -1, status);
    return status == 0;
}

const uint8_t *picture_rgb888(const gifhost::Decoder &dec, std::vector<uint8_t> *scratch) {
    // The result points into the decoder or into *scratch, so it is good only while that buffer is
    // unchanged; another call with the same scratch overwrites an expanded picture.
    if (dec.options().output_format == GIF_OUT_RGB888) return dec.picture();
    const size_t pixels = static_cast<size_t>(dec.width()) * static_cast<size_t>(dec.height());
    scratch->resize(3 * pixels);
    gifhost::expand_to_rgb888(dec.picture(), pixels, dec.options().output_format, scratch->data());
    return scratch->data();
}

bool write_whole_file(const std::string &path,
                      const std::function<bool(const std::string &temp)> &write) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "." + base + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return false;
    // mkstemp's file is the owner's alone; the output gets the mode a plain creation would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    if (write(temp) && rename(temp.c_str(), path.c_str()) == 0) return true;
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
}

bool write_png_or_report(const std::string &path, const PngPicture &picture, PngScratch *scratch) {
    std::string error;
    const bool ok = write_whole_file(
        path, [&](const std::string &temp) { return write_png(temp, picture, scratch, &error); });
    if (!ok) report(path + ": " + (error.empty() ? std::string(strerror(errno)) : error));
    return ok;
}

bool write_picture_png(const std::string &path, const gifhost::Decoder &dec, PngOutput *out) {
    PngPicture p;
    p.width = static_cast<uint32_t>(dec.width());
    p.height = static_cast<uint32_t>(dec.height());
    p.rgb = picture_rgb888(dec, &out->rgb);
    p.alpha = dec.alpha();
    return write_png_or_report(path, p, &out->scratch);
}

std::string display_name(const std::string &file) { return file == "-" ? "<stdin>" : file; }

void report(const std::string &message) { fprintf(stderr, "gifdec: %s\n", message.c_str()); }

void report_system(const std::string &what, const std::string &path) {
    report(what + " " + path + ": " + strerror(errno));
}

void report_failure(const std::string &file, int32_t frame, int32_t status, int error_number) {
    if (status == gifhost::kErrOpen) {
        report(display_name(file) +
               ": cannot open: " + (error_number ? strerror(error_number) : "unknown reason"));
        return;
    }
    std::string where = display_name(file) + ": ";
    if (frame >= 0) where += "frame " + std::to_string(frame) + ": ";
    std::string reason = gifhost::status_text(status);
    if (error_number != 0) reason += std::string(": ") + strerror(error_number);
    report(where + reason + " (status " + std::to_string(status) + ")");
}

void report_session_failure(const std::string &file, const Session &session, int32_t frame,
                            int32_t status) {
    // Only open and read failures have a system reason. The others pass 0, which keeps an
    // unrelated errno out of the message.
    const bool input = status == gifhost::kErrOpen || status == gifhost::kErrRead;
    report_failure(file, frame, status, input ? session.source.error_number() : 0);
}

void report_missing_trailer(const std::string &file, int32_t frames) {
    report(display_name(file) + ": warning: the stream has no trailer; it ends after " +
           std::to_string(frames) + (frames == 1 ? " frame" : " frames"));
}

bool range_past_end(const Args &args, const std::string &file, int32_t frames) {
    // The last frame counts only if the user gave it, as an open range may end anywhere. With 5
    // frames, 0 to 4 passes and 3 to 7 does not. With no frames, any first frame from 0 up is past
    // the end.
    const bool past =
        args.first_frame >= frames || (args.last_frame_given && args.last_frame >= frames);
    if (!past) return false;
    report(display_name(file) + ": --frames reaches past the end: the file has " +
           std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
           (frames > 0 ? " (0 to " + std::to_string(frames - 1) + ")" : std::string()));
    return true;
}

std::string partial_note(const gifhost::FrameInfo &frame) {
    return "partial: " + gifhost::status_text(frame.status) + ", status " +
           std::to_string(frame.status);
}

bool make_directories(const std::string &path) {
    // Creates each prefix in turn: "a/b/c" gives a, a/b, then a/b/c. Starting at 1 skips the
    // leading slash of an absolute path.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // mkdir also gives EEXIST when the name belongs to a plain file, so the final path is checked
    // to be a directory.
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace gifdec
