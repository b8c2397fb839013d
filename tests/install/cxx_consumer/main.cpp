// Built against the installed tree through find_package: decodes a tiny GIF from memory.
#include <gif_dec.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tiny_gif.h"

namespace {

// Runs the C API from C++ with blocks owned by smart pointers. The context only borrows their
// addresses, so the vector in main has to keep them until the last decoder call. Memory is bound
// twice, once before GIF_decoder_init and once before GIF_decoder_init_frame, and a failed step
// skips those after it.
int32_t whole_buffer(const uint8_t **data, int32_t *size, GIF_decoder_context *) {
    *data = kTinyGif;
    *size = static_cast<int32_t>(sizeof kTinyGif);
    return 0;
}

// Blocks from operator new are aligned for any fundamental type, as the library needs.
void bind(GIF_decoder_context &ctx, int first,
          std::vector<std::unique_ptr<max_align_t[]>> &blocks) {
    for (int i = first; i < ctx.mem_count; ++i) {
        // Rounds up and never gives zero units: with a 16-byte max_align_t, 0 bytes give 1 unit,
        // 15 give 1 and 17 give 2.
        size_t units = (static_cast<size_t>(ctx.mem_blocks[i].size) + sizeof(max_align_t)) /
                       sizeof(max_align_t);
        blocks[i].reset(new max_align_t[units]);
        ctx.mem_blocks[i].base = blocks[i].get();
    }
}

} // namespace

int main() {
    GIF_decoder_context ctx{};
    std::vector<std::unique_ptr<max_align_t[]>> blocks(GIF_MEM_TABLE_ENTRIES);
    std::vector<uint8_t> picture(10 * 10 * 3);
    ctx.read_data = whole_buffer;
    ctx.output_format = GIF_OUT_RGB888; // the picture above: 10 x 10 pixels of 3 bytes
    bool ok = GIF_query_dec_mem(&ctx) == GIFD_OK;
    if (ok) bind(ctx, 0, blocks);
    ok = ok && GIF_decoder_init(&ctx) == GIFD_OK && GIF_query_dec_mem_frame(&ctx) == GIFD_OK;
    if (ok) bind(ctx, 2, blocks);
    ok = ok && GIF_decoder_init_frame(&ctx) == GIFD_OK &&
         GIF_decode(&ctx, picture.data()) == GIFD_FRAME_DONE &&
         GIF_query_dec_mem_frame(&ctx) == GIFD_END_OF_STREAM;
    ok = ok && std::memcmp(&picture[0], "\xFF\x00\x00", 3) == 0 &&
         std::memcmp(&picture[3 * (3 * 10 + 4)], "\xFF\xFF\xFF", 3) == 0;
    std::printf("c++ consumer: %s: %s\n", GIFD_CodecVersionInfo(), ok ? "decoded" : "FAILED");
    return ok ? 0 : 1;
}
