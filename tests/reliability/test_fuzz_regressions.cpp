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
#include "../../fuzz/decode_driver.h"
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

} // namespace
