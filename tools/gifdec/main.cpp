// gifdec: decodes GIF files with lib_gif_dec_arm11_elinux (see usage_text() in args.cpp).
#include <errno.h>
#include <stdio.h>
#include <string.h>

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
    int exit_code = gifdec::kExitOk;
    if (args.command == "help") {
        fputs(gifdec::usage_text(), stdout);
    } else if (args.command == "version") {
        printf("%s\nlibrary: %s\n", gifdec::tool_version(), GIFD_CodecVersionInfo());
    } else if (args.command == "info") {
        exit_code = gifdec::run_info(args);
    } else if (args.command == "decode") {
        exit_code = gifdec::run_decode(args);
    } else {
        exit_code = gifdec::run_sheet(args);
    }
    // What was printed must have reached standard output (a full disk, a closed pipe): a
    // lost report is a failure, not a success.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        gifdec::report(std::string("cannot write the standard output: ") + strerror(errno));
        return gifdec::kExitFailure;
    }
    return exit_code;
}
