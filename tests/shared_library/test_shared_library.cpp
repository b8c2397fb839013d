// Runs the shipped shared library (not the test archive) through its exported names.
#include <gtest/gtest.h>

#include <cstring>

#include "gif_dec.h"

TEST(SharedLibrary, VersionTextIsConstant) {
    const char *first = GIFD_CodecVersionInfo();
    EXPECT_STREQ(first, "QUORVEL_GIFD_ARM11_00.03.00  build on Nov 19 2008 13:07:38");
    EXPECT_EQ(first, GIFD_CodecVersionInfo());
}

TEST(SharedLibrary, WriterTablesAreReachable) {
    EXPECT_EQ(gif_arrayFPOutputformat_merge[GIF_OUT_RGB565], &GIF_Merge_RGB565);
    EXPECT_EQ(gif_arrayFPOutputformat[GIF_OUT_BGR666], &GIF_Convert_BGR666);
}
