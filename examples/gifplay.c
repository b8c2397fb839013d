/*
 * gifplay.c - plays a GIF animation on a Linux framebuffer, in plain C99 + POSIX with only the
 * library's public header.
 *
 *     usage: gifplay [--fb PATH] [--fb-geometry WxH:BPP[:STRIDE]] [--background RRGGBB]
 *                    [--limit MIB] [--no-wait] [--max-frames N] [--buffers] FILE.gif
 *
 * The framebuffer (/dev/fb0 unless --fb names another) gives its geometry through
 * FBIOGET_VSCREENINFO / FBIOGET_FSCREENINFO: 16 bits per pixel with the 5-6-5 fields is drawn
 * as GIF_OUT_RGB565 (or GIF_OUT_BGR565 when red and blue are exchanged), 32 bits with red at
 * bit 16, green at 8 and blue at 0 as GIF_OUT_XRGB8888; any other layout is refused. Rows are
 * written through the device's line length. With --fb-geometry, PATH is a regular file laid out
 * like a framebuffer instead (--fb is then required; W x H pixels of BPP bits, 16 or 32, rows
 * STRIDE bytes apart, W x BPP / 8 by default), created or extended as needed, its blocks
 * reserved before it is mapped: for tests and for hosts without a display.
 *
 * The animation is centred, its top-left at ((W - w) / 2, (H - h) / 2) truncated; pixels outside
 * it are never written. An animation larger than W x H is reduced by the library to fit (the
 * smallest integer factor, chosen by the library from the screen size the stream facts give
 * right after the memory query; the factor and every rectangle are then read from the frame
 * facts, never worked out here).
 *
 * Composition: the picture is the framebuffer itself. The library composes each frame straight
 * into the mapped rows through its picture_stride option, so nothing is copied per frame. Only
 * when the library refuses the framebuffer's row pitch for the format (a 32-bit layout whose
 * line length is not a multiple of 4 bytes) does gifplay keep a packed picture of its own; it
 * then copies to the framebuffer only the rectangles a frame changed (the restore, the frame,
 * the put-back), never the whole picture. (Reduced, the library reads the picture where it
 * blends a frame's squares with what lies under them; on a device whose framebuffer memory is
 * uncached those reads cost more than reads of RAM, which a player for it may weigh against the
 * copy it saves.) The picture starts in the --background colour (default black) at every
 * play, and the same colour is the library's default colour, which disposal 2 of a transparent
 * frame (or of a stream without a global colour table) restores to.
 *
 * Disposal 3 ("restore to previous") is done here, by the header's recipe: once a frame with
 * disposal 3 is set up, its pending restore (the previous frame's disposal 2) is applied first,
 * then only the frame's rectangle is saved; after the frame has been shown for its delay, that
 * rectangle is put back. The library does methods 0 to 2 itself.
 *
 * Timing: each frame stays for its delay (a delay of 0 or 1 hundredth plays as 10, as browsers
 * do), measured on CLOCK_MONOTONIC from the start of playing, so waits do not drift. A file
 * without a loop extension plays once; a loop count of 0 plays forever, any other count that
 * many more times. Each play decodes the file again from its first byte, with the picture in
 * the background colour. SIGINT and SIGTERM stop it cleanly (the framebuffer keeps the last
 * frame shown).
 * --no-wait prints "frame N delay MS" for each frame shown (N its index in the file, from 0; MS
 * the wait after it) instead of waiting; --max-frames N stops after N frames shown; --buffers
 * prints, at the end, where the picture lies and the most bytes held for the library's blocks
 * and for the saved rectangles.
 *
 * Limits: everything a file can make gifplay allocate (the library's blocks, a picture of its
 * own, the saved rectangles) and a file-backed framebuffer's bytes stay within --limit MIB
 * (64 by default); a file that asks for more stops with a message. Every size is computed in
 * 64 bits and checked before it is used, so no product wraps on a 32-bit machine. A
 * file-backed framebuffer that cannot be filled (its filesystem full, or the file truncated by
 * another program while playing) ends the program with a message and exit status 1.
 *
 * Exit status: 0 when it played to the end or was stopped; 1 when the file or the framebuffer
 * failed (frames already shown stay); 2 for wrong usage.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "gif_dec.h"

/* Statuses of this host; the library passes the callback's up unchanged. */
enum { HOST_ERR_READ = 1000, HOST_ERR_MEMORY = 1001, HOST_ERR_LIMIT = 1002 };

enum { EXIT_USAGE = 2 };

/* A browser's shortest delay, in hundredths: stored delays of 0 and 1 play as this. */
enum { MIN_DELAY = 2, DEFAULT_DELAY = 10 };

enum { DISPOSE_PREVIOUS = 3 };

/* The largest screen side the library takes, and the widest row a file layout may ask for. */
enum { MAX_SIDE = 32767 };
#define MAX_FILE_STRIDE (1UL << 20)
#define MAX_FRAMES 2147483647UL
#define DEFAULT_LIMIT_MIB 64UL
#define MAX_LIMIT_MIB (1UL << 20)
#define MIB 1048576ULL

static volatile sig_atomic_t stop_requested = 0;

static void on_signal(int sig) {
    (void)sig;
    stop_requested = 1;
}

/* A file-backed framebuffer whose pages can no longer be written (truncated by another program;
 * on a full filesystem the blocks are reserved before mapping, so that cannot happen) raises
 * SIGBUS on the next store into the mapping. Nothing can be done about it from outside the
 * handler, so the handler says so and ends the program; only async-signal-safe calls. */
static char sigbus_message[512];
static size_t sigbus_message_length;

static void on_sigbus(int sig) {
    ssize_t ignored;
    (void)sig;
    ignored = write(STDERR_FILENO, sigbus_message, sigbus_message_length);
    (void)ignored;
    _exit(1);
}

/* A number of decimal digits only (no sign, no space), at most `max`. Returns the first byte
 * after the digits, or NULL when there is none or the value exceeds `max`. */
static const char *parse_number(const char *text, unsigned long max, unsigned long *out) {
    unsigned long v = 0;
    if (*text < '0' || *text > '9') return NULL;
    for (; *text >= '0' && *text <= '9'; ++text) {
        unsigned long digit = (unsigned long)(*text - '0');
        if (digit > max || v > (max - digit) / 10) return NULL;
        v = v * 10 + digit;
    }
    *out = v;
    return text;
}

/* "RRGGBB", six hex digits: the colour as 0x00RRGGBB. */
static int parse_color(const char *text, uint32_t *out) {
    uint32_t v = 0;
    int i;
    for (i = 0; i < 6; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return 0;
        v = v << 4 | (uint32_t)digit;
    }
    if (text[6] != '\0') return 0;
    *out = v;
    return 1;
}

/* ---- The framebuffer ------------------------------------------------------------------ */

struct framebuffer {
    int fd;
    uint8_t *map; /* the mapping, map_bytes long */
    size_t map_bytes;
    uint8_t *origin;     /* the visible area's first pixel */
    int width, height;   /* visible pixels, 1..MAX_SIDE */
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
    unsigned long long row_end, end;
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
    fb->bytes_per_pixel = (int)v.bits_per_pixel / 8;
    /* Every product in 64 bits: the device's numbers are 32-bit and may be anything. */
    row_end = ((unsigned long long)v.xoffset + v.xres) * (unsigned long long)fb->bytes_per_pixel;
    end = ((unsigned long long)v.yoffset + v.yres) * (unsigned long long)f.line_length;
    if (v.xres == 0 || v.yres == 0 || v.xres > MAX_SIDE || v.yres > MAX_SIDE ||
        row_end > f.line_length || end > f.smem_len) {
        fprintf(stderr, "gifplay: %s: inconsistent or unsupported geometry\n", path);
        return 0;
    }
    fb->width = (int)v.xres;
    fb->height = (int)v.yres;
    fb->stride = f.line_length;
    fb->map_bytes = f.smem_len;
    if (!map_framebuffer(path, fb)) return 0;
    fb->origin =
        fb->map + (size_t)v.yoffset * fb->stride + (size_t)v.xoffset * (size_t)fb->bytes_per_pixel;
    return 1;
}

/* "WxH:BPP[:STRIDE]": W and H 1..MAX_SIDE, BPP 16 or 32, STRIDE from W x BPP / 8 to 1 MiB. */
static int parse_geometry(const char *text, struct framebuffer *fb) {
    unsigned long w, h, bpp, stride = 0;
    text = parse_number(text, MAX_SIDE, &w);
    if (!text || *text != 'x') return 0;
    text = parse_number(text + 1, MAX_SIDE, &h);
    if (!text || *text != ':') return 0;
    text = parse_number(text + 1, 32, &bpp);
    if (!text || (*text != ':' && *text != '\0')) return 0;
    if (*text == ':') {
        text = parse_number(text + 1, MAX_FILE_STRIDE, &stride);
        if (!text || *text != '\0') return 0;
    }
    if (w == 0 || h == 0 || (bpp != 16 && bpp != 32)) return 0;
    if (stride == 0) stride = w * (bpp / 8);
    if (stride < w * (bpp / 8)) return 0;
    fb->width = (int)w;
    fb->height = (int)h;
    fb->bytes_per_pixel = (int)bpp / 8;
    fb->stride = stride;
    fb->format = bpp == 16 ? GIF_OUT_RGB565 : GIF_OUT_XRGB8888;
    return 1;
}

/* The largest value of off_t, whatever its width. */
static unsigned long long max_file_offset(void) {
    return sizeof(off_t) >= 8 ? (unsigned long long)INT64_MAX : (unsigned long long)INT32_MAX;
}

static int open_file_backed(const char *path, unsigned long long limit, struct framebuffer *fb) {
    struct stat st;
    /* Up to 32767 rows of up to 1 MiB: 64 bits hold it, a 32-bit size_t may not. */
    unsigned long long bytes = (unsigned long long)fb->stride * (unsigned long long)fb->height;
    int error;
    if (bytes > limit) {
        fprintf(stderr,
                "gifplay: %s: a framebuffer of %llu bytes is over the limit of %llu MiB"
                " (--limit)\n",
                path, bytes, limit / MIB);
        return 0;
    }
    if (bytes > SIZE_MAX || bytes > max_file_offset()) {
        fprintf(stderr, "gifplay: %s: a framebuffer of %llu bytes does not fit this machine\n",
                path, bytes);
        return 0;
    }
    fb->map_bytes = (size_t)bytes;
    fb->fd = open(path, O_RDWR | O_CREAT, 0666);
    if (fb->fd < 0 || fstat(fb->fd, &st) != 0) {
        fprintf(stderr, "gifplay: %s: %s\n", path, strerror(errno));
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "gifplay: %s: --fb-geometry needs a regular file\n", path);
        return 0;
    }
    /* Blocks reserved now, so that no store into the mapping can find the filesystem full. */
    error = posix_fallocate(fb->fd, 0, (off_t)fb->map_bytes);
    if (error != 0) {
        fprintf(stderr, "gifplay: %s: cannot reserve %llu bytes: %s\n", path, bytes,
                strerror(error));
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

struct rect {
    int32_t left, top, width, height;
};

/* The context comes first, so the callback can find the file from the context it is given. */
struct player {
    GIF_decoder_context ctx;
    FILE *file;
    uint8_t buffer[4096];
    void *blocks[GIF_MEM_TABLE_ENTRIES];
    size_t block_bytes[GIF_MEM_TABLE_ENTRIES]; /* what each of them holds */
    unsigned long long limit;                  /* bytes all of them may hold together */
    uint32_t background;                       /* 0x00RRGGBB */
    size_t bytes_per_pixel;
    /* The picture: the framebuffer's rows at the centre, or `own` (packed) when the library
     * cannot compose into the framebuffer. */
    uint8_t *picture;
    size_t picture_stride;
    uint8_t *own;
    size_t own_bytes;
    uint8_t *saved; /* disposal 3: the frame's rectangle before it was drawn, packed */
    size_t saved_bytes;
    struct rect saved_rect;
    int have_saved;
    GIF_frame_info frame; /* the facts of the latest frame set up */
    int left, top;        /* where the picture lies in the framebuffer */
    int frames;           /* frames shown in the current play */
    /* For --buffers: the most bytes held for the blocks and for a saved rectangle. */
    unsigned long long peak_blocks, peak_saved;
};

static int32_t read_data(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    struct player *p = (struct player *)ctx;
    size_t n = fread(p->buffer, 1, sizeof p->buffer, p->file);
    if (n == 0 && ferror(p->file)) return HOST_ERR_READ;
    *data = p->buffer;
    *size = (int32_t)n;
    return GIFD_OK;
}

static unsigned long long blocks_held(const struct player *p, int from, int to) {
    unsigned long long sum = 0;
    int i;
    for (i = from; i < to; ++i) sum += p->block_bytes[i];
    return sum;
}

/* Whether `more` bytes beside everything else held stay within the limit. */
static int within_limit(const struct player *p, unsigned long long more, unsigned long long held) {
    return held <= p->limit && more <= p->limit - held;
}

/* The requested blocks from entry `first` on, each replacing what that entry held; refused as
 * a whole (before anything is allocated) when they would take the player over its limit.
 * malloc's blocks suit any object. */
static int32_t allocate(struct player *p, int first) {
    unsigned long long wanted = 0, others;
    int i;
    for (i = first; i < p->ctx.mem_count; ++i) {
        int32_t size = p->ctx.mem_blocks[i].size;
        if (size < 0) return HOST_ERR_MEMORY;
        wanted += (unsigned long long)size;
    }
    /* Entries past this request's may still hold an earlier frame's blocks. */
    others = blocks_held(p, 0, first) + blocks_held(p, p->ctx.mem_count, GIF_MEM_TABLE_ENTRIES) +
             p->own_bytes + p->saved_bytes;
    if (!within_limit(p, wanted, others)) return HOST_ERR_LIMIT;
    for (i = first; i < p->ctx.mem_count; ++i) {
        size_t size = (size_t)p->ctx.mem_blocks[i].size;
        free(p->blocks[i]);
        p->block_bytes[i] = 0;
        p->blocks[i] = malloc(size > 0 ? size : 1);
        if (!p->blocks[i]) return HOST_ERR_MEMORY;
        p->block_bytes[i] = size;
        p->ctx.mem_blocks[i].base = p->blocks[i];
    }
    if (blocks_held(p, 0, GIF_MEM_TABLE_ENTRIES) > p->peak_blocks) {
        p->peak_blocks = blocks_held(p, 0, GIF_MEM_TABLE_ENTRIES);
    }
    return GIFD_OK;
}

/* A buffer of at least `bytes`, grown within the limit. */
static int32_t grow(struct player *p, uint8_t **buffer, size_t *held, unsigned long long bytes) {
    unsigned long long others;
    if (bytes <= *held) return GIFD_OK;
    others = blocks_held(p, 0, GIF_MEM_TABLE_ENTRIES) + p->own_bytes + p->saved_bytes - *held;
    if (!within_limit(p, bytes, others)) return HOST_ERR_LIMIT;
    free(*buffer);
    *held = 0;
    *buffer = malloc((size_t)bytes);
    if (!*buffer) return HOST_ERR_MEMORY;
    *held = (size_t)bytes;
    return GIFD_OK;
}

/* The picture's row `row`, column `column`. */
static uint8_t *pixel_at(const struct player *p, int32_t column, int32_t row) {
    return p->picture + (size_t)row * p->picture_stride + (size_t)column * p->bytes_per_pixel;
}

/* One pixel of 0x00RRGGBB in the framebuffer's format, as the library encodes a colour-table
 * entry (its own row writer for the 16-bit formats; XRGB8888 is the native word 0xFFRRGGBB). */
static void encode_color(int32_t format, uint32_t rgb, uint8_t pixel[4]) {
    if (format == GIF_OUT_XRGB8888) {
        uint32_t word = 0xFF000000u | rgb;
        memcpy(pixel, &word, 4);
    } else {
        uint8_t table[256 * 3];
        uint8_t index = 0;
        memset(table, 0, sizeof table);
        table[0] = (uint8_t)rgb; /* entries are [B, G, R] */
        table[1] = (uint8_t)(rgb >> 8);
        table[2] = (uint8_t)(rgb >> 16);
        gif_arrayFPOutputformat_merge[format](&index, table, -1, pixel, 1);
    }
}

/* The whole picture in the background colour: its first row pixel by pixel, the others from
 * it. */
static void fill_picture(struct player *p, int32_t format) {
    uint8_t pixel[4];
    int32_t x, y;
    if (p->ctx.scaled_width <= 0 || p->ctx.scaled_height <= 0) return; /* no pixels */
    encode_color(format, p->background, pixel);
    for (x = 0; x < p->ctx.scaled_width; ++x) memcpy(pixel_at(p, x, 0), pixel, p->bytes_per_pixel);
    for (y = 1; y < p->ctx.scaled_height; ++y) {
        memcpy(pixel_at(p, 0, y), p->picture, (size_t)p->ctx.scaled_width * p->bytes_per_pixel);
    }
}

/* With a picture of its own: the rectangle `r` of it into the framebuffer. */
static void show_rect(const struct player *p, struct framebuffer *fb, struct rect r) {
    int32_t y;
    if (!p->own) return; /* the picture is the framebuffer */
    for (y = r.top; y < r.top + r.height; ++y) {
        memcpy(fb->origin + (size_t)(p->top + y) * fb->stride +
                   (size_t)(p->left + r.left) * p->bytes_per_pixel,
               pixel_at(p, r.left, y), (size_t)r.width * p->bytes_per_pixel);
    }
}

/* Where the picture lives: the framebuffer's rows at the centre when the library takes their
 * pitch, else a packed picture of gifplay's own (the library refuses the pitch with
 * GIFD_ERR_OPTION: a 32-bit layout whose line length is not a multiple of 4 bytes). */
static int32_t place_picture(struct player *p, const struct framebuffer *fb) {
    GIF_decode_options options;
    unsigned long long bytes;
    int32_t status;
    p->left = (fb->width - p->ctx.scaled_width) / 2;
    p->top = (fb->height - p->ctx.scaled_height) / 2;
    memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.default_color = p->background;
    options.picture_stride = (int32_t)fb->stride; /* at most 1 MiB, or the device's own */
    if (fb->stride <= INT32_MAX) {
        status = GIF_set_decode_options(&p->ctx, &options);
        if (status == GIFD_OK) {
            free(p->own);
            p->own = NULL;
            p->own_bytes = 0;
            p->picture = fb->origin + (size_t)p->top * fb->stride +
                         (size_t)p->left * (size_t)fb->bytes_per_pixel;
            p->picture_stride = fb->stride;
            return GIFD_OK;
        }
        if (status != GIFD_ERR_OPTION) return status;
    }
    options.picture_stride = 0; /* packed */
    status = GIF_set_decode_options(&p->ctx, &options);
    if (status != GIFD_OK) return status;
    /* At most 32767 x 32767 pixels of 4 bytes: 64 bits hold it. */
    bytes = (unsigned long long)p->ctx.scaled_width * (unsigned long long)p->ctx.scaled_height *
            p->bytes_per_pixel;
    status = grow(p, &p->own, &p->own_bytes, bytes > 0 ? bytes : 1);
    if (status != GIFD_OK) return status;
    p->picture = p->own;
    p->picture_stride = (size_t)p->ctx.scaled_width * p->bytes_per_pixel;
    return GIFD_OK;
}

/* Sets up a play from the file's first byte: the fit asked for when the screen the library
 * publishes after the query is larger than the framebuffer, the blocks, the picture (in the
 * background colour), and its place on the screen. */
static int32_t start_play(struct player *p, struct framebuffer *fb) {
    GIF_stream_info info;
    int32_t status;
    GIF_read_data_fn callback = p->ctx.read_data;
    struct rect whole;
    memset(&p->ctx, 0, sizeof p->ctx); /* a fresh stream: the old blocks are not touched */
    p->ctx.read_data = callback;
    p->ctx.output_format = fb->format; /* before the picture is sized */
    p->have_saved = 0;
    rewind(p->file);
    status = GIF_query_dec_mem(&p->ctx);
    if (status != GIFD_OK) return status;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    status = GIF_get_stream_info(&p->ctx, &info);
    if (status != GIFD_OK) return status;
    if (info.screen_width > fb->width || info.screen_height > fb->height) {
        p->ctx.scale_enable = 1; /* the library picks the smallest factor that fits */
        p->ctx.out_width = (uint16_t)fb->width;
        p->ctx.out_height = (uint16_t)fb->height;
    }
    status = allocate(p, 0);
    if (status != GIFD_OK) return status;
    rewind(p->file);
    status = GIF_decoder_init(&p->ctx);
    if (status == GIFD_OK) status = place_picture(p, fb);
    if (status != GIFD_OK) return status;
    fill_picture(p, fb->format);
    whole.left = whole.top = 0;
    whole.width = p->ctx.scaled_width;
    whole.height = p->ctx.scaled_height;
    show_rect(p, fb, whole); /* once a play, with a picture of its own */
    return GIFD_OK;
}

/* Copies the rectangle between the picture and the packed buffer `saved`. */
static void copy_rect(struct player *p, struct rect r, int to_picture) {
    size_t row = (size_t)r.width * p->bytes_per_pixel;
    int32_t y;
    for (y = 0; y < r.height; ++y) {
        uint8_t *in_picture = pixel_at(p, r.left, r.top + y);
        uint8_t *in_saved = p->saved + (size_t)y * row;
        if (to_picture) {
            memcpy(in_picture, in_saved, row);
        } else {
            memcpy(in_saved, in_picture, row);
        }
    }
}

/* Disposal 3, before the frame is drawn: the pending restore of the previous frame first (the
 * library's GIF_decode restores the same rectangle again, which changes nothing), then only
 * the frame's own rectangle is kept. */
static int32_t save_for_disposal(struct player *p) {
    struct rect r;
    unsigned long long bytes;
    int32_t status;
    if (p->frame.restore_pending) GIF_dispose_background(&p->ctx, p->picture);
    r.left = p->frame.picture_left;
    r.top = p->frame.picture_top;
    r.width = p->frame.picture_width;
    r.height = p->frame.picture_height;
    bytes = (unsigned long long)r.width * (unsigned long long)r.height * p->bytes_per_pixel;
    if (bytes == 0) return GIFD_OK; /* nothing of the frame is visible */
    status = grow(p, &p->saved, &p->saved_bytes, bytes);
    if (status != GIFD_OK) return status;
    if (bytes > p->peak_saved) p->peak_saved = bytes;
    copy_rect(p, r, 0);
    p->saved_rect = r;
    p->have_saved = 1;
    return GIFD_OK;
}

/* Decodes the next frame: GIFD_FRAME_DONE, GIFD_END_OF_STREAM, or a failure (after which a
 * frame that broke off, GIFD_ERR_TRUNCATED or GIFD_ERR_LZW_CODE from GIF_decode, has still been
 * drawn as far as it decoded: *drawn says so). */
static int32_t next_frame(struct player *p, struct framebuffer *fb, int *drawn) {
    int32_t status = GIF_query_dec_mem_frame(&p->ctx);
    int first = p->ctx.gct_flag ? 2 : 1; /* the frame blocks follow the stream blocks */
    *drawn = 0;
    /* A stream that ends after a complete frame without its trailer has ended all the same. */
    if (status == GIFD_ERR_TRUNCATED && p->frames > 0) return GIFD_END_OF_STREAM;
    if (status != GIFD_OK) return status;
    status = allocate(p, first);
    if (status == GIFD_OK) status = GIF_decoder_init_frame(&p->ctx);
    if (status != GIFD_OK) return status;
    memset(&p->frame, 0, sizeof p->frame);
    p->frame.size = sizeof p->frame;
    status = GIF_get_frame_info(&p->ctx, &p->frame);
    if (status == GIFD_OK && p->frame.disposal_method == DISPOSE_PREVIOUS) {
        status = save_for_disposal(p);
    }
    if (status != GIFD_OK) return status;
    status = GIF_decode(&p->ctx, p->picture);
    *drawn =
        status == GIFD_FRAME_DONE || status == GIFD_ERR_TRUNCATED || status == GIFD_ERR_LZW_CODE;
    if (*drawn && p->own) {
        struct rect restored, drawn_rect;
        restored.left = p->frame.restore_left;
        restored.top = p->frame.restore_top;
        restored.width = p->frame.restore_width;
        restored.height = p->frame.restore_height;
        drawn_rect.left = p->frame.picture_left;
        drawn_rect.top = p->frame.picture_top;
        drawn_rect.width = p->frame.picture_width;
        drawn_rect.height = p->frame.picture_height;
        if (p->frame.restore_pending) show_rect(p, fb, restored);
        show_rect(p, fb, drawn_rect);
    }
    return status;
}

/* Disposal 3, after the frame has been shown: its rectangle as it was before the frame. */
static void put_back(struct player *p, struct framebuffer *fb) {
    if (!p->have_saved) return;
    copy_rect(p, p->saved_rect, 1);
    show_rect(p, fb, p->saved_rect);
    p->have_saved = 0;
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
    fprintf(stderr,
            "usage: gifplay [--fb PATH] [--fb-geometry WxH:BPP[:STRIDE]] [--background RRGGBB]\n"
            "               [--limit MIB] [--no-wait] [--max-frames N] [--buffers] FILE.gif\n");
}

struct options {
    const char *fb_path;
    const char *geometry;
    const char *file;
    int no_wait;
    int buffers;
    unsigned long max_frames; /* 0: no limit */
    unsigned long limit_mib;
    uint32_t background;
};

static int parse_options(int argc, char **argv, struct options *o) {
    int i, fb_given = 0;
    o->fb_path = "/dev/fb0";
    o->limit_mib = DEFAULT_LIMIT_MIB;
    for (i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char *end;
        if (strcmp(a, "--fb") == 0 && i + 1 < argc) {
            o->fb_path = argv[++i];
            fb_given = 1;
        } else if (strcmp(a, "--fb-geometry") == 0 && i + 1 < argc) {
            o->geometry = argv[++i];
        } else if (strcmp(a, "--no-wait") == 0) {
            o->no_wait = 1;
        } else if (strcmp(a, "--buffers") == 0) {
            o->buffers = 1;
        } else if (strcmp(a, "--max-frames") == 0 && i + 1 < argc) {
            end = parse_number(argv[++i], MAX_FRAMES, &o->max_frames);
            if (!end || *end != '\0' || o->max_frames == 0) return 0;
        } else if (strcmp(a, "--limit") == 0 && i + 1 < argc) {
            end = parse_number(argv[++i], MAX_LIMIT_MIB, &o->limit_mib);
            if (!end || *end != '\0' || o->limit_mib == 0) return 0;
        } else if (strcmp(a, "--background") == 0 && i + 1 < argc) {
            if (!parse_color(argv[++i], &o->background)) return 0;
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
    unsigned long shown = 0;
    long plays_left = 1; /* plays still to come, -1: forever */
    int counted_loops = 0;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (plays_left != 0 && !stop_requested) {
        int drawn = 0;
        int32_t status = start_play(p, fb);
        p->frames = 0;
        while (status == GIFD_OK && !stop_requested) {
            long delay_ms;
            int delay;
            status = next_frame(p, fb, &drawn);
            if (!drawn) break;
            ++p->frames;
            ++shown;
            delay = p->frame.delay_time < MIN_DELAY ? DEFAULT_DELAY : p->frame.delay_time;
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
            put_back(p, fb);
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

static const char *status_text(int32_t status) {
    if (status == HOST_ERR_READ) return "the file cannot be read";
    if (status == HOST_ERR_MEMORY) return "out of memory";
    if (status == HOST_ERR_LIMIT) return "the file asks for more memory than --limit allows";
    return GIF_status_text(status);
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
    p.limit = (unsigned long long)o.limit_mib * MIB;
    p.background = o.background;
    p.file = fopen(o.file, "rb");
    if (!p.file) {
        fprintf(stderr, "gifplay: %s: %s\n", o.file, strerror(errno));
        return 1;
    }
    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    if (o.geometry) {
        /* A file over the process's size limit is refused by posix_fallocate (EFBIG) rather
         * than ending the program; a mapped page lost later ends it with a message. */
        sa.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &sa, NULL);
        snprintf(sigbus_message, sizeof sigbus_message,
                 "gifplay: %s: the framebuffer file can no longer be written (truncated while "
                 "playing?)\n",
                 o.fb_path);
        sigbus_message_length = strlen(sigbus_message);
        sa.sa_handler = on_sigbus;
        sigaction(SIGBUS, &sa, NULL);
    }
    ok = o.geometry ? open_file_backed(o.fb_path, p.limit, &fb) : open_device(o.fb_path, &fb);
    if (!ok) {
        close_framebuffer(&fb);
        fclose(p.file);
        return 1;
    }
    sa.sa_handler = on_signal; /* no SA_RESTART: a wait returns at once */
    sigaction(SIGINT, &sa, NULL);
    sigaction(SIGTERM, &sa, NULL);

    p.bytes_per_pixel = (size_t)fb.bytes_per_pixel;
    p.ctx.read_data = read_data;
    status = play(&p, &fb, &o);
    if (status != GIFD_OK) {
        fprintf(stderr, "gifplay: %s: decoding stopped at frame %d: %s (status %d)\n", o.file,
                p.frames, status_text(status), (int)status);
    }
    if (o.buffers) {
        printf("buffers: picture %s, blocks %llu bytes, saved rectangle %llu bytes\n",
               p.own ? "own" : "framebuffer", p.peak_blocks, p.peak_saved);
    }
    close_framebuffer(&fb);
    for (i = 0; i < GIF_MEM_TABLE_ENTRIES; ++i) free(p.blocks[i]);
    free(p.own);
    free(p.saved);
    fclose(p.file);
    return status == GIFD_OK ? 0 : 1;
}
