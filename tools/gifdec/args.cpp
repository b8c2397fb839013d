// Parsing of the gifdec command line (see args.h).
#include "args.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "gif_dec.h"

#ifndef GIFDEC_TOOL_VERSION
// Used when the build does not define the macro itself. It must stay a string literal, because
// tool_version() joins it to "gifdec " at compile time.
#define GIFDEC_TOOL_VERSION "unknown"
#endif

namespace gifdec {

// The position in this table is the format code: parse_format() stores the index in Args::format,
// and run_decode() prints kFormatNames[args.format]. Reordering entries would therefore change
// what an option selects. The names stay lower-case because parse_format() lowers its input before
// comparing.
const char *const kFormatNames[10] = {"rgb888", "rgb565", "rgb555", "rgb666",   "bgr888",
                                      "bgr565", "bgr555", "bgr666", "xrgb8888", "argb8888"};

const char *tool_version() { return "gifdec " GIFDEC_TOOL_VERSION; }

// One literal, written by hand: nothing ties it to kCommands or to the defaults in Args (such as
// the 160x160 cell), so a change there needs the same change here.
const char *usage_text() {
    return "usage: gifdec COMMAND FILE... [OPTIONS]\n"
           "\n"
           "Decodes GIF files with lib_gif_dec_arm11_elinux. FILE \"-\" reads standard input.\n"
           "\n"
           "commands:\n"
           "  info FILE... [--json]    stream attributes, comments and a table of the frames;\n"
           "                           for a damaged file, where and why it stopped\n"
           "      [--memory]           the bytes the library requests: stream blocks, the\n"
           "                           largest frame's blocks, the picture, in all\n"
           "      [--fit WxH] [--format F]  (with --memory) for that fit and format\n"
           "  decode FILE -o DIR       the picture after each frame: DIR/frame-NNN.png\n"
           "  decode FILE -o OUT.png   the picture after the last frame (of the range) only\n"
           "      [--format F]         output format: rgb888 (default), rgb565, rgb555, rgb666,\n"
           "                           bgr888, bgr565, bgr555, bgr666, xrgb8888, argb8888,\n"
           "                           in any case (PNGs show the channel cut)\n"
           "      [--fit WxH]          reduce by the smallest integer factor that fits WxH\n"
           "      [--raw]              write the exact picture bytes: DIR/frame-NNN.raw\n"
           "      [--frames RANGE]     only some frames, counted from 0: \"N\" (frame N), \"A-B\"\n"
           "                           (A to B), \"A-\" (A to the last), \"-B\" (0 to B); a range\n"
           "                           past the last frame is an error\n"
           "      [--browser]          compose as a web browser does: disposal \"previous\"\n"
           "                           restores the earlier picture (else the library's own)\n"
           "      [--alpha]            PNGs with alpha: pixels no frame drew (the code stream\n"
           "                           ended before them included) are transparent, and\n"
           "                           with --browser so are areas restored to the background\n"
           "      [--background RRGGBB]  the picture starts in this colour (hex), and disposal\n"
           "                           \"background\" restores to it where the library's default\n"
           "                           colour applies (a transparent frame, no global table);\n"
           "                           not with argb8888, which starts transparent\n"
           "  sheet FILE -o OUT.png    every frame side by side, labelled with number and delay\n"
           "      [--cell WxH]         reduce each frame to fit WxH (default 160x160)\n"
           "      [--format F] [--browser] [--alpha] [--background RRGGBB]\n"
           "\n"
           "options of every command:\n"
           "  --limit MIB              memory of the whole run in MiB (default 64)\n"
           "  --help, --version\n"
           "\n"
           "Without --alpha or --background the picture starts in the colour the library\n"
           "restores the background to. A frame the file breaks off in is written as far as it "
           "decoded (\"partial\").\n"
           "Exit status: 0 success (also for a stream that only lacks its trailer, with a\n"
           "warning), 1 decoding failure or a range past the end (frames already written stay),\n"
           "2 wrong usage.\n";
}

namespace {

// Reads a plain decimal number from 0 to max. *out is written only on success, so callers keep
// their preset value when it fails.
bool parse_number(const char *text, long max, long *out) {
    if (!*text) return false;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    // strtol alone would accept leading blanks and a sign, so " 5" and "+5" are turned away by the
    // test on the first character, and "5k" by *end. On overflow strtol returns LONG_MAX, which v
    // > max refuses whenever max is smaller than that.
    if (*end || v < 0 || v > max || (text[0] < '0' || text[0] > '9')) return false;
    *out = v;
    return true;
}

// "WxH", both from 1 to 65535.
bool parse_size(const std::string &text, uint16_t *width, uint16_t *height) {
    // Splits at the first "x": "160x120" gives 160 and 120. In "1x2x3" the second part is "2x3",
    // which parse_number() refuses, and a missing side is an empty string, refused too.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parse_number(text.substr(0, x).c_str(), 65535, &w) ||
        !parse_number(text.substr(x + 1).c_str(), 65535, &h) || w == 0 || h == 0) {
        return false;
    }
    *width = static_cast<uint16_t>(w);
    *height = static_cast<uint16_t>(h);
    return true;
}

// "N", "A-B", "A-" or "-B", with A <= B: digits and at most one dash, nothing else.
bool parse_frames(const std::string &text, Args *args) {
    if (text.find_first_not_of("0123456789-") != std::string::npos) return false;
    const size_t dash = text.find('-');
    // The first and the last dash differ only when there are two or more. With no dash both
    // searches return npos, so a plain "N" passes.
    if (dash != text.rfind('-')) return false;
    // Without a dash both ends get the whole text, so "5" becomes 5 to 5. "3-" leaves b empty and
    // "-7" leaves a empty.
    const std::string a = dash == std::string::npos ? text : text.substr(0, dash);
    const std::string b = dash == std::string::npos ? text : text.substr(dash + 1);
    // These presets stand for an end left out: "3-" runs from 3 to INT32_MAX, "-7" from 0 to 7.
    long first = 0, last = INT32_MAX;
    if (!a.empty() && !parse_number(a.c_str(), INT32_MAX, &first)) return false;
    if (!b.empty() && !parse_number(b.c_str(), INT32_MAX, &last)) return false;
    // Refuses "-" and the empty text, which name neither end, and reversed ranges such as "7-3".
    if ((a.empty() && b.empty()) || first > last) return false;
    args->first_frame = static_cast<int32_t>(first);
    args->last_frame = static_cast<int32_t>(last);
    // An open range keeps INT32_MAX as its last frame, so this flag is what tells "3-" from a
    // range whose end was named.
    args->last_frame_given = !b.empty();
    return true;
}

// "RRGGBB": six hexadecimal digits, in any case.
bool parse_color(const std::string &text, int32_t *color) {
    // Checking the characters first keeps out a sign or a "0x" prefix, which strtol would accept
    // in base 16. The result is 0 to 0xFFFFFF, so it can't collide with the -1 that means not
    // given.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    *color = static_cast<int32_t>(strtol(text.c_str(), nullptr, 16));
    return true;
}

bool parse_format(const std::string &text, Args *args) {
    std::string lower = text;
    // The cast to unsigned char matters: tolower() is undefined for negative values other than
    // EOF, which a plain char may hold for non-ASCII bytes.
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 10; ++i) {
        if (lower == kFormatNames[i]) {
            args->format = i;
            return true;
        }
    }
    return false;
}

// Which options each command takes.
struct CommandSpec {
    const char *name;
    const char *options; // space-separated, with spaces around each name
    // When set, parse_args() refuses the command without -o.
    bool needs_output;
    bool one_file;
};

// parse_args() looks up the command here and checks each option against its list. A new option
// needs its name here, a branch in apply(), and an entry in takes_value() if a value follows it.
const CommandSpec kCommands[] = {
    {"info", " --json --memory --fit --format --limit ", false, false},
    {"decode", " -o --format --fit --raw --frames --browser --alpha --background --limit ", true,
     true},
    {"sheet", " -o --format --cell --browser --alpha --background --limit ", true, true},
};

// An option that takes a value but is missing here would reach apply() with an empty one, and its
// value would be read as the next argument.
bool takes_value(const std::string &opt) {
    return opt == "-o" || opt == "--format" || opt == "--fit" || opt == "--frames" ||
           opt == "--limit" || opt == "--cell" || opt == "--background";
}

// Stores one option in *args; for a flag, value is empty. An unknown name falls through as
// success, so the caller must have checked it against the command's list. A repeated option
// overwrites the earlier one.
bool apply(const std::string &opt, const std::string &value, Args *args, std::string *error) {
    bool ok = true;
    long mib = 0;
    if (opt == "-o") {
        args->output = value;
        ok = !value.empty();
    } else if (opt == "--format") {
        ok = parse_format(value, args);
        args->format_given = true;
    } else if (opt == "--fit") {
        ok = parse_size(value, &args->fit_width, &args->fit_height);
        args->fit_given = true;
    } else if (opt == "--cell") {
        ok = parse_size(value, &args->cell_width, &args->cell_height);
    } else if (opt == "--frames") {
        ok = parse_frames(value, args);
        args->frames_given = true;
    } else if (opt == "--background") {
        ok = parse_color(value, &args->background);
    } else if (opt == "--limit") {
        // Zero is refused because limit_bytes == 0 means the default. The shift turns MiB into
        // bytes: 64 becomes 67108864.
        ok = parse_number(value.c_str(), 1L << 20, &mib) && mib > 0;
        args->limit_bytes = static_cast<size_t>(mib) << 20;
    } else if (opt == "--raw") {
        args->raw = true;
    } else if (opt == "--json") {
        args->json = true;
    } else if (opt == "--browser") {
        args->browser = true;
    } else if (opt == "--alpha") {
        args->alpha = true;
    } else if (opt == "--memory") {
        args->memory = true;
    }
    if (!ok) *error = "bad value for " + opt + ": \"" + value + "\"";
    return ok;
}

// The extension of the last path component, lower-case, without the dot ("" when none).
std::string extension(const std::string &path) {
    // Cutting at the last slash first keeps a dot in a directory name from counting: "a.b/frames"
    // has no extension.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension, so ".png" yields "".
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = name.substr(dot + 1);
    for (char &c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Image file types other than PNG: a name with one of these promises what gifdec does not write.
bool names_other_image(const std::string &ext) {
    // Entries are lower-case to match what extension() returns. A suffix not listed, as in
    // "frames.v2", is accepted by decode as a directory name.
    static const char *const kOther[] = {"jpg",  "jpeg", "gif", "bmp", "webp", "tif",
                                         "tiff", "ppm",  "pgm", "pnm", "tga",  "avif",
                                         "heic", "jxl",  "ico", "qoi", "exr",  "svg"};
    for (const char *o : kOther) {
        if (ext == o) return true;
    }
    return false;
}

// sheet writes one PNG: its name must say so. decode writes a directory of frames, or with a
// name ending in .png the picture after the last frame of the range.
bool check_output_name(const Args &args, std::string *error) {
    // Only info gets here without an output; the other commands were already refused for lacking
    // -o.
    if (args.output.empty()) return true;
    const std::string ext = extension(args.output);
    if (args.command == "sheet" && ext != "png") {
        *error = "sheet writes PNG: the output name must end in .png (\"" + args.output + "\")";
        return false;
    }
    if (args.command == "decode" && names_other_image(ext)) {
        *error = "decode writes PNG (or raw) files: -o names a ." + ext +
                 " file; give a directory, or a name ending in .png for the last frame";
        return false;
    }
    if (args.command == "decode" && ext == "png" && args.raw) {
        *error = "--raw writes raw pictures, not the PNG that -o names";
        return false;
    }
    return true;
}

} // namespace

// run_decode() uses this to choose between one picture and a directory. It shares extension() with
// check_output_name(), so both judge a name alike.
bool names_png(const std::string &path) { return extension(path) == "png"; }

bool parse_args(int argc, char **argv, Args *args, std::string *error) {
    *args = Args{};
    // Help is looked for before anything is checked, so it wins even on a command line that is
    // otherwise wrong.
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            args->command = "help";
            return true;
        }
    }
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    if (!strcmp(argv[1], "--version")) {
        args->command = "version";
        if (argc == 2) return true;
        *error = "--version takes nothing else";
        return false;
    }
    const CommandSpec *chosen = nullptr;
    for (const CommandSpec &c : kCommands) {
        if (!strcmp(argv[1], c.name)) chosen = &c;
    }
    if (!chosen) {
        *error = std::string("unknown command \"") + argv[1] + "\"";
        return false;
    }
    args->command = chosen->name;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // A longer name that begins with a dash is taken as an option; such a file has to be given
        // as "./-name".
        if (arg.size() < 2 || arg[0] != '-') { // a file, "-" included
            args->files.push_back(arg);
            continue;
        }
        // The spaces around the name make it match whole: "--f" is not found inside "--format".
        if (!strstr(chosen->options, (" " + arg + " ").c_str())) {
            *error = "option " + arg + " is not one of " + chosen->name + "'s";
            return false;
        }
        std::string value;
        if (takes_value(arg)) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            // The value is taken as it stands, even with a leading dash, so "--frames -5" works.
            // Advancing i keeps it from being read again as a file or option.
            value = argv[++i];
        }
        if (!apply(arg, value, args, error)) return false;
    }
    if (args->files.empty()) {
        *error = std::string(chosen->name) + ": no input file";
        return false;
    }
    if (chosen->one_file && args->files.size() > 1) {
        *error = std::string(chosen->name) + " takes one input file";
        return false;
    }
    if (chosen->needs_output && args->output.empty()) {
        *error = std::string(chosen->name) + " needs -o";
        return false;
    }
    // The checks on combinations wait until the loop has ended, so the order of the options makes
    // no difference.
    if (args->background >= 0 && args->format == GIF_OUT_ARGB8888) {
        *error = "--background does not go with argb8888 (its picture starts transparent)";
        return false;
    }
    if (args->raw && args->alpha) {
        *error = "--alpha writes PNGs; it does not go with --raw";
        return false;
    }
    // The _given flags are needed because "--format rgb888" stores 0, the same as the default.
    if (args->command == "info" && !args->memory && (args->fit_given || args->format_given)) {
        *error = "info takes --fit and --format only with --memory (they change nothing else)";
        return false;
    }
    // Comes last because it depends on the command, the output and --raw together.
    return check_output_name(*args, error);
}

} // namespace gifdec
