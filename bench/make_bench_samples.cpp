// Writes the benchmark's own samples into a directory: gif_bench_samples OUTDIR.
// A file whose bytes are already there is left alone, so reruns keep timestamps.
#include <stdio.h>

#include <algorithm>

#include <string>
#include <vector>

#include "bench_samples.h"
#include "gif_encoder.h"

namespace {

bool same_content(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    // One byte more than the sample is requested, so a longer file cannot pass for an equal one:
    // for a 100-byte sample, a 150-byte file gives n = 101 and fails the size test.
    std::vector<uint8_t> old(bytes.size() + 1);
    size_t n = fread(old.data(), 1, old.size(), f);
    fclose(f);
    return n == bytes.size() && std::equal(bytes.begin(), bytes.end(), old.begin());
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failing fclose counts as a failure, since
    // buffered bytes may be written only then.
    return fclose(f) == 0 && ok;
}

} // namespace

// Exits with 2 on wrong usage and with 1 at the first file that cannot be written, skipping the
// samples after it. OUTDIR must already exist, since fopen creates no directories.
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    for (const bench::SampleRecipe &recipe : bench::sample_recipes()) {
        gifhost::GifStream stream = recipe.make();
        std::vector<uint8_t> bytes = gifhost::encode_gif(stream);
        std::string path = std::string(argv[1]) + "/" + recipe.name + ".gif";
        bool unchanged = same_content(path, bytes);
        if (!unchanged && !write_file(path, bytes)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        printf("  %-24s %9zu bytes  %3zu frames  %s%s\n", recipe.name, bytes.size(),
               stream.frames.size(), recipe.what, unchanged ? "" : "  (written)");
    }
    return 0;
}
