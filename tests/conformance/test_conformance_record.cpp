// Every build decodes the recorded corpus files again and gets, after every frame, the picture
// giflib verified in the native build (tests/peers writes and checks the record). On the ARM
// builds, which cannot run giflib, this is where a fault that shows only on the 32-bit target
// is caught. The files are split into shards so that the slow emulated builds decode them in
// parallel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conformance_record.h"
#include "test_session.h"

namespace {

constexpr size_t kShards = 4;

// The digest of the picture after each frame, as the peer test decodes: the whole stream in one
// piece, the picture filled with the peer test's byte first. Stops at the first failing call.
std::vector<std::string> decode_digests(const std::vector<uint8_t> &gif,
                                        const conformance::Configuration &config) {
    std::vector<std::string> digests;
    if (gif.size() < 10) return digests;
    testhost::Session s(gif);
    const int width = gif[6] | gif[7] << 8, height = gif[8] | gif[9] << 8;
    const int32_t status =
        config.reduced ? s.open(1, conformance::half_side(width), conformance::half_side(height))
                       : s.open();
    if (status != GIFD_OK) return digests;
    std::vector<uint8_t> picture(static_cast<size_t>(s.ctx.scaled_width) * s.ctx.scaled_height *
                                     testhost::bytes_per_pixel(config.format),
                                 0x5A);
    s.ctx.output_format = config.format;
    while (s.next_frame() == GIFD_OK && GIF_decode(&s.ctx, picture.data()) == GIFD_FRAME_DONE)
        digests.push_back(conformance::digest(picture.data(), picture.size()));
    return digests;
}

struct Shard {
    size_t configuration, shard;
};

class ConformanceRecord : public testing::TestWithParam<Shard> {};

TEST_P(ConformanceRecord, PicturesAfterEveryFrameAsGiflibVerified) {
    const std::string corpus = testhost::corpus_dir();
    if (corpus.empty())
        GTEST_SKIP() << testhost::corpus_missing() << " (the record names its files)";
    const conformance::Record record = conformance::read_record(conformance::record_path());
    ASSERT_FALSE(record.empty()) << "no record at " << conformance::record_path();
    const conformance::Configuration &config =
        conformance::kConfigurations[GetParam().configuration];
    size_t index = 0, checked = 0, frames = 0;
    for (const auto &entry : record) {
        if (entry.first.second != config.name || index++ % kShards != GetParam().shard) continue;
        SCOPED_TRACE(entry.first.first + " (" + config.name + ")");
        const std::vector<uint8_t> gif =
            testhost::read_file(corpus + "/valid/" + entry.first.first);
        ASSERT_FALSE(gif.empty()) << "recorded file missing from the corpus";
        const conformance::Record mine = {{entry.first, decode_digests(gif, config)}};
        EXPECT_EQ(conformance::first_difference({entry}, mine), "");
        ++checked;
        frames += entry.second.size();
    }
    std::printf("[ record   ] %s, shard %zu: %zu files, %zu frames as recorded\n", config.name,
                GetParam().shard, checked, frames);
    EXPECT_GT(checked, 0u);
}

std::vector<Shard> all_shards() {
    std::vector<Shard> list;
    for (size_t c = 0; c < conformance::kConfigurationCount; ++c)
        for (size_t s = 0; s < kShards; ++s) list.push_back({c, s});
    return list;
}

INSTANTIATE_TEST_SUITE_P(Shards, ConformanceRecord, testing::ValuesIn(all_shards()),
                         [](const testing::TestParamInfo<Shard> &info) {
                             std::string name =
                                 conformance::kConfigurations[info.param.configuration].name;
                             for (char &c : name)
                                 if (c == '-') c = '_';
                             return name + "_" + std::to_string(info.param.shard);
                         });

} // namespace
