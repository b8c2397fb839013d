// Every status a session can end with reads as its own short English message.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gif_dec.h"
#include "gif_host.h"
#include "status_text.h"

namespace {

const int32_t kKnown[] = {GIFD_OK,
                          GIFD_FRAME_DONE,
                          GIFD_END_OF_STREAM,
                          GIFD_ERR_COLOR_COMPONENTS,
                          GIFD_ERR_NULL_BLOCK,
                          GIFD_ERR_SIGNATURE,
                          GIFD_ERR_HEIGHT,
                          GIFD_ERR_WIDTH,
                          GIFD_ERR_NO_IMAGE_DATA,
                          GIFD_ERR_CODE_SIZE,
                          GIFD_ERR_GCE_SIZE,
                          GIFD_ERR_TRUNCATED,
                          GIFD_ERR_TARGET_SIZE,
                          GIFD_ERR_LZW_CODE,
                          GIFD_ERR_OUTPUT_FORMAT,
                          GIFD_ERR_FRAME_SIZE,
                          GIFD_ERR_ALIGNMENT,
                          GIFD_ERR_BLOCK_TYPE,
                          GIFD_ERR_CALL_ORDER,
                          GIFD_ERR_RECORD_SIZE,
                          GIFD_ERR_OPTION,
                          gifhost::kErrOpen,
                          gifhost::kErrRead,
                          gifhost::kErrInputTooLarge,
                          gifhost::kErrNoMemory,
                          gifhost::kErrFrameLimit,
                          gifhost::kErrPictureLimit,
                          gifhost::kErrNotOpen,
                          gifhost::kErrBadRequest};

TEST(StatusText, EveryKnownCodeHasItsOwnMessage) {
    std::set<std::string> seen;
    for (int32_t code : kKnown) {
        std::string text = gifhost::status_text(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find("input callback"), std::string::npos) << code << ": " << text;
        EXPECT_TRUE(seen.insert(text).second) << code << " repeats: " << text;
    }
}

TEST(StatusText, MessagesUsersSee) {
    EXPECT_EQ(gifhost::status_text(GIFD_ERR_SIGNATURE), "not a GIF file (bad signature)");
    EXPECT_EQ(gifhost::status_text(GIFD_ERR_TRUNCATED), "the file ends before its trailer");
}

TEST(StatusText, AnyOtherCodeCameFromTheCallback) {
    for (int32_t code : {2, 50, 73, 1000, 0x7e57, -1, INT32_MIN}) {
        EXPECT_EQ(gifhost::status_text(code),
                  "input callback failed (status " + std::to_string(code) + ")");
    }
}

} // namespace
