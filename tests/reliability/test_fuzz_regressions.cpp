// Every input the fuzzers ever broke a check with, kept in fuzz/regressions/ and replayed here
// through the same drivers the fuzzers run, in every build of the test suite.
// 64-bit directory offsets: a 32-bit build (ARM11) otherwise fails to list folders on file
// systems with large inode numbers.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/api_driver.h"
#include "../../fuzz/call_scripts.h"
#include "../../fuzz/decode_driver.h"
#include "../../fuzz/sequence_driver.h"
#include "test_session.h"

namespace {

std::vector<std::string> inputs_in(const std::string &dir) {
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

const std::string kRegressions = std::string(GIFDEC_SOURCE_DIR) + "/fuzz/regressions";

TEST(FuzzRegressions, SequenceInputsPassEveryCheck) {
    const std::vector<std::string> files = inputs_in(kRegressions + "/decode");
    ASSERT_FALSE(files.empty()) << "no inputs in " << kRegressions << "/decode";
    for (const std::string &f : files) {
        const std::vector<uint8_t> bytes = testhost::read_file(f);
        EXPECT_EQ(fuzzdrv::run_decode_case(bytes.data(), bytes.size()).failure, "") << f;
    }
}

TEST(FuzzRegressions, DirectCallInputsPassEveryCheck) {
    const std::vector<std::string> files = inputs_in(kRegressions + "/api");
    if (files.empty()) GTEST_SKIP() << "the direct-call fuzzer has found nothing yet";
    for (const std::string &f : files) {
        const std::vector<uint8_t> bytes = testhost::read_file(f);
        EXPECT_EQ(fuzzdrv::run_api_case(bytes.data(), bytes.size()).failure, "") << f;
    }
}

// The call-sequence fuzzer's seed scripts (every kind of call from inside the callback, blocks
// freed and moved) and anything it ever broke a check with.
TEST(FuzzRegressions, CallSequencesPassEveryCheck) {
    for (const fuzzdrv::NamedInput &script : fuzzdrv::call_scripts()) {
        EXPECT_EQ(fuzzdrv::run_sequence_case(script.bytes.data(), script.bytes.size()).failure, "")
            << script.name;
    }
    for (const std::string &f : inputs_in(kRegressions + "/calls")) {
        const std::vector<uint8_t> bytes = testhost::read_file(f);
        EXPECT_EQ(fuzzdrv::run_sequence_case(bytes.data(), bytes.size()).failure, "") << f;
    }
}

} // namespace
