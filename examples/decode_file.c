/*
 * decode_file.c - the smallest honest host of lib_gif_dec_arm11_elinux, in plain C99 with only
 * the public header: decodes a GIF file, prints the attributes of each frame and writes the
 * picture after the last frame as a binary PPM.
 *
 *     usage: decode_file IN.gif [OUT.ppm]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gif_dec.h"

/* Statuses of this host; the library passes them up unchanged from the callback. */
enum { HOST_ERR_READ = 1000, HOST_ERR_MEMORY = 1001 };

/* The context comes first, so the callback can find the file from the context it is given. */
struct host {
    GIF_decoder_context ctx;
    FILE *file;
    uint8_t buffer[4096];
};

/* The pull callback: the next piece of the file; a count of 0 tells the library it has ended. */
static int32_t read_data(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    struct host *h = (struct host *)ctx;
    size_t n = fread(h->buffer, 1, sizeof h->buffer, h->file);
    if (n == 0 && ferror(h->file)) return HOST_ERR_READ;
    *data = h->buffer;
    *size = (int32_t)n;
    return GIFD_OK;
}

/* Allocates the requested blocks from entry `first` on. malloc's blocks suit any object, as the
 * state record (entry 0) and the 16- and 32-bit tables need; a block of size 0 still needs an
 * address. */
static int32_t allocate(GIF_decoder_context *ctx, int first, void **blocks) {
    int i;
    for (i = first; i < ctx->mem_count; ++i) {
        int32_t size = ctx->mem_blocks[i].size;
        free(blocks[i]);
        blocks[i] = malloc(size > 0 ? (size_t)size : 1);
        if (!blocks[i]) return HOST_ERR_MEMORY;
        ctx->mem_blocks[i].base = blocks[i];
    }
    return GIFD_OK;
}

static int write_ppm(const char *path, const uint8_t *rgb, int width, int height) {
    FILE *f = fopen(path, "wb");
    size_t bytes = (size_t)width * (size_t)height * 3;
    int ok;
    if (!f) return 0;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    ok = fwrite(rgb, 1, bytes, f) == bytes;
    return fclose(f) == 0 && ok;
}

static int32_t open_stream(struct host *h, void **blocks) {
    int32_t status = GIF_query_dec_mem(&h->ctx); /* reads the first 13 bytes */
    if (status == GIFD_OK) status = allocate(&h->ctx, 0, blocks);
    if (status == GIFD_OK && fseek(h->file, 0, SEEK_SET) != 0) status = HOST_ERR_READ;
    if (status == GIFD_OK) status = GIF_decoder_init(&h->ctx); /* reads them again */
    return status;
}

int main(int argc, char **argv) {
    static struct host h;
    void *blocks[GIF_MEM_TABLE_ENTRIES] = {0};
    uint8_t *picture = NULL;
    int32_t status;
    int first, i, frames = 0;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: decode_file IN.gif [OUT.ppm]\n");
        return 2;
    }
    h.file = fopen(argv[1], "rb");
    if (!h.file) {
        perror(argv[1]);
        return 1;
    }
    h.ctx.read_data = read_data;
    /* The format first: it fixes the picture's size, allocated after GIF_decoder_init. */
    h.ctx.output_format = GIF_OUT_RGB888; /* 3 bytes per pixel: R, G, B */
    h.ctx.scale_enable = 0;               /* full size */

    status = open_stream(&h, blocks);
    if (status == GIFD_OK) {
        printf("%s: %d x %d, global colour table: %s\n", argv[1], h.ctx.screen_width,
               h.ctx.screen_height, h.ctx.gct_flag ? "yes" : "no");
        /* The library never clears the picture: start from black. */
        picture = calloc((size_t)h.ctx.scaled_width * (size_t)h.ctx.scaled_height,
                         (size_t)GIF_BYTES_PER_PIXEL(h.ctx.output_format));
        if (!picture) status = HOST_ERR_MEMORY;
    }
    first = h.ctx.gct_flag ? 2 : 1; /* the frame blocks follow the stream blocks */
    while (status == GIFD_OK) {
        status = GIF_query_dec_mem_frame(&h.ctx); /* GIFD_END_OF_STREAM at the trailer */
        if (status == GIFD_OK) status = allocate(&h.ctx, first, blocks);
        if (status == GIFD_OK) status = GIF_decoder_init_frame(&h.ctx);
        if (status == GIFD_OK) status = GIF_decode(&h.ctx, picture);
        if (status != GIFD_FRAME_DONE) break;
        status = GIFD_OK;
        ++frames;
        printf("frame %d: %dx%d at (%d,%d), delay %d/100 s, disposal %d, transparent %s%s\n",
               (int)h.ctx.frame_number, h.ctx.frame_width, h.ctx.frame_height, h.ctx.frame_left,
               h.ctx.frame_top, h.ctx.delay_time, h.ctx.disposal_method,
               h.ctx.transparent_flag ? "yes" : "no", h.ctx.interlace ? ", interlaced" : "");
    }
    if (status == GIFD_END_OF_STREAM) {
        GIF_stream_info info;
        memset(&info, 0, sizeof info);
        info.size = sizeof info;
        if (GIF_get_stream_info(&h.ctx, &info) == GIFD_OK && info.has_loop_extension) {
            printf("%d frames, loop count %d (0: forever)\n", frames, (int)info.loop_count);
        } else {
            printf("%d frames, no loop extension (plays once)\n", frames);
        }
        if (argc == 3 && frames > 0 &&
            !write_ppm(argv[2], picture, h.ctx.scaled_width, h.ctx.scaled_height)) {
            perror(argv[2]);
            status = HOST_ERR_READ;
        }
    } else {
        fprintf(stderr, "%s: decoding failed after %d frames with status %d\n", argv[1], frames,
                (int)status);
    }
    for (i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free(blocks[i]);
    free(picture);
    fclose(h.file);
    return status == GIFD_END_OF_STREAM ? 0 : 1;
}
