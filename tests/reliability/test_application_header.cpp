// Application extensions whose header block is not 11 bytes (a 4-byte "MBPW" header is found in
// files in the wild): the decode reads past them by their size byte and draws the same picture
// as the stream without them, whatever the buffer sizes.
#include <gtest/gtest.h>

#include <vector>

#include "gif_encoder.h"
#include "test_session.h"

namespace {

using Bytes = std::vector<uint8_t>;

gifhost::GifStream two_frames(Bytes before_first) {
    gifhost::GifStream s;
    s.width = 6;
    s.height = 4;
    s.global_table = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    gifhost::GifFrame a = gifhost::frame_at(0, 0, 6, 4, Bytes(24, 1));
    a.raw_before = std::move(before_first);
    gifhost::GifFrame b = gifhost::frame_at(2, 1, 3, 2, {2, 3, 2, 3, 2, 3});
    s.frames = {a, b};
    return s;
}

TEST(ApplicationHeader, OtherSizesAreReadBySizeByte) {
    const Bytes plain = gifhost::encode_gif(two_frames({}));
    std::vector<uint8_t> expected;
    testhost::Session reference(plain);
    ASSERT_EQ(reference.decode_all(expected, GIF_OUT_RGB888), GIFD_END_OF_STREAM);
    const Bytes headers[] = {
        {0x21, 0xFF, 0x04, 'M', 'B', 'P', 'W', 0x03, 0x01, 0x00, 0x00, 0x00},
        {0x21, 0xFF, 0x00, 0x02, 0x2C, 0x3B, 0x00},
        {0x21, 0xFF, 0x0E, 'N',  'E',  'T',  'S',  'C',  'A',  'P',  'E',
         '2',  '.',  '0',  0x2C, 0x2C, 0x3B, 0x03, 0x01, 0x00, 0x00, 0x00},
    };
    for (const Bytes &header : headers) {
        for (size_t chunk : {size_t(1), size_t(3), SIZE_MAX}) {
            SCOPED_TRACE(testing::Message()
                         << "size byte " << int(header[2]) << ", chunk " << chunk);
            testhost::Session s(gifhost::encode_gif(two_frames(header)), chunk);
            std::vector<uint8_t> picture;
            int frames = 0;
            EXPECT_EQ(s.decode_all(picture, GIF_OUT_RGB888, 0, &frames), GIFD_END_OF_STREAM);
            EXPECT_EQ(frames, 2);
            EXPECT_EQ(picture, expected);
            EXPECT_TRUE(s.guards_intact());
        }
    }
}

} // namespace
