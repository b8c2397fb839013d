/*
 * Describes the stream as plain frame data and hands it to the encoder. Each frame is a square
 * filled with one colour index, so a test can tell from a pixel's colour which frame painted it.
 */
#include "disposal_streams.h"

namespace testhost {

namespace {

gifhost::GifFrame square(uint16_t left, uint16_t top, uint16_t side, uint8_t index,
                         uint8_t disposal) {
    gifhost::GifFrame f;
    f.left = left;
    f.top = top;
    f.width = f.height = side;
    // Holds one index per pixel: side 4 gives 16 entries.
    f.indices.assign(static_cast<size_t>(side) * side, index);
    f.has_gce = true;
    f.disposal = disposal;
    f.delay = 10;
    return f;
}

} // namespace

gifhost::GifStream two_then_three_stream(bool transparent) {
    using T = TwoThenThree;
    gifhost::GifStream s;
    s.width = s.height = T::kSide;
    s.global_table = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    s.background = T::kBackgroundIndex;
    gifhost::GifFrame white = square(0, 0, T::kSide, 0, 1);
    // Both entries are white, so index 0 paints white here, while the last frame's index 0 is the
    // global table's black.
    white.local_table = {{255, 255, 255}, {255, 255, 255}};
    gifhost::GifFrame red = square(T::kSquare, T::kSquare, T::kSquareSide, 1, 2);
    red.transparent = transparent;
    red.transparent_index = 0; // not drawn: the frame is all red
    s.frames = {white, red, square(T::kSquare, T::kSquare, T::kSquareSide, 2, 3),
                square(T::kSide - 1, T::kSide - 1, 1, 0, 1)};
    return s;
}

std::vector<uint8_t> two_then_three_gif(bool transparent) {
    return gifhost::encode_gif(two_then_three_stream(transparent));
}

} // namespace testhost
