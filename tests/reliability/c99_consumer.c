/* The public header as a strict C99 host uses it: the context embedded as the first member of
 * the host's own struct, the callback reaching the host's data through it, blocks from malloc,
 * and the statuses the manual gives for calls out of order and after the end of the stream.
 * Built with -std=c99 -pedantic -Wall -Wextra -Werror; exits 0 when every check holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gif_dec.h"

/* A 10 x 10 GIF89a with four colours (white, red, blue, black): row 0 reads red x 5, blue x 5;
 * pixel (4, 3) is white. */
static const uint8_t kGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0A, 0x00, 0x0A, 0x00, 0x91, 0x00, 0x00, 0xFF,
    0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00,
    0x00, 0x02, 0x16, 0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75,
    0xEC, 0x95, 0xFA, 0xA8, 0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01, 0x00, 0x3B};

enum { PIECE = 7 };

/* The host: the context first, so the callback finds the rest from the context it gets. */
struct host {
    GIF_decoder_context ctx;
    const uint8_t *bytes;
    size_t size;
    size_t pos;
    int calls;
    void *blocks[GIF_MEM_TABLE_ENTRIES];
};

static int32_t read_piece(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    struct host *h = (struct host *)ctx;
    size_t n = h->size - h->pos < PIECE ? h->size - h->pos : PIECE;
    h->calls++;
    *data = h->bytes + h->pos;
    *size = (int32_t)n;
    h->pos += n;
    return GIFD_OK;
}

static int allocate(struct host *h, int first) {
    int i;
    for (i = first; i < h->ctx.mem_count; ++i) {
        int32_t size = h->ctx.mem_blocks[i].size;
        free(h->blocks[i]);
        h->blocks[i] = malloc(size > 0 ? (size_t)size : 1);
        if (!h->blocks[i]) return 0;
        h->ctx.mem_blocks[i].base = h->blocks[i];
    }
    return 1;
}

static int failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        printf("c99 consumer: FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    struct host h;
    uint8_t picture[10 * 10 * 3];
    int first, i;
    memset(&h, 0, sizeof h); /* a zeroed context: no stream bound */
    h.ctx.read_data = read_piece;
    h.ctx.output_format = GIF_OUT_RGB888; /* before the picture is sized: 3 bytes a pixel */
    h.bytes = kGif;
    h.size = sizeof kGif;

    expect(GIF_decode(&h.ctx, picture) == GIFD_ERR_NULL_BLOCK, "decode before any setup");
    expect(GIF_query_dec_mem(NULL) == GIFD_ERR_NULL_BLOCK, "null context");
    expect(GIF_query_dec_mem(&h.ctx) == GIFD_OK, "query");
    expect(h.ctx.mem_count == 2 && h.ctx.mem_blocks[1].size == 12, "stream requests");
    expect(GIF_query_dec_mem_frame(&h.ctx) == GIFD_ERR_NULL_BLOCK, "frame query before init");
    expect(allocate(&h, 0), "stream blocks");
    h.pos = 0; /* the input restarted */
    expect(GIF_decoder_init(&h.ctx) == GIFD_OK, "init");
    expect(GIF_decoder_init(&h.ctx) == GIFD_ERR_CALL_ORDER, "init twice");
    expect(h.ctx.scaled_width == 10 && h.ctx.scaled_height == 10, "picture size");
    memset(picture, 0x11, sizeof picture); /* the library never clears it */
    expect(GIF_decode(&h.ctx, picture) == GIFD_ERR_CALL_ORDER, "decode before a frame query");
    expect(GIF_query_dec_mem_frame(&h.ctx) == GIFD_OK, "frame query");
    first = h.ctx.gct_flag ? 2 : 1;
    expect(first == 2, "first frame entry with a global table");
    expect(GIF_decoder_init_frame(&h.ctx) == GIFD_ERR_NULL_BLOCK, "frame init without blocks");
    expect(allocate(&h, first), "frame blocks");
    expect(GIF_decoder_init_frame(&h.ctx) == GIFD_OK, "frame init");
    expect(GIF_decode(&h.ctx, NULL) == GIFD_ERR_NULL_BLOCK, "null picture");
    expect(GIF_decode(&h.ctx, picture) == GIFD_FRAME_DONE, "decode");
    expect(memcmp(picture, "\xFF\x00\x00", 3) == 0 &&
               memcmp(picture + 27, "\x00\x00\xFF", 3) == 0 &&
               memcmp(picture + 3 * (3 * 10 + 4), "\xFF\xFF\xFF", 3) == 0,
           "pixels");
    expect(h.ctx.frame_number == 0 && h.ctx.frame_width == 10, "published frame");
    expect(GIF_decode(&h.ctx, picture) == GIFD_ERR_CALL_ORDER, "decode twice");
    expect(GIF_query_dec_mem_frame(&h.ctx) == GIFD_END_OF_STREAM, "trailer");
    for (i = first; i < GIF_MEM_TABLE_ENTRIES; ++i) { /* frame blocks may go after the decode */
        free(h.blocks[i]);
        h.blocks[i] = NULL;
    }
    expect(GIF_decoder_init_frame(&h.ctx) == GIFD_END_OF_STREAM, "frame init after the end");
    expect(GIF_decode(&h.ctx, picture) == GIFD_END_OF_STREAM, "decode after the end");
    expect(h.calls > 10, "the callback was reached through the host struct");
    for (i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free(h.blocks[i]);
    printf("c99 consumer: %s\n", failures ? "FAILED" : "every check held");
    return failures ? 1 : 0;
}
