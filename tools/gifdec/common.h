// What the gifdec commands share: the session options from the command line, opening a file for
// decoding, writing a PNG, and the messages.
#ifndef GIFDEC_TOOLS_COMMON_H
#define GIFDEC_TOOLS_COMMON_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "args.h"
#include "gif_host.h"
#include "gif_source.h"
#include "png_writer.h"

namespace gifdec {

gifhost::Options session_options(const Args &args);

// A file open for decoding; the source is declared first so that it outlives its decoder.
struct Session {
    gifhost::FileSource source;
    gifhost::Decoder decoder;
};

// Opens `file` ("-": standard input) and the decoder on it: 0, or the status of the step that
// refused.
int32_t open_session(const std::string &file, const gifhost::Options &options, Session *session);
// The same, reporting a refusal with report_failure; false when there is nothing to decode.
bool open_session_or_report(const std::string &file, const gifhost::Options &options,
                            Session *session);

// The decoder's picture as 8-bit R, G, B: the picture itself for RGB888, else expanded into
// *scratch.
const uint8_t *picture_rgb888(const gifhost::Decoder &dec, std::vector<uint8_t> *scratch);

// Writes the picture (with its alpha plane when the session keeps one) as PNG, reporting
// "PATH: reason" when it fails.
struct PngOutput {
    std::vector<uint8_t> rgb;
    PngScratch scratch;
};
bool write_picture_png(const std::string &path, const gifhost::Decoder &dec, PngOutput *out);
// Writes `path` through write(TEMP), TEMP a new file beside it (".NAME.XXXXXX"), renamed to
// `path` once write returned true: a reader or a concurrent run never sees a partial or mixed
// file, and a failed write (a full disk) leaves none. False with errno set when it failed.
bool write_whole_file(const std::string &path,
                      const std::function<bool(const std::string &temp)> &write);
bool write_png_or_report(const std::string &path, const PngPicture &picture, PngScratch *scratch);

// "<stdin>" for "-", else the name itself.
std::string display_name(const std::string &file);

// "gifdec: FILE: [frame N: ]message[: system reason] (status S)" on standard error; frame < 0
// names none; error_number is errno for failures of the input, else 0.
void report_failure(const std::string &file, int32_t frame, int32_t status, int error_number = 0);
// report_failure for a session, with the source's errno.
void report_session_failure(const std::string &file, const Session &session, int32_t frame,
                            int32_t status);
// The warning for a stream that ends after `frames` frames without its trailer.
void report_missing_trailer(const std::string &file, int32_t frames);
// "gifdec: message" on standard error.
void report(const std::string &message);
// "gifdec: what PATH: strerror(errno)".
void report_system(const std::string &what, const std::string &path);
// A frame range that reaches past the stream's `frames` frames: reports it and returns true.
bool range_past_end(const Args &args, const std::string &file, int32_t frames);
// "frame N" / "(partial: reason, status S)" wording for a partial frame.
std::string partial_note(const gifhost::FrameInfo &frame);

// Creates a directory and its parents (existing ones are fine); errno is set on failure.
bool make_directories(const std::string &path);

// The commands; each returns an exit code.
int run_info(const Args &args);
int run_decode(const Args &args);
int run_sheet(const Args &args);

} // namespace gifdec

#endif
