// The command line of gifdec: one command, its files and its options.
#ifndef GIFDEC_TOOLS_ARGS_H
#define GIFDEC_TOOLS_ARGS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace gifdec {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Args {
    std::string command; // "info", "decode", "sheet", or "help" / "version" for the flags
    std::vector<std::string> files;
    std::string output; // -o
    int32_t format = 0; // GIF_OUT_RGB888
    uint16_t fit_width = 0, fit_height = 0;
    bool raw = false, json = false, browser = false, alpha = false;
    bool memory = false; // info --memory
    bool format_given = false, fit_given = false;
    int32_t first_frame = 0, last_frame = INT32_MAX; // --frames, inclusive, from 0
    bool last_frame_given = false; // the range names its last frame ("A-B", "N", "-B")
    bool frames_given = false;     // --frames was given
    uint16_t cell_width = 160, cell_height = 160; // sheet: --cell
    size_t limit_bytes = 0;                       // --limit in MiB, 0: the host layer's default
    int32_t background = -1;                      // --background 0x00RRGGBB, -1: not given
};

// Fills *args, or returns false with a one-line reason in *error.
bool parse_args(int argc, char **argv, Args *args, std::string *error);

// Whether the last component of `path` ends in ".png", in any case.
bool names_png(const std::string &path);

// The usage text printed by --help.
const char *usage_text();

// Lower-case names of the output formats, in code order.
extern const char *const kFormatNames[10];

// "gifdec VERSION", the tool's own version.
const char *tool_version();

} // namespace gifdec

#endif
