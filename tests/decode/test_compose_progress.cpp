// Rows composed while the frame decodes (a band of rows after each piece of code stream) give
// the picture that composing the decoded frame in one pass gives, for frames cut anywhere:
// sequential and interlaced, with and without a transparent key, clipped at the picture's
// edges, in every output format at factors 1 to 3, delivered whole and byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/compose.h"
#include "decode/palette.h"
#include "decode/picture_rect.h"
#include "decode_rig.h"
#include "gif_dec.h"
#include "gif_encoder.h"
#include "pixels/pixel_layout.h"
#include "record/stream_state.h"
#include "test_session.h"

using namespace gif_dec;

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kFill = 0x5C;

// Large enough for several bands of rows between two compositions, with sub-blocks of 17
// bytes so that a band ends inside many of them; the frame reaches past the screen's right and
// bottom edges.
const int kScreenWidth = 144, kScreenHeight = 60;
const int kLeft = 5, kTop = 3, kWidth = 150, kHeight = 61;

std::vector<gifhost::Rgb> palette16() {
    std::vector<gifhost::Rgb> p;
    for (int i = 0; i < 16; ++i) {
        p.push_back({static_cast<uint8_t>(17 * i), static_cast<uint8_t>(255 - 13 * i),
                     static_cast<uint8_t>(40 + 11 * i)});
    }
    return p;
}

Bytes frame_gif(bool interlaced, bool keyed) {
    gifhost::GifFrame f = decoderig::frame(kLeft, kTop, kWidth, kHeight,
                                           gifhost::noise_indices(kWidth, kHeight, 16, 0xBEEF));
    f.interlaced = interlaced;
    f.subblock_size = 17;
    if (keyed) {
        f.has_gce = true;
        f.transparent = true;
        f.transparent_index = 3;
    }
    return gifhost::encode_gif(decoderig::stream(kScreenWidth, kScreenHeight, palette16(), {f}));
}

// The picture the one-pass composition makes of what GIF_decode decoded, from the state it
// left: the index buffer (an interlaced frame at full size keeps its rows in stream order
// there) and the decoded extent.
Bytes one_pass_picture(testhost::Session &s, int32_t format, size_t row_bytes, bool blend,
                       size_t picture_bytes) {
    gif_stream_state *st = s.ctx.state;
    const gif_frame_record &shown = st->own.shown;
    const int32_t factor = st->scale_factor;
    const size_t w = static_cast<size_t>(shown.width);
    Bytes indices(st->index_buffer, st->index_buffer + w * static_cast<size_t>(shown.height));
    if (shown.interlace && factor == 1) {
        const std::vector<int> order = gifhost::interlace_row_order(shown.height);
        Bytes display(indices.size());
        for (size_t j = 0; j < order.size(); ++j) {
            std::copy(indices.begin() + j * w, indices.begin() + (j + 1) * w,
                      display.begin() + static_cast<size_t>(order[j]) * w);
        }
        indices = display;
    }
    gif_frame_indices frame{};
    frame.indices = indices.data();
    frame.extent = {
        shown.width,       shown.height,         static_cast<uint8_t>(shown.interlace ? 1 : 0),
        st->shown_decoded, s.ctx.interlace_pass, s.ctx.interlace_pos};
    frame.palette = gif_load_frame_palette(st, s.ctx.lct_flag != 0);
    const int32_t key = s.ctx.transparent_index;
    frame.transparent_key = shown.transparent_flag && key >= 0 && key <= 255 ? key : -1;
    Bytes picture(picture_bytes, kFill);
    const gif_screen_rect rect = {shown.left, shown.top, shown.width, shown.height};
    gif_picture_target target{
        picture.data(), row_bytes, format, blend || format == GIF_OUT_ARGB8888,
        gif_map_frame_rect(&rect, factor, st->own.picture_width, st->own.picture_height)};
    if (factor == 1) {
        frame.pixel_palette = gif_frame_pixel_palette(st, format);
        gif_compose_full(&frame, &target);
    } else {
        std::vector<int32_t> accumulators(3 * w);
        Bytes palette_room(GIF_REDUCE_PALETTE_BYTES), sums_room(GIF_REDUCE_SUMS_BYTES);
        const gif_reduce_scratch scratch = {palette_room.data(), sums_room.data()};
        gif_compose_reduced(&frame, &target, factor, accumulators.data(), &scratch);
    }
    return picture;
}

// One frame of `gif`, the input ending after `cut` bytes (the whole file: `whole`), against the
// one-pass composition of what it decoded. Strided: rows 12 bytes apart beyond their pixels,
// under the older reduced rule; else packed rows under the default rule.
void check_cut(const Bytes &gif, size_t chunk, size_t cut, bool whole, int factor, int32_t format,
               bool strided, const std::string &what) {
    testhost::Session s(gif, chunk);
    s.feed.end_at = static_cast<long>(cut);
    ASSERT_EQ(s.open(factor > 1 ? 1 : 0, static_cast<uint16_t>(kScreenWidth / factor),
                     static_cast<uint16_t>(kScreenHeight / factor)),
              GIFD_OK)
        << what;
    ASSERT_EQ(s.ctx.state->scale_factor, factor) << what;
    const size_t row_bytes =
        static_cast<size_t>(s.ctx.scaled_width) * testhost::bytes_per_pixel(format) +
        (strided ? 12 : 0);
    const size_t bytes = row_bytes * static_cast<size_t>(s.ctx.scaled_height);
    s.ctx.output_format = format; // the stride is checked against it
    if (strided) {
        GIF_decode_options options{};
        options.size = sizeof options;
        options.picture_stride = static_cast<int32_t>(row_bytes);
        options.default_color = 0xECE9D8;
        options.flags = GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK;
        ASSERT_EQ(GIF_set_decode_options(&s.ctx, &options), GIFD_OK) << what;
    }
    testhost::GuardedBlock picture(bytes);
    std::fill(picture.data(), picture.data() + bytes, kFill);
    ASSERT_EQ(s.next_frame(), GIFD_OK) << what;
    const int32_t status = GIF_decode(&s.ctx, picture.data());
    ASSERT_EQ(status, whole ? GIFD_FRAME_DONE : GIFD_ERR_TRUNCATED) << what;
    EXPECT_TRUE(picture.guards_intact()) << what;
    const Bytes actual(picture.data(), picture.data() + bytes);
    ASSERT_EQ(actual, one_pass_picture(s, format, row_bytes, !strided, bytes)) << what;
}

class ComposeProgress : public ::testing::TestWithParam<size_t> {};

TEST_P(ComposeProgress, FrameCutAnywhereShowsWhatOnePassShows) {
    for (bool interlaced : {false, true}) {
        for (bool keyed : {false, true}) {
            const Bytes gif = frame_gif(interlaced, keyed);
            for (int factor = 1; factor <= 3; ++factor) {
                for (int32_t format = 0; format < GIF_FORMAT_COUNT; ++format) {
                    for (size_t eighths = 1; eighths <= 8; ++eighths) {
                        for (bool strided : {false, true}) {
                            const size_t cut = gif.size() * eighths / 8; // 8: the whole file
                            const std::string what =
                                std::string(interlaced ? "interlaced" : "sequential") +
                                (keyed ? " keyed" : "") + (strided ? " strided" : "") + " factor " +
                                std::to_string(factor) + " format " + std::to_string(format) +
                                " cut " + std::to_string(cut);
                            check_cut(gif, GetParam(), cut, eighths == 8, factor, format, strided,
                                      what);
                        }
                    }
                }
            }
        }
    }
}

DECODE_BY_DELIVERY(ComposeProgress);

} // namespace
