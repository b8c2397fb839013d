// Streams whose disposals a player gets wrong unless it follows the header's disposal-3 recipe,
// shared by the tests of the host layer, gifdec and gifplay.
#ifndef GIFDEC_TESTS_SUPPORT_DISPOSAL_STREAMS_H
#define GIFDEC_TESTS_SUPPORT_DISPOSAL_STREAMS_H

#include <stdint.h>

#include <vector>

#include "gif_encoder.h"

namespace testhost {

// "2 then 3": an 8 x 8 screen (global table black, red, blue, green; background index 3,
// green) covered by a white frame 0 (a local table), then frame 1 red on the square (2, 2,
// 4 x 4) with disposal 2, frame 2 blue on the same square with disposal 3, and frame 3 a black
// pixel at (7, 7). After frame 3 a browser shows the background in the square: frame 2 put
// back what frame 1's restore left, never frame 1's red. With `transparent` frame 1 has a
// transparent colour (an index it does not use), so its restore takes the library's default
// colour; otherwise the background index's green.
struct TwoThenThree {
    static constexpr int kSide = 8;
    static constexpr int kSquare = 2, kSquareSide = 4; // the square's corner and side
    static constexpr uint8_t kBackgroundIndex = 3;
};
gifhost::GifStream two_then_three_stream(bool transparent);
std::vector<uint8_t> two_then_three_gif(bool transparent);

} // namespace testhost

#endif
