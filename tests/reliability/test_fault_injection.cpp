// Input faults at every point of a stream: the host's callback fails with its own status once k
// bytes have been delivered, or the input simply ends there. For every k, each call returns
// what it returns on the whole stream while it has the bytes it needs, and otherwise that
// fault's status (the callback's code, or GIFD_ERR_TRUNCATED for an ended input); no byte
// outside the blocks and the picture changes; and a fresh GIF_query_dec_mem on the same
// context then decodes the whole stream to the same picture as a clean decode.
//
// Files: the project's sample streams and every file of the shared corpus's valid/ folder.
// Small streams are cut at every offset; for larger ones the offsets are spread over the
// stream, as many as a fixed amount of decoding work allows, so the folder stays quick
// natively and bearable under emulation.
// 64-bit directory offsets: a 32-bit build (ARM11) otherwise fails to list folders on file
// systems with large inode numbers.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/sample_streams.h"
#include "sequence_rig.h"

namespace {

using reliability::Call;
using reliability::Settings;
using reliability::Trace;

// Decoding work (picture bytes plus index buffers, summed over every pass) allowed per file,
// and the fewest offsets any file is cut at however costly its decode.
#if defined(__arm__)
constexpr size_t kWorkBudget = size_t(1) << 21; // under qemu
constexpr size_t kMinOffsets = 2;
#elif defined(__SANITIZE_ADDRESS__)
constexpr size_t kWorkBudget = size_t(1) << 23;
constexpr size_t kMinOffsets = 3;
#else
constexpr size_t kWorkBudget = size_t(1) << 25;
constexpr size_t kMinOffsets = 4;
#endif
constexpr size_t kEveryOffsetBelow = 2048; // streams shorter than this: every k if affordable
constexpr size_t kMaxSpreadOffsets = 200;

struct FileCase {
    std::string name;
    std::string path;           // a corpus file, or empty for a sample
    std::vector<uint8_t> bytes; // a sample's bytes
    size_t index = 0;           // spreads the output formats and the reduced path
};

// gtest prints a parameter with every test name it lists: the file's name, not its bytes.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

std::vector<FileCase> file_cases() {
    std::vector<FileCase> cases;
    for (fuzzdrv::SampleStream &s : fuzzdrv::sample_streams())
        cases.push_back({"sample_" + reliability::test_name(s.name), "", std::move(s.bytes), 0});
    const std::string corpus = testhost::corpus_dir();
    std::vector<std::string> names;
    if (!corpus.empty()) {
        if (DIR *d = opendir((corpus + "/valid").c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".gif") == 0) names.push_back(n);
            }
            closedir(d);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        cases.push_back({"corpus_" + reliability::test_name(n), corpus + "/valid/" + n, {}, 0});
    if (names.empty()) cases.push_back({"corpus_absent", "", {}, 0});
    for (size_t i = 0; i < cases.size(); ++i) cases[i].index = i;
    return cases;
}

// The offsets to cut at: every one when the stream is small and its decode cheap, else an even
// spread plus, when affordable, the byte before and at the end of each of the first calls
// of the clean decode (the head, the colour table, the first frame's descriptor).
std::vector<size_t> offsets_for(size_t size, const Trace &clean) {
    const size_t work = clean.pixel_work + size + 1;
    const size_t affordable = std::max(kMinOffsets, 2 * kWorkBudget / (3 * work));
    std::vector<size_t> out;
    if (size < kEveryOffsetBelow && affordable > size) {
        for (size_t k = 0; k <= size; ++k) out.push_back(k);
        return out;
    }
    const size_t n = std::min(affordable, kMaxSpreadOffsets);
    for (size_t i = 0; i < n; ++i) out.push_back(i * size / n);
    if (affordable >= 16)
        for (size_t i = 0; i < clean.calls.size() && i < 4; ++i)
            for (size_t d = 0; d < 2; ++d)
                if (clean.calls[i].reached + d >= 1) out.push_back(clean.calls[i].reached + d - 1);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    while (!out.empty() && out.back() > size) out.pop_back();
    return out;
}

class FaultInjection : public ::testing::TestWithParam<FileCase> {};

// Checks one faulty run against the clean one (recorded one byte per callback call, so that
// `reached` is exactly how far each call had to read).
void expect_consistent(const Trace &clean, const Trace &faulty, size_t k, int32_t fault_status,
                       const char *mode) {
    SCOPED_TRACE(std::string(mode) + " at byte " + std::to_string(k));
    ASSERT_LE(faulty.calls.size(), clean.calls.size()) << "more calls than on the whole stream";
    bool hit = false;
    for (size_t i = 0; i < faulty.calls.size(); ++i) {
        const Call &want = clean.calls[i];
        const int32_t got = faulty.calls[i].status;
        if (got == want.status) continue;
        ASSERT_EQ(got, fault_status) << "call " << i << " returned neither its clean status "
                                     << want.status << " nor the fault's";
        ASSERT_GT(want.reached, k) << "call " << i << " failed although its bytes were there";
        ASSERT_EQ(i + 1, faulty.calls.size()) << "the sequence went on after the fault";
        hit = true;
    }
    size_t needed = 0;
    for (const Call &c : clean.calls) needed = std::max(needed, c.reached);
    if (needed > k && clean.last() != fault_status) {
        EXPECT_TRUE(hit) << "the stream needs " << needed << " bytes, yet the fault went unseen";
    }
    EXPECT_TRUE(faulty.guards_intact) << "a write outside a block or the picture";
}

TEST_P(FaultInjection, EveryCallFailsCleanlyAndTheContextDecodesAgain) {
    const FileCase &c = GetParam();
    if (c.name == "corpus_absent")
        GTEST_SKIP() << testhost::corpus_missing() << " (the project's samples were cut)";
    const std::vector<uint8_t> gif = c.path.empty() ? c.bytes : testhost::read_file(c.path);
    ASSERT_FALSE(gif.empty());
    const Settings settings = reliability::settings_for(c.index, gif);
    const size_t max_frames = reliability::frame_bound(gif.size());

    testhost::Session clean_session(gif, 1);
    const Trace clean = reliability::run_sequence(clean_session, settings, max_frames);
    ASSERT_TRUE(clean.guards_intact);
    ASSERT_LT(clean.calls.size(), 3 * max_frames) << "the clean decode does not end";

    const std::vector<size_t> offsets = offsets_for(gif.size(), clean);
    const size_t chunks[4] = {SIZE_MAX, 1, 7, 256};
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t k = offsets[i];
        for (int mode = 0; mode < 2; ++mode) {
            testhost::Session s(gif, chunks[(i + static_cast<size_t>(mode)) % 4]);
            if (mode == 0)
                s.feed.fail_at = static_cast<long>(k);
            else
                s.feed.end_at = static_cast<long>(k);
            const Trace faulty = reliability::run_sequence(s, settings, max_frames);
            expect_consistent(clean, faulty, k,
                              mode == 0 ? testhost::kFeedFailure : GIFD_ERR_TRUNCATED,
                              mode == 0 ? "callback failure" : "end of input");

            // The same context, the whole stream: nothing of the broken stream may linger.
            // (After one of the two faults at each offset, alternately, to halve the cost.)
            if (static_cast<size_t>(mode) != i % 2) continue;
            s.feed.fail_at = s.feed.end_at = -1;
            const Trace again = reliability::run_sequence(s, settings, max_frames);
            ASSERT_EQ(again.calls.size(), clean.calls.size()) << "after a fault at byte " << k;
            for (size_t j = 0; j < again.calls.size(); ++j)
                ASSERT_EQ(again.calls[j].status, clean.calls[j].status)
                    << "call " << j << ", fault at " << k;
            ASSERT_TRUE(again.picture == clean.picture) << "picture after a fault at byte " << k;
            ASSERT_TRUE(again.guards_intact);
            if (HasFatalFailure() || HasNonfatalFailure()) return;
        }
    }
    RecordProperty("offsets", static_cast<int>(offsets.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, FaultInjection, ::testing::ValuesIn(file_cases()),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                             return info.param.name;
                         });

} // namespace
