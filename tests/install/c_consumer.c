/* Built against the installed tree through pkg-config: decodes a tiny GIF from memory. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gif_dec.h>

#include "tiny_gif.h"

/* Takes the decoder through one frame: query its memory needs, bind blocks, initialise, then
   query, bind and initialise again for the frame before decoding it. The steps are chained with
   &&, so a failure skips the rest and goes straight to the cleanup. */
static int32_t whole_buffer(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    (void)ctx;
    *data = kTinyGif;
    *size = (int32_t)sizeof kTinyGif;
    return 0;
}

/* Entries below first are left alone: the second call passes 2, so blocks 0 and 1 stay where
   GIF_decoder_init was given them. */
static int bind_blocks(GIF_decoder_context *ctx, int first, void **blocks) {
    int i;
    for (i = first; i < ctx->mem_count; ++i) {
        free(blocks[i]);
        /* At least one byte, since malloc(0) may return null and would count as a failure. */
        blocks[i] = malloc(ctx->mem_blocks[i].size > 0 ? (size_t)ctx->mem_blocks[i].size : 1);
        if (!blocks[i]) return 0;
        ctx->mem_blocks[i].base = blocks[i];
    }
    return 1;
}

int main(void) {
    GIF_decoder_context ctx;
    void *blocks[GIF_MEM_TABLE_ENTRIES] = {0};
    uint8_t picture[10 * 10 * 3];
    int i, ok;
    memset(&ctx, 0, sizeof ctx);
    ctx.read_data = whole_buffer;       /* hands out the whole stream from byte 0 on every call */
    ctx.output_format = GIF_OUT_RGB888; /* the picture above: 10 x 10 pixels of 3 bytes */
    ok = GIF_query_dec_mem(&ctx) == GIFD_OK && bind_blocks(&ctx, 0, blocks) &&
         GIF_decoder_init(&ctx) == GIFD_OK && GIF_query_dec_mem_frame(&ctx) == GIFD_OK &&
         bind_blocks(&ctx, 2, blocks) && GIF_decoder_init_frame(&ctx) == GIFD_OK &&
         GIF_decode(&ctx, picture) == GIFD_FRAME_DONE;
    ok = ok && memcmp(picture, "\xFF\x00\x00", 3) == 0 &&
         memcmp(picture + 27, "\x00\x00\xFF", 3) == 0 &&
         memcmp(picture + 3 * (3 * 10 + 4), "\xFF\xFF\xFF", 3) == 0;
    for (i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free(blocks[i]);
    printf("c consumer: %s: %s\n", GIFD_CodecVersionInfo(), ok ? "decoded" : "FAILED");
    return ok ? 0 : 1;
}
