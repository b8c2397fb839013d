// Writes the fuzzers' seed inputs: the project's sample streams and the shared corpus files (up
// to a size limit), each behind a few different settings prefixes, for the sequence fuzzer; a
// spread of small inputs for every case of the direct-call fuzzer; and call scripts over the
// sample streams for the call-sequence fuzzer.
//
//     make_seeds <decode seed dir> <api seed dir> [<corpus dir> [<call-sequence seed dir>]]
//
// (the call-sequence seeds go beside the decode seeds, in ../calls, when no folder is given)
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "call_scripts.h"
#include "sample_streams.h"

namespace {

// Turns GIF streams into seed files by putting a few bytes of driver settings in front of each
// one. main creates both output folders first, because write_file does not create missing parents,
// then feeds samples and corpus files through write_decode_seeds with one running variant number,
// so neighbouring streams get different flags. write_api_seeds needs no corpus. The writers return
// how many files succeeded, and main prints those totals.
constexpr size_t kMaxSeedBytes = 32 * 1024;

// A failed open leaves the stream in a failed state, so the write does nothing and the result is
// false. Callers add the result to their counts as 0 or 1.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stream buffer iterators skip no whitespace, so binary data arrives unchanged. A file that cannot
// be opened gives an empty vector, which main skips.
std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The settings prefix of decode_driver.h.
std::vector<uint8_t> prefix(uint8_t flags, uint16_t out_w, uint16_t out_h, uint8_t chunk,
                            uint16_t k, uint8_t fill) {
    // Nine bytes, 16-bit values low byte first: an out_w of 0x0102 is stored as 02 01.
    return {flags,
            static_cast<uint8_t>(out_w),
            static_cast<uint8_t>(out_w >> 8),
            static_cast<uint8_t>(out_h),
            static_cast<uint8_t>(out_h >> 8),
            chunk,
            static_cast<uint8_t>(k),
            static_cast<uint8_t>(k >> 8),
            fill};
}

int write_decode_seeds(const std::string &dir, const std::string &name,
                       const std::vector<uint8_t> &gif, unsigned variant) {
    // For a corpus file half is at most 16384, given the size limit in main, so the cast to 16
    // bits loses nothing there.
    const uint16_t half = static_cast<uint16_t>(gif.size() / 2);
    // The low three flag bits come from the variant, shifted by 0, 3 and 5 so that the three seeds
    // of one stream differ in them. Variant 6 gives flags 0x06, 0x11 and 0xA3.
    const std::vector<uint8_t> settings[3] = {
        prefix(static_cast<uint8_t>(variant % 8), 0, 0, 0, 0, 0),
        prefix(static_cast<uint8_t>(0x10 | ((variant + 3) % 8)), 7, 5, 7, 0, 0x40),
        prefix(static_cast<uint8_t>(0x20 | 0x80 | ((variant + 5) % 8)), 0, 0, 1, half, 0xFF),
    };
    int written = 0;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> seed = settings[i];
        seed.insert(seed.end(), gif.begin(), gif.end());
        written += write_file(dir + "/" + name + "-" + std::to_string(i), seed);
    }
    return written;
}

int write_api_seeds(const std::string &dir) {
    // A fixed xorshift, so the same seeds come out on every run.
    uint32_t x = 0x2545F491u;
    // The state carries on from one seed to the next, so changing the number or length of earlier
    // seeds changes the bytes of all later ones.
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<uint8_t>(x);
    };
    int written = 0;
    for (int selector = 0; selector < 5; ++selector) {
        for (int n = 0; n < 6; ++n) {
            std::vector<uint8_t> seed = {0, static_cast<uint8_t>(selector)};
            // Lengths grow with n: 24 random bytes for n = 0, up to 224 for n = 5, after the two
            // leading bytes.
            for (int i = 0; i < 24 + 40 * n; ++i) seed.push_back(next());
            written += write_file(
                dir + "/case" + std::to_string(selector) + "-" + std::to_string(n), seed);
        }
    }
    // Reader cases over real stream heads.
    for (const fuzzdrv::SampleStream &s : fuzzdrv::sample_streams()) {
        std::vector<uint8_t> seed = {0, 4, 24, 4, 5, 8, 7, 7, 8, 8, 8, 8, 8, 8, 6, 1, 2, 3};
        // Pads the 18 bytes above to 99 with the value 8, so the three bytes pushed next sit at
        // offsets 99 to 101 and the stream starts at 102.
        seed.resize(2 + 1 + 24 * 4, 8);
        seed.push_back(3); // chunk
        seed.push_back(0); // no fault
        seed.push_back(0);
        seed.insert(seed.end(), s.bytes.begin(), s.bytes.end());
        written += write_file(dir + "/readers-" + s.name, seed);
    }
    return written;
}

int write_call_sequence_seeds(const std::string &dir) {
    int written = 0;
    for (const fuzzdrv::NamedInput &seed : fuzzdrv::call_scripts())
        written += write_file(dir + "/" + seed.name, seed.bytes);
    return written;
}

// Creates a folder and any missing parents.
void make_dirs(const std::string &path) {
    // Starting at 1 keeps a leading slash from producing an empty path. "a/b" creates "a", then
    // "a/b". mkdir fails on a folder that exists, and that result is ignored, so a rerun carries
    // on.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s <decode seed dir> <api seed dir> [<corpus dir> [<call-sequence seed "
                "dir>]]\n",
                argv[0]);
        return 2;
    }
    const std::string decode_dir = argv[1], api_dir = argv[2];
    const std::string sequence_dir = argc > 4 ? argv[4] : decode_dir + "/../calls";
    make_dirs(decode_dir);
    make_dirs(api_dir);
    make_dirs(sequence_dir);
    int decode_seeds = 0;
    unsigned variant = 0;
    for (const fuzzdrv::SampleStream &s : fuzzdrv::sample_streams())
        decode_seeds += write_decode_seeds(decode_dir, "sample-" + s.name, s.bytes, variant++);
    if (argc > 3 && argv[3][0] != '\0') {
        for (const char *sub : {"valid", "malformed"}) {
            const std::string folder = std::string(argv[3]) + "/" + sub;
            DIR *d = opendir(folder.c_str());
            if (!d) continue;
            while (dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() < 5 || name.compare(name.size() - 4, 4, ".gif") != 0) continue;
                std::vector<uint8_t> gif = read_file(folder + "/" + name);
                if (gif.empty() || gif.size() > kMaxSeedBytes) continue;
                decode_seeds +=
                    write_decode_seeds(decode_dir, std::string(sub) + "-" + name, gif, variant++);
            }
            closedir(d);
        }
    }
    int api_seeds = write_api_seeds(api_dir);
    int call_seeds = write_call_sequence_seeds(sequence_dir);
    printf("make_seeds: %d sequence seeds, %d direct-call seeds, %d call-sequence seeds\n",
           decode_seeds, api_seeds, call_seeds);
    return 0;
}
