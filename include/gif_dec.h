/*
 * gif_dec.h - public interface of lib_gif_dec_arm11_elinux, a GIF87a/GIF89a decoder.
 *
 * The library allocates nothing, opens nothing and logs nothing. The host:
 *   1. sets `read_data` (the pull callback) in a GIF_decoder_context and calls
 *      GIF_query_dec_mem, which fills the memory table with the stream-level requests;
 *   2. allocates every requested block, writes its address into `base`, restarts its input at
 *      the first byte and calls GIF_decoder_init (with `scale_enable`, `out_width`,
 *      `out_height` set), then allocates a picture of scaled_width x scaled_height pixels;
 *   3. for each frame calls GIF_query_dec_mem_frame (GIFD_END_OF_STREAM at the trailer),
 *      allocates the frame blocks, calls GIF_decoder_init_frame and then GIF_decode with its
 *      picture, which returns GIFD_FRAME_DONE.
 * Every call returns a signed 32-bit status; a nonzero status returned by the host's callback
 * comes back unchanged.
 *
 * Plain C: compiles as C99 and as C++.
 */
#ifndef GIF_DEC_H
#define GIF_DEC_H

#include <stddef.h>
#include <stdint.h>

#if defined(GIF_DEC_BUILDING) && defined(__GNUC__)
#define GIF_DEC_API __attribute__((visibility("default")))
#else
#define GIF_DEC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------------------------ */

enum {
    GIFD_OK = 0,                   /* success */
    GIFD_FRAME_DONE = 1,           /* GIF_decode decoded and composed a frame */
    GIFD_END_OF_STREAM = 12,       /* the trailer: no frame is left */
    GIFD_ERR_COLOR_COMPONENTS = 51,/* read_rgb: component count outside 0..3 */
    GIFD_ERR_NULL_BLOCK = 54,      /* a requested block has a null base (call may be repeated) */
    GIFD_ERR_SIGNATURE = 57,       /* not "GIF87a" or "GIF89a" */
    GIFD_ERR_HEIGHT = 58,          /* logical screen height 0 or above 32767 */
    GIFD_ERR_WIDTH = 59,           /* logical screen width 0 or above 32767 */
    GIFD_ERR_NO_IMAGE_DATA = 60,   /* a frame's first data sub-block is empty */
    GIFD_ERR_CODE_SIZE = 61,       /* LZW minimum code size outside 2..11 */
    GIFD_ERR_GCE_SIZE = 62,        /* graphic control extension block size is not 4 */
    GIFD_ERR_TRUNCATED = 63,       /* the input ended where a byte was needed */
    GIFD_ERR_TARGET_SIZE = 64,     /* scaling enabled with a target width or height of 0 */
    GIFD_ERR_LZW_CODE = 65,        /* an invalid LZW code in the image data */
    GIFD_ERR_OUTPUT_FORMAT = 66,   /* output_format outside 0..7 (call may be repeated) */
    GIFD_ERR_FRAME_SIZE = 67,      /* image descriptor width or height above 32767 */
    GIFD_ERR_ALIGNMENT = 68,       /* a block is not aligned for what it holds (may be repeated) */
    GIFD_ERR_BLOCK_TYPE = 69,      /* a byte that introduces no block where one was expected */
    GIFD_ERR_CALL_ORDER = 70       /* call out of order */
};

/* ---- Output pixel formats: the value of output_format and the index of both writer tables -- */

enum {
    GIF_OUT_RGB888 = 0, /* 3 bytes: R, G, B */
    GIF_OUT_RGB565 = 1, /* 16-bit little-endian: R5 G6 B5 */
    GIF_OUT_RGB555 = 2, /* 16-bit little-endian: R5 G5 B5, bit 0 always 0 */
    GIF_OUT_RGB666 = 3, /* 3 bytes: R & 0xFC, G & 0xFC, B & 0xFC */
    GIF_OUT_BGR888 = 4, /* 3 bytes: B, G, R */
    GIF_OUT_BGR565 = 5, /* 16-bit little-endian: B5 G6 R5 */
    GIF_OUT_BGR555 = 6, /* 16-bit little-endian: B5 G5 R5, bit 0 always 0 */
    GIF_OUT_BGR666 = 7  /* 3 bytes: B & 0xFC, G & 0xFC, R & 0xFC */
};

#define GIF_MEM_TABLE_ENTRIES 10

/* ---- Records ----------------------------------------------------------------------------- */

/* One entry of the memory-request table. */
typedef struct GIF_mem_block {
    int32_t size;  /* bytes requested (written by the query calls) */
    int32_t attr1; /* written as 0, never read */
    int32_t attr2; /* written as 2, never read */
    void *base;    /* written null by the query calls; the host stores the block address */
} GIF_mem_block;

/* The stream's first six bytes. */
typedef struct gif_file_header {
    uint8_t signature[3];
    uint8_t version[3];
} gif_file_header;

/* The logical screen descriptor, decoded. */
typedef struct gif_screen_header {
    int16_t width;
    int16_t height;
    uint8_t sort_flag;        /* 0 or 8 */
    uint8_t gct_size;         /* 0..7: the table has 2^(gct_size+1) entries */
    uint8_t color_resolution; /* 0..7 */
    uint8_t gct_flag;         /* 0 or 128 */
    uint8_t background_index;
    uint8_t aspect_ratio;
} gif_screen_header;

/* The latest image descriptor and the extensions read before it. */
typedef struct gif_block_header {
    /* image descriptor */
    int16_t left;
    int16_t top;
    int16_t width;
    int16_t height;
    uint8_t packed;
    uint8_t lct_flag;  /* 0 or 1 */
    uint8_t interlace; /* 0 or 1 */
    uint8_t sort_flag; /* 0 or 1 */
    uint8_t lct_size;  /* 0..7 */
    /* graphic control extension */
    uint8_t gce_block_size;
    uint8_t gce_flags; /* bit 0 transparency, bit 1 user input, bits 2-4 disposal, 5-7 reserved */
    uint16_t delay_time;
    uint8_t transparent_index;
    /* application extension */
    uint8_t app_block_size;
    uint8_t app_identifier[8];
    uint8_t app_auth_code[3];
    uint8_t app_data_byte;
    uint16_t loop_count;
} gif_block_header;

/* The library's private record; the host only allocates the block that holds it (entry 0). */
struct gif_stream_state;
typedef struct gif_stream_state gif_stream_state;

struct GIF_decoder_context;

/* The pull callback: store the address and the byte count of the next buffer of the stream
 * into *input_data and *input_size and return 0, or return a nonzero status of the host's own,
 * which the library passes up unchanged. A count of 0 means the input has ended. The buffer
 * must stay readable and unchanged until the library calls the callback again. */
typedef int32_t (*GIF_read_data_fn)(const uint8_t **input_data, int32_t *input_size,
                                    struct GIF_decoder_context *ctx);

/* The host-owned decoder context. */
typedef struct GIF_decoder_context {
    int32_t mem_count;
    GIF_mem_block mem_blocks[GIF_MEM_TABLE_ENTRIES];
    int32_t output_format;  /* host: GIF_OUT_* */
    int32_t scale_enable;   /* host: nonzero to fit the picture into out_width x out_height */
    uint16_t out_width;     /* host */
    uint16_t out_height;    /* host */
    int16_t screen_width;
    int16_t screen_height;
    int16_t scaled_width;   /* picture width in pixels */
    int16_t scaled_height;  /* picture height in pixels */
    uint8_t color_resolution;
    uint8_t background_index;
    uint8_t aspect_ratio;
    uint8_t gct_size;
    uint8_t gct_sort;       /* 0 or 8 */
    uint8_t color_resolution_copy;
    uint8_t gct_flag;       /* 0 or 128 */
    int16_t frame_left;
    int16_t frame_top;
    int16_t frame_left_scaled;
    int16_t frame_top_scaled;
    int16_t frame_width;
    int16_t frame_height;
    int16_t scaled_screen_width;
    int16_t scaled_screen_height;
    uint8_t lct_size;
    uint8_t interlace;
    uint8_t lct_flag;
    uint8_t transparent_flag;
    uint8_t user_input_flag;
    uint8_t disposal_method;
    uint16_t delay_time;    /* hundredths of a second */
    int16_t transparent_index;
    uint16_t loop_count;    /* 0: loop forever */
    int32_t interlace_pass;
    int32_t interlace_pos;
    GIF_read_data_fn read_data; /* host */
    gif_stream_state *state;
    int32_t frame_number;
    int32_t frame_aux;
} GIF_decoder_context;

/* Row writer types: index rows through a colour table, and rows of averaged colour planes. */
typedef const uint8_t *(*GIF_merge_fn)(const uint8_t *indices, const uint8_t *color_table,
                                       int32_t transparent_key, void *dest, int32_t count);
typedef int32_t (*GIF_convert_fn)(const int32_t *planes, void *dest, int32_t count);

/* ---- Setup and decoding ------------------------------------------------------------------ */

GIF_DEC_API int32_t GIF_query_dec_mem(GIF_decoder_context *ctx);
GIF_DEC_API int32_t GIF_decoder_init(GIF_decoder_context *ctx);
GIF_DEC_API int32_t GIF_query_dec_mem_frame(GIF_decoder_context *ctx);
GIF_DEC_API int32_t GIF_decoder_init_frame(GIF_decoder_context *ctx);
GIF_DEC_API int32_t GIF_decode(GIF_decoder_context *ctx, uint8_t *picture);
GIF_DEC_API uint8_t *GIF_send_data(GIF_decoder_context *ctx, uint8_t *out, int32_t count,
                                   const uint8_t *pixels, const uint8_t *row_skip,
                                   const uint8_t *first_row);
GIF_DEC_API void GIF_dispose_background(const GIF_decoder_context *ctx, uint8_t *picture);
GIF_DEC_API const char *GIFD_CodecVersionInfo(void);

/* ---- Stream readers ---------------------------------------------------------------------- */

GIF_DEC_API int32_t GIF_req_data(GIF_decoder_context *ctx);
GIF_DEC_API int32_t GIF_read_byte_header(GIF_decoder_context *ctx, uint8_t *dest);
GIF_DEC_API int32_t ReadINT8little(GIF_decoder_context *ctx, uint8_t *dest);
GIF_DEC_API int32_t ReadINT16little(GIF_decoder_context *ctx, uint16_t *dest);
GIF_DEC_API int32_t read_gif_file_header(GIF_decoder_context *ctx, gif_file_header *header);
GIF_DEC_API int32_t read_gif_screen_header(GIF_decoder_context *ctx, gif_screen_header *screen);
GIF_DEC_API int32_t read_rgb(GIF_decoder_context *ctx, uint8_t *entry, int32_t components);
GIF_DEC_API int32_t read_color_table(GIF_decoder_context *ctx, uint8_t *table, int32_t entries,
                                     int32_t components);
GIF_DEC_API int32_t read_gif_block_header(GIF_decoder_context *ctx, gif_block_header *block);

/* ---- Row writers ------------------------------------------------------------------------- */

GIF_DEC_API const uint8_t *GIF_Merge_RGB888(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_RGB565(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_RGB555(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_RGB666(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_BGR888(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_BGR565(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_BGR555(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);
GIF_DEC_API const uint8_t *GIF_Merge_BGR666(const uint8_t *indices, const uint8_t *color_table,
                                            int32_t transparent_key, void *dest, int32_t count);

GIF_DEC_API int32_t GIF_Convert_RGB888(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_RGB565(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_RGB555(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_RGB666(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_BGR888(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_BGR565(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_BGR555(const int32_t *planes, void *dest, int32_t count);
GIF_DEC_API int32_t GIF_Convert_BGR666(const int32_t *planes, void *dest, int32_t count);

GIF_DEC_API extern const GIF_merge_fn gif_arrayFPOutputformat_merge[8];
GIF_DEC_API extern const GIF_convert_fn gif_arrayFPOutputformat[8];

#ifdef __cplusplus
}
#endif

#endif /* GIF_DEC_H */
