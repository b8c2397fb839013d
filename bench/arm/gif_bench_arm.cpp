// gif_bench_arm: the ARM11 side of `make bench-arm`, run under qemu-arm with the project's
// instruction-counting plugin (insn_count_plugin.c).
//
//   gif_bench_arm --list [--samples DIR] [--corpus DIR] [--corpus-files N] [FILE...]
//       the bench files, one "label TAB path" a line (as gif_bench --list)
//   gif_bench_arm FILE DECODER        DECODER: giflib stb lib lib565 lib666 libfit
//       checks a library configuration's picture after every frame against giflib's
//       composition (a mismatch ends the run, exit status 3, before anything is counted),
//       decodes once to warm up, then decodes once more between the plugin's two markers;
//       prints "pixels N frames F check ok|reference|none" (stb_image is not checked).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_files.h"
#include "named_decode.h"

namespace {

// The plugin's markers: a getpid system call carrying this word, then the operation.
const long kMarkerWord = 0x50455246;
const long kStartWindow = 1, kEndWindow = 2;

void marker(long operation, long label) { syscall(SYS_getpid, kMarkerWord, operation, label); }

void usage() {
    fprintf(
        stderr,
        "usage: gif_bench_arm --list [--samples DIR] [--corpus DIR] [--corpus-files N] [FILE...]\n"
        "       gif_bench_arm FILE DECODER   (DECODER: %s)\n",
        bench::kDecoderNames);
}

int list(int argc, char **argv) {
    std::string samples = ".", corpus = ".";
    int corpus_files = 6;
    std::vector<std::string> named;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--samples" && more)
            samples = argv[++i];
        else if (a == "--corpus" && more)
            corpus = argv[++i];
        else if (a == "--corpus-files" && more)
            corpus_files = atoi(argv[++i]);
        else if (a.size() > 1 && a[0] == '-') {
            usage();
            return 2;
        } else
            named.push_back(a);
    }
    std::vector<bench::BenchFile> files =
        named.empty() ? bench::collect_bench_files(samples, corpus, corpus_files)
                      : bench::named_files(named);
    for (const bench::BenchFile &f : files) printf("%s\t%s\n", f.label.c_str(), f.path.c_str());
    return files.empty() ? 1 : 0;
}

int count_one_decode(const char *path, const char *decoder) {
    std::vector<uint8_t> bytes;
    if (!bench::read_file(path, &bytes)) {
        fprintf(stderr, "gif_bench_arm: cannot read %s\n", path);
        return 1;
    }
    bench::NamedDecode d(bytes.data(), bytes.size(), decoder);
    if (!d.known()) {
        usage();
        return 2;
    }
    std::string mismatch = d.check();
    if (!mismatch.empty()) {
        printf("MISMATCH %s on %s: %s\n", decoder, path, mismatch.c_str());
        return 3;
    }
    if (!d.run()) {
        fprintf(stderr, "gif_bench_arm: %s fails on %s\n", decoder, path);
        return 1;
    }
    marker(kStartWindow, 0);
    bool ok = d.run();
    marker(kEndWindow, 0);
    const char *checked = strncmp(decoder, "lib", 3) == 0  ? "ok"
                          : strcmp(decoder, "giflib") == 0 ? "reference"
                                                           : "none";
    printf("pixels %llu frames %d check %s\n", (unsigned long long)d.frame_pixels(), d.frames(),
           checked);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && strcmp(argv[1], "--list") == 0) return list(argc, argv);
    if (argc != 3) {
        usage();
        return 2;
    }
    return count_one_decode(argv[1], argv[2]);
}
