// gif_bench_arm: the ARM11 side of `make bench-arm`, run under qemu-arm with the project's
// counting plugin (insn_count_plugin.c: instructions and the L1 data-cache model).
//
//   gif_bench_arm --list [--samples DIR] [--corpus DIR] [--corpus-files N] [FILE...]
//       the bench files, one "label TAB path" a line (as gif_bench --list)
//   gif_bench_arm --region-names
//       the names of the address ranges it tells the plugin about, by number, ':'-separated
//       (the plugin's names= argument)
//   gif_bench_arm --default-decoders
//       the decoders make bench-arm counts: the peers and the library configurations marked
//       for it in kLibConfigs (lib_runner.cpp)
//   gif_bench_arm FILE DECODER        DECODER: giflib stb, or a name of kLibConfigs
//       checks a library configuration's picture after every frame against giflib's
//       composition (a mismatch ends the run, exit status 3, before anything is counted),
//       decodes once to warm up, then decodes once more between the plugin's two markers;
//       prints "pixels N frames F check ok|reference|none covers 0|1" (stb_image is not
//       checked; covers: the first frame is opaque and full-screen, so an initial fill of
//       the picture would be overwritten before anyone sees it: giflib's canvas makes one,
//       the host layer then makes none).
//       Around the counted decode it names the address ranges (the input, the C stack, the
//       picture; for the library every block of the memory table) and marks the phases: 1
//       where the initial fill of the picture begins, 2 where the drawing of the frames does
//       (see NamedDecode::set_phase_hook).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_files.h"
#include "lib_runner.h"
#include "named_decode.h"

namespace {

// The plugin's markers: a getpid system call carrying this word, then the operation.
const long kMarkerWord = 0x50455246;
const long kStartWindow = 1, kEndWindow = 2, kNameRegion = 3, kSetPhase = 4;

void marker(long operation, long label) { syscall(SYS_getpid, kMarkerWord, operation, label); }

// The address ranges named to the plugin, by number. The library's blocks in the order of the
// memory table (stream record, global table, then the frame entries).
enum Region {
    kStreamBlock,
    kGlobalTable,
    kIndexBuffer,
    kSubBlockBuffer,
    kPrefixTable,
    kSuffixTable,
    kLzwStack,
    kAccumulators,
    kLocalTable,
    kPicture,
    kInput,
    kCStack,
    kRegionCount
};
const char *const kRegionNames[kRegionCount] = {"stream", "gct",     "index",    "subblock",
                                                "prefix", "suffix",  "lzwstack", "accum",
                                                "lct",    "picture", "input",    "cstack"};
// How much of the stack below main's frame counts as the C stack.
const size_t kStackReach = size_t(256) << 10;

void name_region(Region id, uintptr_t base, size_t size) {
    syscall(SYS_getpid, kMarkerWord, kNameRegion, long(base), long(size), long(id));
}

void name_region(Region id, const void *base, size_t size) {
    name_region(id, reinterpret_cast<uintptr_t>(base), size);
}

// The library's blocks as the check left them (the counted decode reuses them) and its picture.
void name_library_regions(const bench::LibRunner &lib) {
    const bench::BlockExtent *extents = lib.block_extents();
    const int first_frame_entry = lib.decoder().context().gct_flag ? 2 : 1;
    for (int i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) {
        if (!extents[i].base) continue;
        int id = i == 0                  ? kStreamBlock
                 : i < first_frame_entry ? kGlobalTable
                                         : kIndexBuffer + (i - first_frame_entry);
        if (id <= kLocalTable) name_region(Region(id), extents[i].base, extents[i].size);
    }
    name_region(kPicture, lib.decoder().picture(), lib.decoder().picture_bytes());
}

int region_names() {
    for (int i = 0; i < kRegionCount; ++i) printf("%s%s", i ? ":" : "", kRegionNames[i]);
    printf("\n");
    return 0;
}

void usage() {
    fprintf(
        stderr,
        "usage: gif_bench_arm --list [--samples DIR] [--corpus DIR] [--corpus-files N] [FILE...]\n"
        "       gif_bench_arm --region-names | --default-decoders\n"
        "       gif_bench_arm FILE DECODER   (DECODER: %s)\n",
        bench::decoder_names().c_str());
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

int count_one_decode(const char *path, const char *decoder, uintptr_t stack_top) {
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
    d.set_phase_hook([](int phase) { marker(kSetPhase, phase); });
    name_region(kInput, bytes.data(), bytes.size());
    name_region(kCStack, stack_top - kStackReach, kStackReach);
    if (d.lib()) name_library_regions(*d.lib());
    if (!d.canvas().empty()) name_region(kPicture, d.canvas().data(), d.canvas().size());
    marker(kStartWindow, 0);
    bool ok = d.run();
    marker(kEndWindow, 0);
    const char *checked = strncmp(decoder, "lib", 3) == 0  ? "ok"
                          : strcmp(decoder, "giflib") == 0 ? "reference"
                                                           : "none";
    printf("pixels %llu frames %d check %s covers %d\n", (unsigned long long)d.frame_pixels(),
           d.frames(), checked, d.reference().first_frame_covers_screen() ? 1 : 0);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && strcmp(argv[1], "--list") == 0) return list(argc, argv);
    if (argc == 2 && strcmp(argv[1], "--region-names") == 0) return region_names();
    if (argc == 2 && strcmp(argv[1], "--default-decoders") == 0) {
        printf("%s\n", bench::arm_default_decoders().c_str());
        return 0;
    }
    if (argc != 3) {
        usage();
        return 2;
    }
    char stack_top = 0;
    return count_one_decode(argv[1], argv[2], reinterpret_cast<uintptr_t>(&stack_top) + 1);
}
