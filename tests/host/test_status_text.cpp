// Every status a session can end with reads as its own short English message.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gif_dec.h"
#include "gif_host.h"
#include "library_statuses.h"
#include "status_text.h"

namespace {

// Kept by hand: a host status absent from this list gets no check of its message in the test
// below.
const int32_t kHostStatuses[] = {gifhost::kErrOpen,          gifhost::kErrRead,
                                 gifhost::kErrInputTooLarge, gifhost::kErrNoMemory,
                                 gifhost::kErrFrameLimit,    gifhost::kErrPictureLimit,
                                 gifhost::kErrNotOpen,       gifhost::kErrBadRequest};

TEST(StatusText, EveryKnownCodeHasItsOwnMessage) {
    std::set<std::string> seen;
    std::vector<int32_t> known(std::begin(testhost::kLibraryStatuses),
                               std::end(testhost::kLibraryStatuses));
    known.insert(known.end(), std::begin(kHostStatuses), std::end(kHostStatuses));
    for (int32_t code : known) {
        std::string text = gifhost::status_text(code);
        EXPECT_FALSE(text.empty()) << code;
        // This phrase belongs to the fallback for unknown codes, so finding it means a listed code
        // has no message of its own.
        EXPECT_EQ(text.find("input callback"), std::string::npos) << code << ": " << text;
        // insert() reports false for a text already in the set, so a code listed twice fails here
        // as well.
        EXPECT_TRUE(seen.insert(text).second) << code << " repeats: " << text;
    }
}

TEST(StatusText, MessagesUsersSee) {
    EXPECT_EQ(gifhost::status_text(GIFD_ERR_SIGNATURE), "not a GIF file (bad signature)");
    EXPECT_EQ(gifhost::status_text(GIFD_ERR_TRUNCATED), "the file ends before its trailer");
}

TEST(StatusText, AnyOtherCodeCameFromTheCallback) {
    // A code that gains its own message must leave this list. The number is expected in signed
    // decimal: 0x7e57 reads as "status 32343", and INT32_MIN as "status -2147483648".
    for (int32_t code : {2, 50, 73, 1000, 0x7e57, -1, INT32_MIN}) {
        EXPECT_EQ(gifhost::status_text(code),
                  "input callback failed (status " + std::to_string(code) + ")");
    }
}

} // namespace
