/*
 * Gathers the GIF files to decode and loads each one whole into memory. Both collectors go through
 * add_file, which appends an entry only after its read succeeded, so a list holds no file that
 * could not be read. The directory scan is a separate step: it ranks paths by size without opening
 * them, and only the leading ones are then loaded.
 */
#include "bench_files.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "bench_samples.h"

namespace bench {

namespace {

std::string stem(const std::string &path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The length test leaves a file named just ".gif" its name rather than an empty label;
    // "a/cat.gif" becomes "cat".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0)
        name.resize(name.size() - 4);
    return name;
}

bool add_file(const std::string &label, const std::string &path, std::vector<BenchFile> *out) {
    BenchFile f{label, path, {}};
    if (!read_file(path, &f.bytes)) return false;
    out->push_back(std::move(f));
    return true;
}

// (size, path) of every .gif in dir, largest first.
std::vector<std::pair<long long, std::string>> gifs_by_size(const std::string &dir) {
    std::vector<std::pair<long long, std::string>> found;
    DIR *d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // The match is case-sensitive, so "A.GIF" is passed over.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".gif") != 0) continue;
        std::string path = dir + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file counts, while a directory
        // called "x.gif" does not.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.emplace_back(st.st_size, path);
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        // Equal sizes are ordered by path, so the choice does not depend on the order readdir
        // happens to use.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return found;
}

} // namespace

bool read_file(const std::string &path, std::vector<uint8_t> *bytes) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. After a
    // failure *bytes may hold the part already read.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

std::vector<BenchFile> collect_bench_files(const std::string &samples_dir,
                                           const std::string &corpus_dir, int corpus_count) {
    std::vector<BenchFile> files;
    int missing = 0;
    for (const SampleRecipe &s : sample_recipes())
        if (!add_file(s.name, samples_dir + "/" + s.name + ".gif", &files)) ++missing;
    if (missing)
        fprintf(stderr,
                "note: %d generated sample(s) missing in %s (make them with gif_bench_samples)\n",
                missing, samples_dir.c_str());
    std::vector<std::pair<long long, std::string>> corpus = gifs_by_size(corpus_dir);
    if (corpus.empty() && corpus_count > 0) {
        fprintf(stderr, "note: no corpus at %s: corpus files skipped\n", corpus_dir.c_str());
        return files;
    }
    // An unreadable file still uses up one of the corpus_count places; the next largest does not
    // move up.
    for (int i = 0; i < corpus_count && size_t(i) < corpus.size(); ++i)
        if (!add_file(stem(corpus[size_t(i)].second), corpus[size_t(i)].second, &files))
            fprintf(stderr, "note: cannot read %s: skipped\n", corpus[size_t(i)].second.c_str());
    return files;
}

std::vector<BenchFile> named_files(const std::vector<std::string> &paths) {
    std::vector<BenchFile> files;
    for (const std::string &p : paths)
        if (!add_file(stem(p), p, &files))
            fprintf(stderr, "note: cannot read %s: skipped\n", p.c_str());
    return files;
}

} // namespace bench
