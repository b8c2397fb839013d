/*
 * gifplay.c - plays a GIF animation on a Linux framebuffer, in plain C99 + POSIX with only the
 * library's public header.
 *
 *     usage: gifplay [--fb PATH] [--fb-geometry WxH:BPP[:STRIDE]] [--no-wait]
 *                    [--max-frames N] FILE.gif
 *
 * The framebuffer (/dev/fb0 unless --fb names another) gives its geometry through
 * FBIOGET_VSCREENINFO / FBIOGET_FSCREENINFO: 16 bits per pixel with the 5-6-5 fields is drawn
 * as GIF_OUT_RGB565 (or GIF_OUT_BGR565 when red and blue are exchanged), 32 bits with red at
 * bit 16, green at 8 and blue at 0 as GIF_OUT_XRGB8888; any other layout is refused. Rows are
 * written through the device's line length. With --fb-geometry, PATH is a regular file laid out
 * like a framebuffer instead (--fb is then required; W x H pixels of BPP bits, 16 or 32, rows
 * STRIDE bytes apart, W x BPP / 8 by default), created or extended as needed: for tests and
 * for hosts without a display.
 *
 * The animation is centred, its top-left at ((W - w) / 2, (H - h) / 2) truncated; pixels outside
 * it are never written. An animation larger than W x H is reduced by the library to fit (the
 * smallest integer factor, chosen from the screen size the stream facts give right after the
 * memory query). The library composes every frame into a picture of the framebuffer's format,
 * which starts black; the picture is copied to the framebuffer after each frame. Disposal
 * method 3 ("restore to previous") is done here, from a copy of the picture taken before the
 * frame, once the frame has been shown; the library does methods 0 to 2 itself.
 *
 * Timing: each frame stays for its delay (a delay of 0 or 1 hundredth plays as 10, as browsers
 * do), measured on CLOCK_MONOTONIC from the start of playing, so waits do not drift. A file
 * without a loop extension plays once; a loop count of 0 plays forever, any other count that
 * many more times. Each play decodes the file again from its first byte, with the picture
 * black. SIGINT and SIGTERM stop it cleanly (the framebuffer keeps the last frame shown).
 * --no-wait prints "frame N delay MS" for each frame shown (N its index in the file, from 0; MS
 * the wait after it) instead of waiting; --max-frames N stops after N frames shown.
 *
 * Exit status: 0 when it played to the end or was stopped; 1 when the file or the framebuffer
 * failed (frames already shown stay); 2 for wrong usage.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "gif_dec.h"

/* Statuses of this host; the library passes them up unchanged from the callback. */
enum { HOST_ERR_READ = 1000, HOST_ERR_MEMORY = 1001 };

enum { EXIT_USAGE = 2 };

/* A browser's shortest delay, in hundredths: stored delays of 0 and 1 play as this. */
enum { MIN_DELAY = 2, DEFAULT_DELAY = 10 };

enum { DISPOSE_PREVIOUS = 3 };

static volatile sig_atomic_t stop_requested = 0;

static void on_signal(int sig) {
    (void)sig;
    stop_requested = 1;
}

/* ---- The framebuffer ------------------------------------------------------------------ */

struct framebuffer {
    int fd;
    uint8_t *map; /* the mapping, map_bytes long */
    size_t map_bytes;
    uint8_t *origin;     /* the visible area's first pixel */
    int width, height;   /* visible pixels */
    int bytes_per_pixel; /* 2 or 4 */
    size_t stride;       /* bytes from one row to the next */
    int32_t format;      /* GIF_OUT_* that matches the pixels */
};

static int field_is(const struct fb_bitfield *f, unsigned offset, unsigned length) {
    return f->offset == offset && f->length == length;
}

/* The library's format for a device's pixel layout, or -1. */
static int32_t format_of(const struct fb_var_screeninfo *v) {
    if (v->bits_per_pixel == 16 && field_is(&v->green, 5, 6)) {
        if (field_is(&v->red, 11, 5) && field_is(&v->blue, 0, 5)) return GIF_OUT_RGB565;
        if (field_is(&v->red, 0, 5) && field_is(&v->blue, 11, 5)) return GIF_OUT_BGR565;
        return -1;
    }
    if (v->bits_per_pixel == 32 && field_is(&v->red, 16, 8) && field_is(&v->green, 8, 8) &&
        field_is(&v->blue, 0, 8)) {
        return GIF_OUT_XRGB8888;
    }
    return -1;
}

/* Maps fb->map_bytes of fb->fd shared; 0 (and a message) when it cannot. */
static int map_framebuffer(const char *path, struct framebuffer *fb) {
    fb->map = mmap(NULL, fb->map_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fb->fd, 0);
    if (fb->map == MAP_FAILED) {
        fb->map = NULL;
        fprintf(stderr, "gifplay: %s: cannot map: %s\n", path, strerror(errno));
        return 0;
    }
    return 1;
}

static int open_device(const char *path, struct framebuffer *fb) {
    struct fb_var_screeninfo v;
    struct fb_fix_screeninfo f;
    size_t row_bytes;
    fb->fd = open(path, O_RDWR);
    if (fb->fd < 0) {
        fprintf(stderr, "gifplay: %s: %s\n", path, strerror(errno));
        return 0;
    }
    if (ioctl(fb->fd, FBIOGET_VSCREENINFO, &v) != 0 ||
        ioctl(fb->fd, FBIOGET_FSCREENINFO, &f) != 0) {
        fprintf(stderr, "gifplay: %s: not a framebuffer: %s\n", path, strerror(errno));
        return 0;
    }
    fb->format = format_of(&v);
    if (fb->format < 0) {
        fprintf(stderr,
                "gifplay: %s: unsupported pixel layout: %u bits per pixel, red %u/%u, green "
                "%u/%u, blue %u/%u (offset/length); supported: 16 bpp 5-6-5 and 32 bpp "
                "0xXXRRGGBB\n",
                path, v.bits_per_pixel, v.red.offset, v.red.length, v.green.offset, v.green.length,
                v.blue.offset, v.blue.length);
        return 0;
    }
    fb->width = (int)v.xres;
    fb->height = (int)v.yres;
    fb->bytes_per_pixel = (int)v.bits_per_pixel / 8;
    fb->stride = f.line_length;
    row_bytes = (size_t)fb->width * (size_t)fb->bytes_per_pixel;
    fb->map_bytes = f.smem_len;
    if (fb->stride < row_bytes || (size_t)(v.yoffset + v.yres) * fb->stride > fb->map_bytes ||
        (size_t)(v.xoffset + v.xres) * (size_t)fb->bytes_per_pixel > fb->stride) {
        fprintf(stderr, "gifplay: %s: inconsistent geometry\n", path);
        return 0;
    }
    if (!map_framebuffer(path, fb)) return 0;
    fb->origin =
        fb->map + (size_t)v.yoffset * fb->stride + (size_t)v.xoffset * (size_t)fb->bytes_per_pixel;
    return 1;
}

/* "WxH:BPP[:STRIDE]" */
static int parse_geometry(const char *text, struct framebuffer *fb) {
    unsigned long w, h, bpp, stride = 0;
    char *end;
    w = strtoul(text, &end, 10);
    if (end == text || *end != 'x') return 0;
    text = end + 1;
    h = strtoul(text, &end, 10);
    if (end == text || *end != ':') return 0;
    text = end + 1;
    bpp = strtoul(text, &end, 10);
    if (end == text || (*end != ':' && *end != '\0')) return 0;
    if (*end == ':') {
        text = end + 1;
        stride = strtoul(text, &end, 10);
        if (end == text || *end != '\0') return 0;
    }
    if (w == 0 || h == 0 || w > 32767 || h > 32767 || (bpp != 16 && bpp != 32)) return 0;
    if (stride == 0) stride = w * (bpp / 8);
    if (stride < w * (bpp / 8) || stride > 1UL << 20) return 0;
    fb->width = (int)w;
    fb->height = (int)h;
    fb->bytes_per_pixel = (int)bpp / 8;
    fb->stride = stride;
    fb->format = bpp == 16 ? GIF_OUT_RGB565 : GIF_OUT_XRGB8888;
    return 1;
}

static int open_file_backed(const char *path, struct framebuffer *fb) {
    struct stat st;
    fb->map_bytes = fb->stride * (size_t)fb->height;
    fb->fd = open(path, O_RDWR | O_CREAT, 0666);
    if (fb->fd < 0 || fstat(fb->fd, &st) != 0) {
        fprintf(stderr, "gifplay: %s: %s\n", path, strerror(errno));
        return 0;
    }
    if ((size_t)st.st_size < fb->map_bytes && ftruncate(fb->fd, (off_t)fb->map_bytes) != 0) {
        fprintf(stderr, "gifplay: %s: cannot size: %s\n", path, strerror(errno));
        return 0;
    }
    if (!map_framebuffer(path, fb)) return 0;
    fb->origin = fb->map;
    return 1;
}

static void close_framebuffer(struct framebuffer *fb) {
    if (fb->map) {
        msync(fb->map, fb->map_bytes, MS_SYNC);
        munmap(fb->map, fb->map_bytes);
    }
    if (fb->fd >= 0) close(fb->fd);
}

/* ---- Decoding ------------------------------------------------------------------------- */

/* The context comes first, so the callback can find the file from the context it is given. */
struct player {
    GIF_decoder_context ctx;
    FILE *file;
    uint8_t buffer[4096];
    void *blocks[GIF_MEM_TABLE_ENTRIES];
    uint8_t *picture;  /* scaled_width x scaled_height pixels in the framebuffer's format */
    uint8_t *previous; /* the picture before the latest frame, for disposal 3 */
    size_t picture_bytes;
    int factor;    /* the library's reduction factor */
    int left, top; /* where the picture lies in the framebuffer */
    int frames;    /* frames shown in the current play */
};

static int32_t read_data(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    struct player *p = (struct player *)ctx;
    size_t n = fread(p->buffer, 1, sizeof p->buffer, p->file);
    if (n == 0 && ferror(p->file)) return HOST_ERR_READ;
    *data = p->buffer;
    *size = (int32_t)n;
    return GIFD_OK;
}

/* The requested blocks from entry `first` on; malloc's blocks suit any object. */
static int32_t allocate(struct player *p, int first) {
    int i;
    for (i = first; i < p->ctx.mem_count; ++i) {
        int32_t size = p->ctx.mem_blocks[i].size;
        free(p->blocks[i]);
        p->blocks[i] = malloc(size > 0 ? (size_t)size : 1);
        if (!p->blocks[i]) return HOST_ERR_MEMORY;
        p->ctx.mem_blocks[i].base = p->blocks[i];
    }
    return GIFD_OK;
}

static int ceil_div(int a, int b) { return (a + b - 1) / b; }

/* Sets up a play from the file's first byte: the fit chosen from the screen the library
 * publishes after the query, the blocks, the picture (black), and the place on the screen. */
static int32_t start_play(struct player *p, const struct framebuffer *fb) {
    GIF_stream_info info;
    int32_t status;
    size_t pixels;
    GIF_read_data_fn callback = p->ctx.read_data;
    memset(&p->ctx, 0, sizeof p->ctx); /* a fresh stream: the old blocks are not touched */
    p->ctx.read_data = callback;
    p->ctx.output_format = fb->format; /* before the picture is sized */
    rewind(p->file);
    status = GIF_query_dec_mem(&p->ctx);
    if (status != GIFD_OK) return status;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    status = GIF_get_stream_info(&p->ctx, &info);
    if (status != GIFD_OK) return status;
    p->factor = 1;
    if (info.screen_width > fb->width || info.screen_height > fb->height) {
        int fw = ceil_div(info.screen_width, fb->width);
        int fh = ceil_div(info.screen_height, fb->height);
        p->ctx.scale_enable = 1;
        p->ctx.out_width = (uint16_t)fb->width;
        p->ctx.out_height = (uint16_t)fb->height;
        p->factor = fw > fh ? fw : fh; /* what the library fixes: the smallest that fits */
    }
    status = allocate(p, 0);
    if (status != GIFD_OK) return status;
    rewind(p->file);
    status = GIF_decoder_init(&p->ctx);
    if (status != GIFD_OK) return status;
    pixels = (size_t)p->ctx.scaled_width * (size_t)p->ctx.scaled_height;
    if (pixels * (size_t)fb->bytes_per_pixel != p->picture_bytes) {
        free(p->picture);
        free(p->previous);
        p->picture_bytes = pixels * (size_t)fb->bytes_per_pixel;
        p->picture = malloc(p->picture_bytes ? p->picture_bytes : 1);
        p->previous = malloc(p->picture_bytes ? p->picture_bytes : 1);
        if (!p->picture || !p->previous) {
            p->picture_bytes = 0;
            return HOST_ERR_MEMORY;
        }
    }
    memset(p->picture, 0, p->picture_bytes);
    p->left = (fb->width - p->ctx.scaled_width) / 2;
    p->top = (fb->height - p->ctx.scaled_height) / 2;
    return GIFD_OK;
}

/* Decodes the next frame: GIFD_FRAME_DONE, GIFD_END_OF_STREAM, or a failure (after which a
 * frame that broke off, GIFD_ERR_TRUNCATED or GIFD_ERR_LZW_CODE from GIF_decode, has still been
 * drawn as far as it decoded: *drawn says so). */
static int32_t next_frame(struct player *p, int *drawn) {
    int32_t status = GIF_query_dec_mem_frame(&p->ctx);
    int first = p->ctx.gct_flag ? 2 : 1; /* the frame blocks follow the stream blocks */
    *drawn = 0;
    /* A stream that ends after a complete frame without its trailer has ended all the same. */
    if (status == GIFD_ERR_TRUNCATED && p->frames > 0) return GIFD_END_OF_STREAM;
    if (status != GIFD_OK) return status;
    status = allocate(p, first);
    if (status == GIFD_OK) status = GIF_decoder_init_frame(&p->ctx);
    if (status != GIFD_OK) return status;
    memcpy(p->previous, p->picture, p->picture_bytes);
    status = GIF_decode(&p->ctx, p->picture);
    *drawn =
        status == GIFD_FRAME_DONE || status == GIFD_ERR_TRUNCATED || status == GIFD_ERR_LZW_CODE;
    return status;
}

/* The latest frame's rectangle in the picture, as the library places it: divided by the
 * factor and clipped. Returns 0 when nothing of it is visible. */
static int frame_rect(const struct player *p, int *x, int *y, int *w, int *h) {
    const GIF_decoder_context *c = &p->ctx;
    int left = (uint16_t)c->frame_left, top = (uint16_t)c->frame_top;
    if (left > 32767 || top > 32767) return 0;
    *x = left / p->factor;
    *y = top / p->factor;
    *w = (uint16_t)c->frame_width / p->factor;
    *h = (uint16_t)c->frame_height / p->factor;
    if (*w <= 0 || *h <= 0 || *x >= c->scaled_width || *y >= c->scaled_height) return 0;
    if (*w > c->scaled_width - *x) *w = c->scaled_width - *x;
    if (*h > c->scaled_height - *y) *h = c->scaled_height - *y;
    return 1;
}

/* Disposal 3: the latest frame's rectangle back as it was before the frame. */
static void restore_previous(struct player *p, int bytes_per_pixel) {
    int x, y, w, h, row;
    size_t bpp = (size_t)bytes_per_pixel, width = (size_t)p->ctx.scaled_width;
    if (!frame_rect(p, &x, &y, &w, &h)) return;
    for (row = y; row < y + h; ++row) {
        size_t at = ((size_t)row * width + (size_t)x) * bpp;
        memcpy(p->picture + at, p->previous + at, (size_t)w * bpp);
    }
}

static void show(const struct player *p, struct framebuffer *fb) {
    size_t row_bytes = (size_t)p->ctx.scaled_width * (size_t)fb->bytes_per_pixel;
    int y;
    for (y = 0; y < p->ctx.scaled_height; ++y) {
        memcpy(fb->origin + (size_t)(p->top + y) * fb->stride +
                   (size_t)p->left * (size_t)fb->bytes_per_pixel,
               p->picture + (size_t)y * row_bytes, row_bytes);
    }
}

/* ---- Timing --------------------------------------------------------------------------- */

static void add_ms(struct timespec *t, long ms) {
    t->tv_sec += ms / 1000;
    t->tv_nsec += (ms % 1000) * 1000000L;
    if (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec += 1;
    }
}

/* Sleeps until `deadline`; returns early (0) once a stop is requested. */
static int wait_until(const struct timespec *deadline) {
    while (!stop_requested) {
        int r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, NULL);
        if (r == 0) return 1;
        if (r != EINTR) return 1;
    }
    return 0;
}

/* ---- The program ---------------------------------------------------------------------- */

static void usage(void) {
    fprintf(stderr, "usage: gifplay [--fb PATH] [--fb-geometry WxH:BPP[:STRIDE]] [--no-wait]\n"
                    "               [--max-frames N] FILE.gif\n");
}

struct options {
    const char *fb_path;
    const char *geometry;
    const char *file;
    int no_wait;
    long max_frames; /* 0: no limit */
};

static int parse_options(int argc, char **argv, struct options *o) {
    int i, fb_given = 0;
    o->fb_path = "/dev/fb0";
    for (i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (strcmp(a, "--fb") == 0 && i + 1 < argc) {
            o->fb_path = argv[++i];
            fb_given = 1;
        } else if (strcmp(a, "--fb-geometry") == 0 && i + 1 < argc) {
            o->geometry = argv[++i];
        } else if (strcmp(a, "--no-wait") == 0) {
            o->no_wait = 1;
        } else if (strcmp(a, "--max-frames") == 0 && i + 1 < argc) {
            char *end;
            o->max_frames = strtol(argv[++i], &end, 10);
            if (*end != '\0' || o->max_frames <= 0) return 0;
        } else if (a[0] == '-' && a[1] != '\0') {
            return 0;
        } else if (o->file) {
            return 0;
        } else {
            o->file = a;
        }
    }
    /* A file layout is for a file: it never applies to the default device. */
    if (o->geometry && !fb_given) return 0;
    return o->file != NULL;
}

/* Plays until the loop rules, --max-frames or a signal end it. Returns the failure status or
 * GIFD_OK. */
static int32_t play(struct player *p, struct framebuffer *fb, const struct options *o) {
    struct timespec deadline;
    long shown = 0, plays_left = 1; /* plays still to come, -1: forever */
    int counted_loops = 0;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (plays_left != 0 && !stop_requested) {
        int drawn = 0;
        int32_t status = start_play(p, fb);
        p->frames = 0;
        while (status == GIFD_OK && !stop_requested) {
            long delay_ms;
            int delay;
            status = next_frame(p, &drawn);
            if (!drawn) break;
            show(p, fb);
            ++p->frames;
            ++shown;
            delay = p->ctx.delay_time < MIN_DELAY ? DEFAULT_DELAY : p->ctx.delay_time;
            delay_ms = 10L * delay;
            if (o->no_wait) {
                printf("frame %ld delay %ld\n", (long)p->ctx.frame_number, delay_ms);
                fflush(stdout);
            }
            if (o->max_frames && shown >= o->max_frames) return GIFD_OK;
            if (status != GIFD_FRAME_DONE) break; /* a frame that broke off: shown, then over */
            if (!o->no_wait) {
                add_ms(&deadline, delay_ms);
                if (!wait_until(&deadline)) return GIFD_OK;
            }
            if (p->ctx.disposal_method == DISPOSE_PREVIOUS) {
                restore_previous(p, fb->bytes_per_pixel);
            }
            status = GIFD_OK;
        }
        if (status != GIFD_END_OF_STREAM) return stop_requested ? GIFD_OK : status;
        /* The loop facts are final once the stream has ended: the last extension counts. */
        if (!counted_loops) {
            GIF_stream_info info;
            memset(&info, 0, sizeof info);
            info.size = sizeof info;
            if (GIF_get_stream_info(&p->ctx, &info) == GIFD_OK && info.has_loop_extension) {
                plays_left = info.loop_count == 0 ? -1 : 1 + (long)info.loop_count;
            }
            counted_loops = 1;
        }
        if (plays_left > 0) --plays_left;
        if (p->frames == 0) break; /* nothing to show: no reason to go round again */
    }
    return GIFD_OK;
}

int main(int argc, char **argv) {
    static struct player p;
    struct options o;
    struct framebuffer fb;
    struct sigaction sa;
    int32_t status;
    int ok, i;

    memset(&o, 0, sizeof o);
    memset(&fb, 0, sizeof fb);
    fb.fd = -1;
    if (!parse_options(argc, argv, &o) || (o.geometry && !parse_geometry(o.geometry, &fb))) {
        usage();
        return EXIT_USAGE;
    }
    p.file = fopen(o.file, "rb");
    if (!p.file) {
        fprintf(stderr, "gifplay: %s: %s\n", o.file, strerror(errno));
        return 1;
    }
    ok = o.geometry ? open_file_backed(o.fb_path, &fb) : open_device(o.fb_path, &fb);
    if (!ok) {
        close_framebuffer(&fb);
        fclose(p.file);
        return 1;
    }
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal; /* no SA_RESTART: a wait returns at once */
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, NULL);
    sigaction(SIGTERM, &sa, NULL);

    p.ctx.read_data = read_data;
    status = play(&p, &fb, &o);
    if (status != GIFD_OK) {
        fprintf(stderr, "gifplay: %s: decoding stopped at frame %d with status %d\n", o.file,
                p.frames, (int)status);
    }
    close_framebuffer(&fb);
    for (i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free(p.blocks[i]);
    free(p.picture);
    free(p.previous);
    fclose(p.file);
    return status == GIFD_OK ? 0 : 1;
}
