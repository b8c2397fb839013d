// A host linked statically against the library that defines, for its own use, names the
// library uses inside: with the library's internals in its namespace the program links and
// decodes; a leaked internal name would make the link fail with a duplicate definition.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gif_dec.h"

const uint8_t interlace_row_skip[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t interlace_first_row[8] = {8, 7, 6, 5, 4, 3, 2, 1};
const int gif_pixel_layouts[3] = {3, 2, 1};

int32_t gif_fetch_byte(GIF_decoder_context *, uint8_t *dest) {
    *dest = 0x42;
    return 0;
}
int32_t gif_skip_sub_blocks(GIF_decoder_context *) { return -1; }
int32_t gif_bytes_per_pixel(int32_t) { return -1; }
bool gif_bound_record(const GIF_decoder_context *) { return false; }

namespace {

// 2x1 screen, red and white; one frame of both pixels.
const uint8_t kTwoPixels[] = {'G', 'I',  'F', '8', '9',  'a',  2,    0,    1,    0,    0x80, 0,
                              0,   0xFF, 0,   0,   0xFF, 0xFF, 0xFF, 0x2C, 0,    0,    0,    0,
                              2,   0,    1,   0,   0,    0x02, 0x02, 0x44, 0x0A, 0x00, 0x3B};

struct Host {
    GIF_decoder_context ctx;
    size_t given;
};

int32_t feed(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    Host *h = reinterpret_cast<Host *>(ctx);
    *data = kTwoPixels + h->given;
    *size = static_cast<int32_t>(sizeof(kTwoPixels) - h->given);
    h->given = sizeof(kTwoPixels);
    return 0;
}

std::vector<std::vector<uint64_t>> blocks;

void allocate(GIF_decoder_context *ctx, int first) {
    for (int i = first; i < ctx->mem_count; ++i) {
        blocks.emplace_back(static_cast<size_t>(ctx->mem_blocks[i].size) / 8 + 1);
        ctx->mem_blocks[i].base = blocks.back().data();
    }
}

} // namespace

int main() {
    Host h;
    std::memset(&h, 0, sizeof(h));
    h.ctx.read_data = feed;
    if (GIF_query_dec_mem(&h.ctx) != GIFD_OK) return 1;
    allocate(&h.ctx, 0);
    h.given = 0;
    if (GIF_decoder_init(&h.ctx) != GIFD_OK) return 2;
    if (GIF_query_dec_mem_frame(&h.ctx) != GIFD_OK) return 3;
    allocate(&h.ctx, 2);
    if (GIF_decoder_init_frame(&h.ctx) != GIFD_OK) return 4;
    uint8_t picture[6] = {};
    h.ctx.output_format = GIF_OUT_RGB888;
    if (GIF_decode(&h.ctx, picture) != GIFD_FRAME_DONE) return 5;
    const uint8_t expected[6] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF};
    if (std::memcmp(picture, expected, sizeof(expected)) != 0) return 6;
    uint8_t own = 0;
    gif_fetch_byte(nullptr, &own); // the host's own function, not the library's
    std::printf("decoded beside the host's own names (%d)\n", interlace_row_skip[0] + own);
    return own == 0x42 ? 0 : 7;
}
