// What the gifdec commands share: the session options from the command line, opening a file for
// decoding, writing a PNG, and the messages.
#ifndef GIFDEC_TOOLS_COMMON_H
#define GIFDEC_TOOLS_COMMON_H

#include <stdint.h>

#include <string>
#include <vector>

#include "args.h"
#include "gif_host.h"
#include "gif_source.h"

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

// The decoder's picture expanded to 8-bit R, G, B.
std::vector<uint8_t> picture_rgb888(const gifhost::Decoder &dec);

// write_png_rgb, reporting "PATH: libpng's reason" when it fails.
bool write_png_or_report(const std::string &path, uint32_t width, uint32_t height,
                         const uint8_t *rgb);

// "<stdin>" for "-", else the name itself.
std::string display_name(const std::string &file);

// "gifdec: FILE: [frame N: ]message (status S)" on standard error; frame < 0 names none.
void report_failure(const std::string &file, int32_t frame, int32_t status);
// The warning for a stream that ends after `frames` frames without its trailer.
void report_missing_trailer(const std::string &file, int32_t frames);
// "gifdec: message" on standard error.
void report(const std::string &message);

// Creates a directory and its parents (existing ones are fine).
bool make_directories(const std::string &path);

// The commands; each returns an exit code.
int run_info(const Args &args);
int run_decode(const Args &args);
int run_sheet(const Args &args);

} // namespace gifdec

#endif
