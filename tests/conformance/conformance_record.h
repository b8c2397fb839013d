// The conformance record: the digest of the picture after every frame of every valid corpus file
// whose decode giflib verified, in each configuration the giflib comparison checks. The native
// peer test (tests/peers) writes and checks it against giflib; every build, the ARM ones
// included, decodes the files again and checks its pictures against it, so a fault that shows
// only on a 32-bit target is caught there.
//
// tests/peers/conformance_record.tsv, one line per file and configuration:
//   file <TAB> configuration <TAB> frames <TAB> digest,digest,...
// (the digest: FNV-1a 64 of the picture bytes, 16 hex digits). `make conformance-record`
// writes it anew.
#ifndef GIFDEC_TESTS_CONFORMANCE_CONFORMANCE_RECORD_H
#define GIFDEC_TESTS_CONFORMANCE_CONFORMANCE_RECORD_H

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gif_dec.h"

namespace conformance {

struct Configuration {
    const char *name;
    int32_t format;
    bool reduced; // reduced to fit half the screen each way
};

// The configurations tests/peers/test_decode_vs_giflib.cpp compares with giflib.
constexpr Configuration kConfigurations[] = {
    {"rgb888", GIF_OUT_RGB888, false},
    {"rgb565", GIF_OUT_RGB565, false},
    {"rgb888-half", GIF_OUT_RGB888, true},
    {"rgb565-half", GIF_OUT_RGB565, true},
};
constexpr size_t kConfigurationCount = sizeof(kConfigurations) / sizeof(kConfigurations[0]);

// The fit of a reduced configuration for a screen side: half of it, at least 1.
inline uint16_t half_side(int side) { return static_cast<uint16_t>(std::max(1, side / 2)); }

inline std::string digest(const uint8_t *bytes, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

using Key = std::pair<std::string, std::string>;        // file name, configuration name
using Record = std::map<Key, std::vector<std::string>>; // digests after each frame

inline std::string record_path() {
    return std::string(GIFDEC_SOURCE_DIR) + "/tests/peers/conformance_record.tsv";
}

// Empty when the file cannot be read.
inline Record read_record(const std::string &path) {
    Record record;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, config, frames, digests;
        if (!std::getline(fields, file, '\t') || !std::getline(fields, config, '\t') ||
            !std::getline(fields, frames, '\t') || !std::getline(fields, digests, '\t'))
            continue;
        std::vector<std::string> &list = record[{file, config}];
        std::istringstream each(digests);
        std::string d;
        while (std::getline(each, d, ',')) list.push_back(d);
        if (list.size() != std::stoul(frames)) list.clear(); // a damaged line fails the checks
    }
    return record;
}

inline bool write_record(const std::string &path, const Record &record) {
    std::ofstream out(path);
    out << "# The picture after every frame of each valid corpus file giflib verified, per\n"
           "# configuration (written by `make conformance-record`; see "
           "tests/conformance/conformance_record.h).\n"
           "# file\tconfiguration\tframes\tFNV-1a 64 of the picture after each frame\n";
    for (const auto &entry : record) {
        out << entry.first.first << '\t' << entry.first.second << '\t' << entry.second.size()
            << '\t';
        for (size_t i = 0; i < entry.second.size(); ++i) out << (i ? "," : "") << entry.second[i];
        out << '\n';
    }
    return static_cast<bool>(out);
}

// The first entry where two records differ, described; empty when they are equal.
inline std::string first_difference(const Record &expected, const Record &actual) {
    for (const auto &entry : expected) {
        const auto found = actual.find(entry.first);
        const std::string name = entry.first.first + " (" + entry.first.second + ")";
        if (found == actual.end()) return name + ": recorded, now missing";
        if (found->second == entry.second) continue;
        const std::vector<std::string> &a = entry.second, &b = found->second;
        size_t frame = 0;
        while (frame < a.size() && frame < b.size() && a[frame] == b[frame]) ++frame;
        return name + ": picture after frame " + std::to_string(frame) + " differs (recorded " +
               std::to_string(a.size()) + " frames, now " + std::to_string(b.size()) + ")";
    }
    for (const auto &entry : actual)
        if (!expected.count(entry.first))
            return entry.first.first + " (" + entry.first.second + "): not in the record";
    return "";
}

} // namespace conformance

#endif
