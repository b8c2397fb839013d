// gifdec: decodes GIF files with lib_gif_dec_arm11_elinux (see usage_text() in args.cpp).
#include <stdio.h>

#include <string>

#include "args.h"
#include "common.h"
#include "gif_dec.h"

int main(int argc, char **argv) {
    gifdec::Args args;
    std::string error;
    if (!gifdec::parse_args(argc, argv, &args, &error)) {
        gifdec::report(error);
        fprintf(stderr, "run \"gifdec --help\" for the usage\n");
        return gifdec::kExitUsage;
    }
    // Help and version are answered before any command runs, as run_decode and run_sheet read
    // args.files[0] without checking that it exists.
    if (args.command == "help") {
        fputs(gifdec::usage_text(), stdout);
        return gifdec::kExitOk;
    }
    if (args.command == "version") {
        printf("%s\nlibrary: %s\n", gifdec::tool_version(), GIFD_CodecVersionInfo());
        return gifdec::kExitOk;
    }
    if (args.command == "info") return gifdec::run_info(args);
    if (args.command == "decode") return gifdec::run_decode(args);
    // Every command name not matched above ends up here, so a new command needs its own test
    // before this line.
    return gifdec::run_sheet(args);
}
