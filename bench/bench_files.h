// The files the bench decodes: the generated samples, then the largest files of the corpus.
#ifndef GIF_BENCH_FILES_H
#define GIF_BENCH_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace bench {

struct BenchFile {
    std::string label; // short name for the table
    std::string path;
    std::vector<uint8_t> bytes;
};

bool read_file(const std::string &path, std::vector<uint8_t> *bytes);

// Each generated sample found in samples_dir, then the `corpus_count` largest .gif files of
// corpus_dir (largest first). What is missing is reported on stderr and skipped.
std::vector<BenchFile> collect_bench_files(const std::string &samples_dir,
                                           const std::string &corpus_dir, int corpus_count);

// Files named on the command line.
std::vector<BenchFile> named_files(const std::vector<std::string> &paths);

} // namespace bench

#endif
