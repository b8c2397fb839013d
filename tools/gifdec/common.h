// What the gifdec commands share: the session options from the command line, and the messages.
#ifndef GIFDEC_TOOLS_COMMON_H
#define GIFDEC_TOOLS_COMMON_H

#include <stdint.h>

#include <string>

#include "args.h"
#include "gif_host.h"

namespace gifdec {

gifhost::Options session_options(const Args &args);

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
