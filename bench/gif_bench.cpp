// gif_bench: this library against giflib and stb_image on the same files, in one run.
//
//   gif_bench [--quick] [--rounds N] [--min-ms M] [--samples DIR] [--corpus DIR]
//             [--corpus-files N] [--no-check] [--no-pin] [FILE...]
//   gif_bench --list [...]                  the files it would decode: label TAB path
//   gif_bench --callgrind FILE DECODER      one decode under callgrind's instrumentation
//
// Every decoder decodes every frame and composes it into a picture of the logical screen;
// times are the best of N interleaved rounds. Before timing, the library's picture after every
// frame is compared with giflib's composition in each configuration; a configuration that
// differs is reported and not timed, so no figure comes from a wrong decode.
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_timing.h"
#include "callgrind_mode.h"
#include "giflib_canvas.h"
#include "lib_runner.h"
#include "stb_decode.h"

namespace {

using bench::BenchFile;
using bench::Contender;

// Defaults that parse overwrites. min_seconds is held in seconds although --min-ms takes
// milliseconds, so the default is 20 ms per sample. A non-empty files list replaces both the
// samples and the corpus.
struct Settings {
    int rounds = 15;
    double min_seconds = 0.020;
    std::string samples = GIF_BENCH_SAMPLES_DIR;
    std::string corpus = GIFDEC_CORPUS_DIR "/valid";
    int corpus_files = 6;
    bool check = true;
    bool pin = true;
    bool list = false;
    std::vector<std::string> files;
};

// Contender slots, in table order.
enum Slot { kGiflib, kStb, kLib, kLib565, kLib666, kLibFit, kSlots };
// The library configurations timed here: the first LibModes, one per library column.
constexpr int kTimedLibModes = kSlots - kLib;
// Column kLib + m is filled from LibMode(m) by plain arithmetic, so the library slots must stand
// in the same order as the LibMode values.
static_assert(kTimedLibModes <= bench::kLibModes, "a library column without a LibMode");

const size_t kRule = 160; // width of the table

// The results of one file. seconds[i] means something only where timed[i] is true; elsewhere it
// may be zero, so test timed before dividing by it.
struct Row {
    std::string label;
    int frames = 0;
    uint64_t pixels = 0;
    double seconds[kSlots] = {};
    bool timed[kSlots] = {};
};

void usage() {
    fprintf(stderr,
            "usage: gif_bench [--quick] [--rounds N] [--min-ms M] [--samples DIR] [--corpus DIR]\n"
            "                 [--corpus-files N] [--no-check] [--no-pin] [--list] [FILE...]\n"
            "       gif_bench --callgrind FILE {giflib|stb|lib|lib565|lib666|libfit}\n");
}

// Reads the options from left to right, so a later one wins: "--quick --rounds 9" gives 9 rounds
// of 5 ms samples, the reverse order gives 5. An option whose value is absent fails its "more"
// test, falls through to the '-' test and is refused. A lone "-" counts as a file name.
bool parse(int argc, char **argv, Settings *s) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--quick")
            s->rounds = 5, s->min_seconds = 0.005;
        else if (a == "--rounds" && more)
            s->rounds = atoi(argv[++i]);
        else if (a == "--min-ms" && more)
            s->min_seconds = atof(argv[++i]) / 1000.0;
        else if (a == "--samples" && more)
            s->samples = argv[++i];
        else if (a == "--corpus" && more)
            s->corpus = argv[++i];
        else if (a == "--corpus-files" && more)
            s->corpus_files = atoi(argv[++i]);
        else if (a == "--no-check")
            s->check = false;
        else if (a == "--no-pin")
            s->pin = false;
        else if (a == "--list")
            s->list = true;
        else if (a.size() > 1 && a[0] == '-')
            return false;
        else
            s->files.push_back(a);
    }
    // atoi gives 0 for text that is not a number, so "--rounds abc" ends in the usage message too.
    return s->rounds > 0;
}

// One core: the decoders are single-threaded, and a migration in the middle of a sample would
// only add noise.
void pin_to_current_cpu() {
    // A negative result means the current core is unknown; the run then goes on unpinned.
    int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Pid 0 stands for the calling thread. A refusal is not fatal: the "pinned" line is just not
    // printed.
    if (sched_setaffinity(0, sizeof set, &set) == 0) printf("pinned to cpu %d\n", cpu);
}

// 2,000,000 pixels in 0.010 s give 600 MB/s. The seconds must not be zero.
double mbps(uint64_t pixels, double seconds) { return double(pixels) * 3.0 / seconds / 1e6; }

void print_header(const Settings &s) {
    printf("\nbest of %d interleaved rounds (samples of at least %.0f ms); every frame decoded and "
           "composed.\n",
           s.rounds, s.min_seconds * 1000);
    printf("Mpix: frame pixels (sum of width x height over the frames); MB/s: 3 bytes per frame "
           "pixel per second;\n\"x\": giflib's time divided by the decoder's (above 1: faster than "
           "giflib); 565, 666, fit: the library's\nRGB565, BGR666 and fit-into-half-size (RGB888) "
           "times, and each divided by its RGB888 time.\n\n");
    // These column widths are repeated in print_row and print_time; change them together or the
    // table loses its alignment.
    printf("%-26s %6s %6s | %9s %7s | %9s %7s %6s | %9s %7s %6s | %8s %4s %8s %4s %8s %4s\n",
           "file", "frames", "Mpix", "giflib ms", "MB/s", "stb ms", "MB/s", "x", "lib ms", "MB/s",
           "x", "565 ms", "/888", "666 ms", "/888", "fit ms", "/888");
    printf("%s\n", std::string(kRule, '-').c_str());
}

// Prints one decoder's group of columns; ratio adds the "x" column, which giflib's own group
// leaves out.
void print_time(const Row &r, int slot, bool ratio) {
    if (!r.timed[slot]) {
        // The shorter format uses only two of the three dashes; printf ignores surplus arguments.
        printf(ratio ? " | %9s %7s %6s" : " | %9s %7s", "-", "-", "-");
        return;
    }
    printf(" | %9.3f %7.1f", r.seconds[slot] * 1000, mbps(r.pixels, r.seconds[slot]));
    if (!ratio) return;
    // The ratio needs both times: giflib at 12 ms against 4 ms prints 3.00x. Without a giflib time
    // a dash holds the column.
    if (r.timed[kGiflib])
        printf(" %5.2fx", r.seconds[kGiflib] / r.seconds[slot]);
    else
        printf(" %6s", "-");
}

void print_row(const Row &r) {
    printf("%-26.26s %6d %6.2f", r.label.c_str(), r.frames, double(r.pixels) / 1e6);
    print_time(r, kGiflib, false);
    print_time(r, kStb, true);
    print_time(r, kLib, true);
    printf(" |");
    // Here the divisor is the library's RGB888 time, so a figure below 1 means faster than RGB888,
    // the opposite sense to the "x" columns.
    for (int slot : {kLib565, kLib666, kLibFit}) {
        if (!r.timed[slot])
            printf(" %8s %4s", "-", "-");
        else if (r.timed[kLib])
            printf(" %8.3f %4.2f", r.seconds[slot] * 1000, r.seconds[slot] / r.seconds[kLib]);
        else
            printf(" %8.3f %4s", r.seconds[slot] * 1000, "-");
    }
    printf("\n");
    // Each row appears as soon as its file is done, even when stdout goes to a pipe or a file.
    fflush(stdout);
}

// Geometric mean of t[a] / t[b] over the rows where both were timed.
bool geomean(const std::vector<Row> &rows, int a, int b, double *mean, int *count) {
    // Averaging logarithms treats a gain and an equal loss alike: ratios of 2 and 0.5 give 1,
    // where an arithmetic mean would give 1.25.
    double log_sum = 0;
    *count = 0;
    for (const Row &r : rows)
        if (r.timed[a] && r.timed[b]) log_sum += log(r.seconds[a] / r.seconds[b]), ++*count;
    // With no common row *mean is left unset, so callers must test the result before they use it.
    if (*count) *mean = exp(log_sum / *count);
    return *count > 0;
}

void print_summary(const std::vector<Row> &rows) {
    printf("%s\n", std::string(kRule, '-').c_str());
    double m;
    int n;
    printf("geometric mean over the files:");
    if (geomean(rows, kGiflib, kStb, &m, &n)) printf("  stb %.2fx (%d files)", m, n);
    if (geomean(rows, kGiflib, kLib, &m, &n)) printf("  lib %.2fx (%d files)", m, n);
    // Indexed by slot - kLib565, so the names must follow the order of the last three slots.
    const char *names[] = {"565", "666", "fit"};
    for (int slot : {kLib565, kLib666, kLibFit})
        if (geomean(rows, slot, kLib, &m, &n)) printf("  %s/888 %.2f", names[slot - kLib565], m);
    printf("\n");
}

// Checks each library configuration against giflib's composition; a wrong one is not timed.
int check_library(const BenchFile &f, const bench::GiflibStream &ref,
                  std::vector<std::unique_ptr<bench::LibRunner>> &libs,
                  std::vector<Contender> &cs) {
    int failures = 0;
    for (int m = 0; m < kTimedLibModes; ++m) {
        bench::LibCheck c = libs[size_t(m)]->check(ref);
        if (c.ok) continue;
        ++failures;
        // time_contenders passes over a disabled entry, and bench_file later copies the flag into
        // the row, where it becomes dashes.
        cs[size_t(kLib + m)].enabled = false;
        printf("\n!!! MISMATCH: %s on %s: %s\n!!! (its time is not shown)\n\n",
               bench::lib_mode_name(bench::LibMode(m)), f.label.c_str(), c.message.c_str());
    }
    return failures;
}

// Times one file; returns the number of library configurations that failed their check.
int bench_file(const BenchFile &f, const Settings &s, std::vector<Row> *rows) {
    // Decoded once outside the timing: it supplies the frame and pixel counts of the row and the
    // reference for the check.
    bench::GiflibStream ref(f.bytes.data(), f.bytes.size());
    if (!ref.ok()) {
        printf("%-26.26s giflib refuses it (error %d): skipped, no reference\n", f.label.c_str(),
               ref.error());
        // A file without a reference adds no row and does not count as a failure.
        return 0;
    }
    Row row;
    row.label = f.label;
    row.frames = ref.frames();
    row.pixels = ref.frame_pixels();
    const uint8_t *data = f.bytes.data();
    const size_t size = f.bytes.size();
    const bool animated = row.frames > 1;

    // The giflib lambda holds this by reference, so it must outlive the timing. Its size is the
    // same at each decode, so the storage is reused after the first.
    std::vector<uint8_t> canvas; // giflib's, reused like the library's picture
    std::vector<std::unique_ptr<bench::LibRunner>> libs;
    for (int m = 0; m < kTimedLibModes; ++m)
        libs.push_back(std::make_unique<bench::LibRunner>(data, size, bench::LibMode(m)));

    std::vector<Contender> cs(kSlots);
    // Opening and slurping happen inside the lambda, so giflib's time covers the whole path from
    // bytes to composed picture.
    cs[kGiflib] = {"giflib", [&] {
                       bench::GiflibStream g(data, size);
                       if (!g.ok()) return false;
                       bench::GiflibComposer c(g, 1, &canvas);
                       for (int i = 0; i < g.frames(); ++i) c.draw(i);
                       return true;
                   }};
    cs[kStb] = {"stb", [&] { return bench::stb_decode(data, size, animated) > 0; }};
    for (int m = 0; m < kTimedLibModes; ++m) {
        // The lambda copies this plain pointer, since r ends with the loop turn; libs keeps
        // ownership and must live as long as cs is used.
        bench::LibRunner *r = libs[size_t(m)].get();
        cs[size_t(kLib + m)] = {bench::lib_mode_name(bench::LibMode(m)),
                                [r] { return r->run() == GIFD_END_OF_STREAM; }};
    }
    // Must come after the slots are filled, because assigning a slot sets enabled back to true and
    // would undo a disable.
    int failures = s.check ? check_library(f, ref, libs, cs) : 0;

    // Allocation counts taken after a warm-up decode and compared again after the timing, to show
    // whether the timed loop itself allocated.
    size_t allocations[kTimedLibModes];
    for (int m = 0; m < kTimedLibModes; ++m) {
        if (cs[size_t(kLib + m)].enabled) libs[size_t(m)]->run(); // blocks and picture in place
        allocations[m] = libs[size_t(m)]->allocations();
    }
    bench::time_contenders(&cs, s.rounds, s.min_seconds);
    // Read only after the timing, since a contender whose decode failed there has been disabled as
    // well.
    for (int i = 0; i < kSlots; ++i) {
        row.timed[i] = cs[size_t(i)].enabled;
        row.seconds[i] = cs[size_t(i)].best;
    }
    print_row(row);
    for (int m = 0; m < kTimedLibModes; ++m)
        if (libs[size_t(m)]->allocations() != allocations[m])
            printf("    note: %s allocated inside the timed loop\n",
                   bench::lib_mode_name(bench::LibMode(m)));
    if (!cs[kStb].enabled) printf("    note: stb_image refused %s\n", f.label.c_str());
    rows->push_back(row);
    return failures;
}

} // namespace

int main(int argc, char **argv) {
    // Recognised only as the first argument and handled before anything else, so no other option,
    // pinning or table header comes into this mode.
    if (argc >= 2 && strcmp(argv[1], "--callgrind") == 0) {
        if (argc != 4) {
            usage();
            return 2;
        }
        return bench::callgrind_decode(argv[2], argv[3]);
    }
    Settings s;
    if (!parse(argc, argv, &s)) {
        usage();
        return 2;
    }
    std::vector<BenchFile> files =
        s.files.empty() ? bench::collect_bench_files(s.samples, s.corpus, s.corpus_files)
                        : bench::named_files(s.files);
    // Comes before the test for an empty list: --list with nothing found prints nothing and still
    // returns 0.
    if (s.list) {
        for (const BenchFile &f : files) printf("%s\t%s\n", f.label.c_str(), f.path.c_str());
        return 0;
    }
    if (files.empty()) {
        fprintf(stderr, "gif_bench: no files to decode\n");
        return 1;
    }
    if (s.pin) pin_to_current_cpu();
    print_header(s);
    std::vector<Row> rows;
    int failures = 0;
    // Files run one after the other and print their own rows; the collected rows serve the
    // geometric means at the end.
    for (const BenchFile &f : files) failures += bench_file(f, s, &rows);
    print_summary(rows);
    if (failures) {
        printf("\n!!! %d library configuration(s) did not match giflib's pictures: see MISMATCH "
               "above\n",
               failures);
        // Exit status 1 lets a calling script notice a mismatch; 2 is kept for wrong usage.
        return 1;
    }
    // With --no-check nothing was compared, so the statement is left out.
    if (s.check)
        printf("library pictures equal giflib's composition after every frame, in every "
               "configuration\n");
    return 0;
}
