/*
 * gif_dec.h - public interface of lib_gif_dec_arm11_elinux, a GIF87a/GIF89a decoder, and its
 * manual. Plain C: compiles as C99 and as C++.
 *
 * The library allocates nothing, opens nothing, logs nothing and keeps no global mutable state.
 * The host owns the context, every memory block and the picture; the library asks for blocks
 * through the context's memory table and pulls the stream through the host's callback.
 *
 * ---- Decoding a stream ------------------------------------------------------------------
 *   0. Zero the context (memset, or "= {0}"), set read_data and output_format (GIF_OUT_*):
 *      the format fixes the picture's size, so it is chosen before the picture is allocated
 *      and kept for the whole stream.
 *   1. GIF_query_dec_mem: reads the 13-byte head, writes the stream requests (entry 0, and
 *      entry 1 when the stream has a global colour table) and publishes screen_width and
 *      screen_height (also through GIF_get_stream_info), from which a host may choose a fit.
 *   2. Allocate each requested block, store its address in `base`, restart the input at the
 *      stream's first byte, set scale_enable / out_width / out_height, call GIF_decoder_init.
 *      Optionally GIF_set_decode_options (row stride, default colour, flags). Allocate the
 *      picture, computed in size_t so that it cannot wrap (packed rows, no stride set):
 *          (size_t)scaled_width * (size_t)scaled_height * GIF_BYTES_PER_PIXEL(output_format)
 *      bytes (with a stride see "The picture"): 2 bytes a pixel for formats 1, 2, 5, 6 (the 565
 *      and 555 formats), 3 for 0, 3, 4, 7 (the 888 and 666 formats) and 4 for 8, 9 (the 32-bit
 *      formats, whose picture is 4-byte aligned, as malloc's blocks are). Put into it what
 *      pixels no frame covers should show (see "The picture").
 *   3. Per frame: GIF_query_dec_mem_frame (GIFD_END_OF_STREAM at the trailer), allocate the
 *      frame entries it requested, GIF_decoder_init_frame, GIF_decode(ctx, picture), which
 *      returns GIFD_FRAME_DONE. GIF_decode cannot see the picture's size: a picture smaller
 *      than the formula above is written past its end.
 *
 * ---- Call order (checked) ---------------------------------------------------------------
 * Block 0 records where the stream stands. Every exported call that reaches it (the setup and
 * frame calls, the stream readers, GIF_send_data, GIF_dispose_background, GIF_get_stream_info)
 * first checks that the context's state link is the record bound at mem_blocks[0].base and
 * otherwise refuses (GIFD_ERR_NULL_BLOCK; the void calls do nothing); the setup and frame calls
 * then refuse a call out of order with GIFD_ERR_CALL_ORDER.
 *
 *   call                     accepted when                           then
 *   GIF_query_dec_mem        always (starts afresh; the old stream's  state link null
 *                            blocks are not touched, they may be
 *                            freed)
 *   GIF_decoder_init         state link null: after the query        READY
 *   GIF_query_dec_mem_frame  READY, or a frame decoded               FRAME QUERIED (0),
 *                                                                    ENDED (12)
 *   GIF_decoder_init_frame   FRAME QUERIED                           FRAME READY
 *   GIF_decode               FRAME READY                             FRAME DECODED
 *
 * A frame call on a context whose state link is null (never initialised, or queried again)
 * returns GIFD_ERR_NULL_BLOCK. GIF_decoder_init on a context with a state link returns
 * GIFD_ERR_CALL_ORDER: only a new GIF_query_dec_mem starts another stream. It returns
 * GIFD_ERR_CALL_ORDER too, before any callback, on a context that no successful
 * GIF_query_dec_mem prepared (a zeroed one).
 *
 * Inside the callback. While the host's callback runs, whichever exported call made it (a
 * reader the host calls between the library's calls included), the stream is busy: every
 * setup, frame and reader call on the context is refused with GIFD_ERR_CALL_ORDER
 * (GIFD_ERR_NULL_BLOCK during GIF_query_dec_mem, which has no block 0 yet) and changes nothing,
 * GIF_dispose_background and GIF_send_data do nothing (GIF_send_data returns `out`), and the
 * running call goes on undisturbed. A callback
 * must not call GIF_query_dec_mem, free or move block 0: if it does, the running call finds,
 * when the callback returns, that its record is no longer bound where its entry says (or was
 * set up anew) and stops with GIFD_ERR_NULL_BLOCK, touching nothing more; that stream is gone
 * (query again).
 *
 * After each status:
 *   - Refusals: GIFD_ERR_NULL_BLOCK, GIFD_ERR_TARGET_SIZE, GIFD_ERR_OUTPUT_FORMAT,
 *     GIFD_ERR_ALIGNMENT, GIFD_ERR_CALL_ORDER, decided before the call reads or writes
 *     anything (a missing callback, read_data NULL, among them). Nothing was read or written;
 *     mend the cause and repeat the call (or make the right one). One refusal reads first,
 *     and only for a stream that changed since it was queried: GIF_decoder_init when the head
 *     read again has a global table that entry 1 (its base or its size) cannot take; the
 *     context is as it was, and the call is repeated on a restarted input, as every
 *     GIF_decoder_init is.
 *   - The same codes raised inside a call, once it has begun reading, are failures: the
 *     callback removed itself (read_data NULL at a later request: GIFD_ERR_NULL_BLOCK), or
 *     took the record away (see "Inside the callback").
 *   - GIFD_END_OF_STREAM and every failure (any other nonzero status of GIF_decoder_init or
 *     of a frame call, a status of the host's callback included) end the stream: from then on
 *     every frame call returns that same status and touches nothing, GIF_decoder_init returns
 *     GIFD_ERR_CALL_ORDER, and GIF_query_dec_mem on a restarted input starts afresh on the same
 *     context. A failed GIF_query_dec_mem leaves the memory table as it was.
 *   - GIF_decode returning GIFD_ERR_TRUNCATED, GIFD_ERR_LZW_CODE or a status of the host's
 *     callback has composed the pixels decoded before the break (the rows are composed while
 *     the frame decodes); the stream is over all the same. The callback's status always wins
 *     over what the bytes before it held: when they held an invalid code, the callback's
 *     status comes back and the pixels before the code are composed.
 *
 * ---- Blocks -----------------------------------------------------------------------------
 * Entries: 0 the stream record (the size requested, aligned for any object as malloc's blocks
 * are), 1 the global colour table when the stream has one, then the frame entries, so the
 * first frame entry is 1 without a global table and 2 with one (gct_flag != 0): index buffer
 * (frame width x height), sub-block buffer (256), LZW prefix table (8192, 16-bit aligned), LZW
 * suffix table (4096), LZW stack (4097), accumulators (12 x frame width / factor, 32-bit
 * aligned; may be 0 bytes) and, when the frame has one, its local colour table (6 to 768).
 * At most 9 entries are used; the tenth is never written. A block of size 0 still needs a
 * non-null base.
 * Sizes, in bytes, from the published fields (f the reduction factor, 1 at full size; F the
 * first frame entry):
 *   entry 0      the stream record: the same for every stream of a build, 19488 on ARM11
 *                (armel and armhf; 26656 in the size-first build, GIFDEC_SMALL) and 43152 on
 *                x86-64 in this version (read it from mem_blocks[0].size; it may change
 *                between versions, never between streams)
 *   entry 1      3 x 2^(gct_size + 1), 6..768, with a global table
 *   entry F      frame_width x frame_height of the descriptor (clipping to the screen does
 *                not shrink it), 0..32767 x 32767
 *   F+1 .. F+4   256, 8192, 4096, 4097: 16641 for every frame
 *   F+5          12 x (frame_width / f), truncated; 12 x frame_width at full size
 *   F+6          3 x 2^(lct_size + 1), 6..768, with a local table
 * The picture: scaled_width x scaled_height x bpp bytes (bpp under "The picture"); work it
 * out in size_t: it reaches 32767 x 32767 x 4 = 4294705156, beyond int32_t.
 * Worst case for a screen of W x H at factor f (scaled_width W / f, scaled_height H / f), for a
 * file whose frames lie within the screen: entry 0 + 768 + W x H + 16641 + 12 x (W / f) + 768
 * + (W / f) x (H / f) x bpp, the frame entries counted once as they may be freed between frames
 * (800 x 480 in RGB565 at full size on ARM11: 19488 + 768 + 384000 + 16641 + 9600 + 768 +
 * 768000 = 1199265). A frame's descriptor may claim more than the screen (up to 32767 x 32767
 * indices): a host that must bound its memory refuses a request above its budget.
 * Lifetimes: blocks 0 and 1 from GIF_decoder_init for as long as the host makes calls on
 * the stream (GIF_dispose_background and the calls after the end included), at the address
 * bound. The frame blocks from GIF_decoder_init_frame until that frame's GIF_decode has
 * returned (whatever its status), at the addresses bound; then they may be freed or reused for
 * the next frame (write their addresses again after every frame query: it sets them null).
 * The library checks each bound block's entry still holds its bound address before using it
 * (a moved block: GIFD_ERR_NULL_BLOCK, repeatable once put back); it cannot see a block freed
 * in place, so a host that frees block 0 sets mem_blocks[0].base to NULL or queries again,
 * and a host that frees the frame blocks after GIF_decode sets their entries to NULL (or makes
 * the next frame query) before it calls GIF_send_data. Nothing else reads or writes a frame's
 * blocks once its GIF_decode has returned or the stream is over.
 * The library takes every block to be the size it requested for it and reads mem_count and
 * the sizes back only to refuse, in GIF_decoder_init: mem_count (1 or 2 after a successful
 * GIF_query_dec_mem) names the entries whose bases must be set, and entry 0's size must be at
 * least the record's (GIFD_ERR_CALL_ORDER otherwise: no query prepared the table); entry 1's
 * size must take the global table of the head read again (the restarted input must be the
 * stream queried). The frame calls keep their own count of the entries they requested.
 * Allocate at least the size requested.
 *
 * ---- Memory limits ------------------------------------------------------------------------
 * The library cannot refuse what the format allows, and a small file can ask for a lot: a
 * 33-byte file (a 1 x 1 screen, one 32767 x 32767 frame) requests an index buffer of
 * GIF_MAX_INDEX_BUFFER_BYTES (32767 x 32767 = 1,073,676,289 bytes); a 32767 x 32767 screen
 * needs a picture of 3,221,028,867 bytes at 3 bytes a pixel and GIF_MAX_PICTURE_BYTES
 * (32767 x 32767 x 4) with the 32-bit formats, more than INT32_MAX. Compute every size in
 * size_t (never int32: the picture's product overflows it) and check it against a limit of
 * your own before allocating; refusing a block (not calling the setup call) is always safe.
 * The gifdec tool's --limit MIB option (its host layer's limit, checked before it allocates)
 * is the example.
 *
 * ---- The picture ------------------------------------------------------------------------
 * scaled_width x scaled_height pixels in output_format. Row y starts at byte y x stride, where
 * the stride is GIF_decode_options.picture_stride when the host set one, else the packed row
 * (no padding): scaled_width x bpp, bpp 2 for the 565 and 555 formats, 4 for GIF_OUT_XRGB8888
 * and GIF_OUT_ARGB8888, 3 for the others. The picture then takes
 * stride x (scaled_height - 1) + scaled_width x bpp bytes (no bytes at all without pixels);
 * the bytes between one row's last pixel and the next row's start are never read or written.
 * A picture of 4-byte pixels starts at a 4-byte aligned address (malloc's and mmap's are);
 * GIF_decode refuses another with GIFD_ERR_ALIGNMENT. The same buffer for every GIF_decode of
 * the stream. The library never clears it: before the first frame it holds what the host put
 * there, and every pixel no frame covers keeps that. A frame is drawn over what earlier frames
 * left, only inside its own rectangle clipped to the picture; disposal method 2 restores the
 * frame's rectangle to the background at the start of the next GIF_decode (with
 * GIF_decode_options.default_color where the default colour applies). Disposal method 3 is the
 * host's: see "Disposal 3" below.
 *
 * At full size the library reads nothing of the picture. Reduced by f (scale_enable), it reads
 * the picture where it blends: each f x f square of the frame holding n opaque pixels (decoded,
 * not the transparent index) of the f x f becomes, per channel,
 *     (the sum of the opaque pixels' 8-bit channel values + (f x f - n) x d) / (f x f),
 * truncated, where d is that channel of the picture pixel under the square widened to 8 bits
 * by repeating its top bits (a 5-bit v: v << 3 | v >> 2; a 6-bit v: v << 2 | v >> 4; the
 * 666 formats' v & 0xFC: v | v >> 6), and the result is encoded as a colour table entry of
 * that colour is. So what is not drawn shows what lies under it: a square with no opaque pixel
 * keeps the picture's bytes exactly as they were, and a square of f x f opaque pixels does not
 * read the picture. Example: f = 2, opaque red and blue over a picture pixel (10, 20, 30), two
 * transparent pixels: ((255 + 2 x 10) / 4, (0 + 2 x 20) / 4, (255 + 2 x 30) / 4) = (68, 10, 78).
 * With GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK (formats 0..8) the older rule holds instead:
 * transparent and undecoded pixels count as black and every square that holds a decoded pixel
 * is overwritten, so the picture is not read.
 *
 * GIF_OUT_XRGB8888 is GIF_OUT_RGB888's picture with each pixel widened to a word 0xFFRRGGBB
 * (restores and reduced squares included).
 * GIF_OUT_ARGB8888 is the browser's view, premultiplied: zero the picture first (transparent),
 * and it stays 0x00000000 wherever no frame draws. A frame's colour is 0xFFRRGGBB; a
 * transparent index, or a pixel the code stream never reached, keeps what the picture holds;
 * disposal method 2 (and GIF_dispose_background) restores to 0x00000000. Reduced, it blends as
 * above with alpha as a fourth channel (255 for an opaque pixel), whatever the flags, so no
 * channel exceeds alpha.
 *
 * ---- Disposal 3: a player's recipe -------------------------------------------------------
 * Disposal 3 ("restore to previous") is left to the host, which needs to keep only the frame's
 * rectangle, never the whole picture. After GIF_decoder_init_frame, GIF_get_frame_info gives
 * the frame's facts. When the frame has disposal_method 3:
 *   1. if restore_pending, call GIF_dispose_background(ctx, picture) first: it performs the
 *      previous frame's disposal-2 restore that GIF_decode would do first (GIF_decode then
 *      restores again, which changes nothing: the restore only fills);
 *   2. save the rectangle picture_left, picture_top, picture_width x picture_height of the
 *      picture (rows at the picture's stride);
 *   3. GIF_decode, show the picture;
 *   4. put the saved rectangle back, before the next GIF_decode.
 * Frames of other disposal methods need nothing saved.
 *
 * ---- A player's loop and a missing trailer -------------------------------------------------
 * GIF_get_stream_info's loop_count: with has_loop_extension 0 the animation plays once; with a
 * loop count of 0 it repeats forever; with N (1..65535) it plays N + 1 times in all (the first
 * play and N repeats), as browsers play it. A host replays by querying again on a restarted
 * input (GIF_query_dec_mem), or by keeping the decoded frames.
 * GIFD_ERR_TRUNCATED from GIF_query_dec_mem_frame after one or more whole frames (each
 * GIF_decode returned GIFD_FRAME_DONE) means the file stops where its trailer should be: show
 * the frames decoded and treat it as the end of a complete stream, as browsers do. From
 * GIF_decode it means the frame broke off: what was decoded is composed and may be shown.
 *
 * ---- Where the rules live (for maintainers) ----------------------------------------------
 * Each rule this manual states is written once in the sources: the call order and the one
 * check of block 0 in src/record/call_order.h; what a frame without a graphic control extension
 * gets in take_graphic_control (src/setup/frame_setup.cpp); the LZW code stream's rules in
 * src/decode/lzw_rules.h, its results mapped to these statuses in one table; the interlace
 * passes in src/decode/interlace_geometry.h; the reduction factor and the frame's rectangle on
 * the picture in src/decode/picture_rect.h (the host layer compiles the same code), the row stride
 * in src/decode/picture_stride.h; the reduced rules in src/decode/compose_reduced.cpp; the pixel
 * layouts (and their widening back to 8-bit channels) in src/pixels/pixel_layout.h; the decode
 * options in src/setup/decode_options.cpp, the frame facts in src/setup/frame_info.cpp, the
 * status texts in src/setup/status_text.cpp; the stream facts in src/setup/stream_info.cpp; which
 * form of the hot loops a target gets in src/target_forms.h. Internals are in the C++
 * namespace gif_dec: a static link adds no other global name than the ones declared here.
 *
 * ---- Reaching host data from the callback -------------------------------------------------
 * There is no user pointer: embed the context as the FIRST member of a host struct, and cast
 * the context the callback receives back to that struct.
 *
 *     struct my_host {
 *         GIF_decoder_context ctx;   (first member)
 *         FILE *file;
 *         uint8_t buffer[4096];
 *     };
 *     static int32_t my_read(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
 *         struct my_host *h = (struct my_host *)ctx;
 *         *data = h->buffer;
 *         *size = (int32_t)fread(h->buffer, 1, sizeof h->buffer, h->file);
 *         return ferror(h->file) ? 1000 : 0;   (1000: a status of the host's own)
 *     }
 *     ...  struct my_host h = {0};  h.ctx.read_data = my_read;  GIF_query_dec_mem(&h.ctx);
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

/* ---- Status codes: name, value, message ---------------------------------------------------
 * Besides these, any nonzero status the host's callback returns comes back unchanged from the
 * call that was reading (choose codes of your own that none of these equals). */

enum {
    GIFD_OK = 0,                    /* success */
    GIFD_FRAME_DONE = 1,            /* frame decoded (GIF_decode's success) */
    GIFD_END_OF_STREAM = 12,        /* end of the stream (trailer reached) */
    GIFD_ERR_COLOR_COMPONENTS = 51, /* colour component count outside 0 to 3 (read_rgb) */
    GIFD_ERR_NULL_BLOCK = 54,       /* a memory block, the callback or the picture is missing,
                                       or a block moved (a null context too) */
    GIFD_ERR_SIGNATURE = 57,        /* not a GIF file (bad signature): not GIF87a / GIF89a */
    GIFD_ERR_HEIGHT = 58,           /* the screen height is 0 or above 32767 */
    GIFD_ERR_WIDTH = 59,            /* the screen width is 0 or above 32767 */
    GIFD_ERR_NO_IMAGE_DATA = 60,    /* a frame has no image data (empty first sub-block) */
    GIFD_ERR_CODE_SIZE = 61,        /* a frame's LZW minimum code size is invalid (not 2..11) */
    GIFD_ERR_GCE_SIZE = 62,         /* a graphic control extension has a block size other
                                       than 4 */
    GIFD_ERR_TRUNCATED = 63,        /* the file ends before its trailer */
    GIFD_ERR_TARGET_SIZE = 64,      /* the fit size has a width or height of 0 */
    GIFD_ERR_LZW_CODE = 65,         /* invalid LZW code in the image data */
    GIFD_ERR_OUTPUT_FORMAT = 66,    /* unknown output format (not 0..9) */
    GIFD_ERR_FRAME_SIZE = 67,       /* a frame's width or height is above 32767 */
    GIFD_ERR_ALIGNMENT = 68,        /* a memory block, or a picture of 4-byte pixels, is not
                                       aligned for what it holds */
    GIFD_ERR_BLOCK_TYPE = 69,       /* unknown block type in the stream */
    GIFD_ERR_CALL_ORDER = 70,       /* call out of order */
    GIFD_ERR_RECORD_SIZE = 71,      /* a record's size field is smaller than the library
                                       needs (GIF_get_stream_info, GIF_get_frame_info,
                                       GIF_set_decode_options) */
    GIFD_ERR_OPTION = 72            /* an option's value is not one the library accepts
                                       (GIF_set_decode_options; GIF_decode when the stored
                                       picture_stride does not suit the output format) */
};

/* ---- Output pixel formats: the value of output_format and the index of both writer tables -- */

/* The 16-bit formats are stored little-endian on every machine, whatever its own byte order: low
   byte at the lower address, so RGB565's default colour (236, 233, 216) is the bytes 5B EF, the
   value 0xEF5B read byte by byte (a big-endian machine reading it as a uint16_t gets 0x5BEF). */
enum {
    GIF_OUT_RGB888 = 0,   /* 3 bytes: R, G, B */
    GIF_OUT_RGB565 = 1,   /* 16-bit little-endian: R5 G6 B5 */
    GIF_OUT_RGB555 = 2,   /* 16-bit little-endian: R5 G5 B5, bit 0 always 0 */
    GIF_OUT_RGB666 = 3,   /* 3 bytes: R & 0xFC, G & 0xFC, B & 0xFC */
    GIF_OUT_BGR888 = 4,   /* 3 bytes: B, G, R */
    GIF_OUT_BGR565 = 5,   /* 16-bit little-endian: B5 G6 R5 */
    GIF_OUT_BGR555 = 6,   /* 16-bit little-endian: B5 G5 R5, bit 0 always 0 */
    GIF_OUT_BGR666 = 7,   /* 3 bytes: B & 0xFC, G & 0xFC, R & 0xFC */
    GIF_OUT_XRGB8888 = 8, /* 32-bit word 0xFFRRGGBB in the machine's byte order (B, G, R, 0xFF
                             in memory on little-endian): RGB888's pixels, alpha 0xFF */
    GIF_OUT_ARGB8888 = 9  /* 32-bit word 0xAARRGGBB, premultiplied, in the machine's byte
                             order: the browser's view (never-drawn and disposal-2 areas
                             transparent, 0x00000000) */
};

/* Bytes of one pixel of output format `format`: 2 for the 565 and 555 formats, 3 for the 888
 * and 666 ones, 4 for the 32-bit ones, 0 for a code outside 0..9. The library sizes and walks
 * pictures by this rule; size a picture, a row or a saved rectangle by it too. `format` is
 * evaluated more than once. */
#define GIF_BYTES_PER_PIXEL(format)                                                                \
    ((format) == GIF_OUT_RGB565 || (format) == GIF_OUT_RGB555 || (format) == GIF_OUT_BGR565 ||     \
             (format) == GIF_OUT_BGR555                                                            \
         ? 2                                                                                       \
     : (format) == GIF_OUT_XRGB8888 || (format) == GIF_OUT_ARGB8888 ? 4                            \
     : (format) >= GIF_OUT_RGB888 && (format) <= GIF_OUT_BGR666     ? 3                            \
                                                                    : 0)

/* Entries of the exported writer tables: formats 0..7 (the 32-bit formats have no exported
 * row writers). */
#define GIF_WRITER_TABLE_ENTRIES 8

#define GIF_MEM_TABLE_ENTRIES 10

/* The largest requests a valid file can make (see "Memory limits"): a frame of 32767 x 32767
 * pixels has an index buffer of GIF_MAX_INDEX_BUFFER_BYTES (1,073,676,289), and a screen of
 * 32767 x 32767 a picture of up to GIF_MAX_PICTURE_BYTES (4,294,705,156) with the 32-bit
 * formats, 3,221,028,867 with the 3-byte ones: more than INT32_MAX, less than SIZE_MAX on a
 * 32-bit machine. */
#define GIF_MAX_DIMENSION 32767
#define GIF_MAX_INDEX_BUFFER_BYTES ((size_t)GIF_MAX_DIMENSION * (size_t)GIF_MAX_DIMENSION)
#define GIF_MAX_PICTURE_BYTES (GIF_MAX_INDEX_BUFFER_BYTES * (size_t)4)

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

/* The pull callback, the context's read_data. Store the address and the byte count of the next
 * buffer of the stream into *input_data and *input_size and return 0; a count of 0 means the
 * input has ended (the call that needed a byte returns GIFD_ERR_TRUNCATED). Or return a nonzero
 * status of the host's own, which the library passes up unchanged. The buffer must stay
 * readable and unchanged until the library calls the callback again. It is called only from
 * inside the library's calls, on the calling thread, when the last buffer is used up. It may
 * read the context; it must not call GIF_query_dec_mem, and the other setup and decode calls
 * refuse from inside it, the stream readers too (GIFD_ERR_CALL_ORDER, or GIFD_ERR_NULL_BLOCK
 * during the query; see "Inside the callback"). Pieces of any length from 1 byte up. */
typedef int32_t (*GIF_read_data_fn)(const uint8_t **input_data, int32_t *input_size,
                                    struct GIF_decoder_context *ctx);

/* The host-owned decoder context. For each field: who writes it, from which call on it is
 * valid, units and range. The library reads the host's settings (marked "host"), its own
 * records in block 0, and the published values a function names under "Honours" below, each
 * as a value, never as a bound: a size, rectangle or row length larger than what the library
 * bound is clipped to it, an index past the table read falls back to the default colour, and
 * nothing is read or written outside a block it bound or the picture it knows. Every other
 * field (mem_count and the entries' sizes among them) is published for the host, which may
 * overwrite it without effect, with exceptions that can only refuse: GIF_decoder_init reads
 * mem_count and entry 0's size to refuse a table no successful query wrote (which could give
 * the record too small a block 0), and compares entry 1's size with the global table of the
 * stream it reads again (a refusal when the table is larger), so that a restart on another
 * stream never writes past the block granted. */
typedef struct GIF_decoder_context {
    int32_t mem_count; /* query calls: entries of mem_blocks in use, 1..9 (never read back) */
    GIF_mem_block mem_blocks[GIF_MEM_TABLE_ENTRIES]; /* query calls; `base` by the host */
    int32_t output_format;    /* host: GIF_OUT_* (0..9), read by every GIF_decode and by
                                 GIF_dispose_background */
    int32_t scale_enable;     /* host, read by GIF_decoder_init: nonzero to reduce the picture by
                                 the smallest integer factor that fits out_width x out_height */
    uint16_t out_width;       /* host, read by GIF_decoder_init when scale_enable: pixels, >= 1 */
    uint16_t out_height;      /* host, likewise */
    int16_t screen_width;     /* GIF_decoder_init: logical screen width, 1..32767 pixels */
    int16_t screen_height;    /* GIF_decoder_init: logical screen height, 1..32767 pixels */
    int16_t scaled_width;     /* GIF_decoder_init: picture width, screen_width / factor, 0..32767;
                                 the restore's row length (honoured, clipped) */
    int16_t scaled_height;    /* GIF_decoder_init: picture height, screen_height / factor */
    uint8_t color_resolution; /* GIF_decoder_init: 0..7, from the screen descriptor */
    uint8_t background_index; /* GIF_decoder_init: 0..255, index into the global table; the
                                 restore's colour (honoured, bounded by the table read) */
    uint8_t aspect_ratio;     /* GIF_decoder_init: the descriptor's byte as stored */
    uint8_t gct_size;         /* GIF_decoder_init: 0..7, table of 2^(gct_size+1) entries */
    uint8_t gct_sort;         /* GIF_decoder_init: 0 or 8 (the bit in its place) */
    uint8_t color_resolution_copy; /* GIF_decoder_init: the same as color_resolution */
    uint8_t gct_flag;              /* GIF_decoder_init: 128 with a global table, else 0; 0
                                      makes the restore use the default colour */
    int16_t frame_left;           /* GIF_decode: the latest frame's left edge, logical-screen pixels
                                     (negative: a stream value of 32768 or more) */
    int16_t frame_top;            /* GIF_decode: its top edge, likewise */
    int16_t frame_left_scaled;    /* GIF_decoder_init_frame: the frame's left / factor */
    int16_t frame_top_scaled;     /* GIF_decoder_init_frame: the frame's top / factor */
    int16_t frame_width;          /* GIF_decode: the latest frame's width, 0..32767 pixels */
    int16_t frame_height;         /* GIF_decode: its height, 0..32767 pixels. The four: the
                                     restore's rectangle, width and height GIF_send_data's
                                     geometry (honoured, clipped) */
    int16_t scaled_screen_width;  /* GIF_decoder_init_frame: the same as scaled_width */
    int16_t scaled_screen_height; /* GIF_decoder_init_frame: the same as scaled_height */
    uint8_t lct_size;             /* GIF_decoder_init_frame: 0..7, the local table's size field */
    uint8_t interlace;          /* GIF_decoder_init_frame: 1 when the frame's rows are interlaced */
    uint8_t lct_flag;           /* GIF_decoder_init_frame: 1 when the frame has a local table;
                                   0 makes GIF_decode use the global one (honoured) */
    uint8_t transparent_flag;   /* GIF_decode: 1 when the latest frame has a transparent index;
                                   nonzero: the restore uses the default colour */
    uint8_t user_input_flag;    /* GIF_decoder_init_frame: the graphic control's user input bit */
    uint8_t disposal_method;    /* GIF_decoder_init (0), GIF_decode: the latest frame's, 0..7;
                                   2 when GIF_decode starts: the restore (honoured) */
    uint16_t delay_time;        /* GIF_decoder_init_frame: hundredths of a second */
    int16_t transparent_index;  /* GIF_decoder_init_frame: 0..255, used when transparent_flag;
                                   read by GIF_decode (honoured, outside 0..255: none) */
    uint16_t loop_count;        /* GIF_decoder_init_frame: from a NETSCAPE2.0 / ANIMEXTS1.0
                                   extension, 0 = forever; 0 when the stream has none */
    int32_t interlace_pass;     /* GIF_decoder_init_frame (0), GIF_decode: pass of interlaced
                                   placement, 0..3, 4 when the frame is complete */
    int32_t interlace_pos;      /* GIF_decode: next interlaced position in the index buffer;
                                   both read and written by GIF_send_data (bounded) */
    GIF_read_data_fn read_data; /* host: the pull callback, set before GIF_query_dec_mem */
    gif_stream_state *state;    /* library: null after GIF_query_dec_mem, block 0 from
                                   GIF_decoder_init on; the host never writes it (only by
                                   zeroing a fresh context) */
    int32_t frame_number;       /* GIF_decoder_init (-1), GIF_decode (+1): 0-based latest frame */
    int32_t frame_aux;          /* GIF_query_dec_mem_frame: always 0 (reserved) */
} GIF_decoder_context;

/* Row writer types: index rows through a colour table, and rows of averaged colour planes. */
typedef const uint8_t *(*GIF_merge_fn)(const uint8_t *indices, const uint8_t *color_table,
                                       int32_t transparent_key, void *dest, int32_t count);
typedef int32_t (*GIF_convert_fn)(const int32_t *planes, void *dest, int32_t count);

/* ---- Setup and decoding ------------------------------------------------------------------
 * Every call here returns GIFD_ERR_NULL_BLOCK for a null context and touches nothing.
 * "Honours" lists the fields a call reads besides its own records, and how each is bounded. */

/* Reads the signature, the version and the logical screen descriptor (13 bytes) into a record
 * of its own and writes the stream requests: mem_count 1 or 2, entry 0 the stream record and,
 * with a global table, entry 1 (3 x 2^(gct_size+1) bytes); attr1 0, attr2 2, base null. The
 * state link is null afterwards. It also publishes screen_width and screen_height, so that a
 * host can choose out_width / out_height from them (GIF_get_stream_info gives the same);
 * nothing else is written, the rest of the screen is published by init.
 * Requires: read_data set, the input at the stream's first byte. Any state.
 * Returns: GIFD_OK; GIFD_ERR_NULL_BLOCK (null read_data, nothing read); GIFD_ERR_SIGNATURE,
 * GIFD_ERR_WIDTH, GIFD_ERR_HEIGHT, GIFD_ERR_TRUNCATED, or the callback's status, each with the
 * memory table as it was. May always be called again (on a restarted input).
 * Honours: read_data. */
GIF_DEC_API int32_t GIF_query_dec_mem(GIF_decoder_context *ctx);

/* Binds block 0 (and the global table's block 1), reads the head again and checks the
 * signature again (the input must have been restarted), reads the global colour table, fixes
 * the reduction factor and publishes the screen: screen_width .. gct_flag, scaled_width,
 * scaled_height, frame_number -1, disposal_method 0.
 * Requires: a successful GIF_query_dec_mem, every requested entry's base set to a block of
 * the size requested (block 0 aligned for any object; block 1 needs no alignment), the input
 * restarted at the first byte of the stream queried, scale_enable, out_width, out_height set.
 * Returns: GIFD_OK (state READY). Refusals, decided before it reads or changes anything (no
 * callback is made): GIFD_ERR_CALL_ORDER (a stream is bound: query first; or no successful
 * query wrote the table: mem_count not 1 or 2, or entry 0's size smaller than the record the
 * query requests), GIFD_ERR_NULL_BLOCK (null read_data, a null base among entries 0 to
 * mem_count - 1), GIFD_ERR_ALIGNMENT, GIFD_ERR_TARGET_SIZE (scale_enable with a target of 0).
 * Refusal once the head is read: GIFD_ERR_NULL_BLOCK (the head has a global table the query
 * did not see, or a larger one: block 1 null or entry 1's size smaller than that table;
 * another stream than the one queried; repeat on a restarted input). Failures, the stream is
 * over: GIFD_ERR_SIGNATURE, GIFD_ERR_WIDTH, GIFD_ERR_HEIGHT, GIFD_ERR_TRUNCATED, the
 * callback's status.
 * Honours: read_data, scale_enable, out_width, out_height, mem_count and entry 0's size (only
 * to refuse), the bases of entries 0 and 1, and entry 1's size as the most the global table
 * may take (not the other sizes). */
GIF_DEC_API int32_t GIF_decoder_init(GIF_decoder_context *ctx);

/* Reads the stream up to the next image descriptor (taking in graphic control and application
 * extensions, skipping comments, plain text, unknown extensions and zero bytes) and writes the
 * frame requests from the first frame entry on; frame_aux 0. At the trailer nothing is
 * requested. Entries 0 and 1 are not touched.
 * Requires: READY (after GIF_decoder_init) or the previous frame decoded.
 * Returns: GIFD_OK (FRAME QUERIED); GIFD_END_OF_STREAM (the stream is over, mem_count as it
 * was). Refusals: GIFD_ERR_NULL_BLOCK (no stream bound, or block 0 moved), GIFD_ERR_CALL_ORDER.
 * Refusal: GIFD_ERR_NULL_BLOCK also for a null read_data.
 * Failures, the stream is over, memory table as it was: GIFD_ERR_GCE_SIZE,
 * GIFD_ERR_BLOCK_TYPE, GIFD_ERR_FRAME_SIZE, GIFD_ERR_TRUNCATED, the callback's status. Once the
 * stream is over it returns the status that ended it. From here on the last frame's index
 * buffer is no longer the host's to place pixels into (GIF_send_data).
 * Honours: read_data. */
GIF_DEC_API int32_t GIF_query_dec_mem_frame(GIF_decoder_context *ctx);

/* Binds the frame blocks, reads the local colour table and publishes the frame set up:
 * interlace, interlace_pass 0, lct_flag, lct_size, user_input_flag, delay_time,
 * transparent_index, loop_count, scaled_screen_width/height, frame_left/top_scaled.
 * Graphic control: a frame takes its own extension's values; a frame without one gets no
 * transparency, disposal 0, no user input and a delay of 10 (the first frame of a stream: 0).
 * Requires: FRAME QUERIED; every frame entry's base set (the prefix table 16-bit and the
 * accumulators 32-bit aligned); the input untouched since the query.
 * Returns: GIFD_OK (FRAME READY). Refusals: GIFD_ERR_NULL_BLOCK (null read_data, a null base
 * among the entries the query requested, block 0 or 1 moved), GIFD_ERR_ALIGNMENT,
 * GIFD_ERR_CALL_ORDER. Failures, the stream is over: GIFD_ERR_TRUNCATED, the callback's status
 * (while the local table is read). Once the stream is over it returns the status that ended
 * it.
 * Honours: read_data, the bases of the frame entries (the count is the library's own). */
GIF_DEC_API int32_t GIF_decoder_init_frame(GIF_decoder_context *ctx);

/* Restores the previous frame to the background when the context holds its disposal method
 * as 2 (exactly as GIF_dispose_background does, on the frame the context describes), decodes
 * the frame's image data and composes it into `picture` (see "The picture"); publishes
 * frame_number + 1, frame_left/top/width/height, transparent_flag, disposal_method,
 * interlace_pass/pos.
 * Requires: FRAME READY; read_data set; output_format 0..9; the stream and frame blocks where
 * they were bound; `picture` of scaled_width x scaled_height pixels at the stride set (see
 * "The picture" for its size), the same for the whole stream, 4-byte aligned in formats 8
 * and 9. A picture of no pixels (scaled_width or
 * scaled_height 0) is never written and may be null.
 * Returns: GIFD_FRAME_DONE (FRAME DECODED). Refusals: GIFD_ERR_NULL_BLOCK (null read_data,
 * null picture of some pixels, a block moved), GIFD_ERR_OUTPUT_FORMAT, GIFD_ERR_ALIGNMENT
 * (a misaligned picture of 4-byte pixels), GIFD_ERR_CALL_ORDER, GIFD_ERR_OPTION (the stored
 * picture_stride is below scaled_width x bpp of output_format, or not a multiple of 4 for
 * formats 8 and 9: output_format changed since GIF_set_decode_options).
 * Failures, the stream is over: GIFD_ERR_CODE_SIZE, GIFD_ERR_NO_IMAGE_DATA, GIFD_ERR_LZW_CODE
 * and GIFD_ERR_TRUNCATED (both after composing what was decoded), the callback's status (also
 * after composing what was decoded; it wins over a bad code in the bytes before it). The rows
 * are composed as the code stream completes them, so the picture changes during the call
 * (the callback may see some rows of the frame drawn). Once the stream is over
 * it returns the status that ended it.
 * Honours: read_data, output_format, the options stored by GIF_set_decode_options; for the
 * restore, disposal_method and everything
 * GIF_dispose_background honours, as the previous GIF_decode left them or the host wrote
 * them; for the frame, lct_flag (1: the frame's local table when it has one, else the global
 * one; 0: the global one) and transparent_index (used when the frame has a transparent colour;
 * outside 0..255 no pixel is transparent), as GIF_decoder_init_frame left them or the host
 * wrote them. The frame's rectangle, interlacing and table sizes are the library's records of
 * the frame setup bound (interlace and screen_width are published only: the frame is decoded
 * and placed as its descriptor says). */
GIF_DEC_API int32_t GIF_decode(GIF_decoder_context *ctx, uint8_t *picture);

/* Interlaced placement: places `count` pixels, taken from pixels[count - 1] down to pixels[0],
 * into the index buffer of the frame last set up for decoding, at interlace_pos of a frame of
 * frame_width x frame_height pixels in pass interlace_pass, moving to the next row of the pass
 * by row_skip[pass] rows and to the next pass's first_row[pass]; stores the pass and position
 * back and returns the address of the next pixel (base + interlace_pos; base + width x height
 * once the last pass is done; `out` when nothing is placed). GIF_decode does not call it: it
 * decodes an interlaced frame in stream order into the index buffer and leaves
 * interlace_pass / interlace_pos as placing every decoded pixel here would have. At full size
 * it composes each decoded row straight into its display row of the picture and the index
 * buffer keeps the stream order (the j-th row decoded at row j); reduced (factor 2 or
 * more), it moves the rows to their display places in the buffer before composing them.
 * Honours: frame_width, frame_height, interlace_pass, interlace_pos, as given; a width or
 * height larger than the bound frame's is clipped to it, so every pixel lands inside the
 * index buffer; a pass outside 0..3, a position outside the (clipped) frame, a size of 0 or
 * less, a count of 0 or less, or a null pixels or table pointer places nothing.
 * Writes only after the frame's GIF_decode, until the next frame query, while the first frame
 * entry still holds the index buffer's address: a host that frees the frame blocks after
 * GIF_decode sets that entry to NULL first, and the call then writes nothing. It writes
 * nothing either with a null context, block 0 not bound, or from inside the host's callback
 * (whichever call made it: see "Inside the callback"). */
GIF_DEC_API uint8_t *GIF_send_data(GIF_decoder_context *ctx, uint8_t *out, int32_t count,
                                   const uint8_t *pixels, const uint8_t *row_skip,
                                   const uint8_t *first_row);

/* Fills the rectangle the context's frame_left/top/width/height describe (as GIF_decode left
 * them: the latest frame, or as the host wrote them), mapped by the reduction factor and
 * clipped to the picture, with the background colour in output_format: entry
 * background_index of the global table, or red 236 green 233 blue 216 when transparent_flag
 * is set, gct_flag is 0, the stream has no global table or the index lies past the table the
 * library read (that colour is GIF_decode_options.default_color when the host set one); in
 * GIF_OUT_ARGB8888 with 0x00000000 (transparent) whatever the background. Rows are the stored
 * picture_stride apart when one is set (see "The picture"), else scaled_width pixels.
 * GIF_decode does this itself for disposal 2. It only fills: called twice, or before a
 * GIF_decode that restores the same rectangle, it leaves what one call leaves (the disposal 3
 * recipe relies on it); it reads nothing of the stream and changes no record.
 * Honours: frame_left, frame_top, frame_width, frame_height, transparent_flag, gct_flag,
 * background_index, scaled_width, output_format, as given; the table is the one read (its
 * size the stream's, whatever gct_size says), the rectangle is clipped to the picture the
 * library knows, and scaled_width to 0 .. the picture's width (0 or less: nothing is filled).
 * Requires a bound stream (from GIF_decoder_init on, also once it is over) with blocks 0 and 1
 * where they were bound; otherwise, with a null context or picture, an unknown format, a
 * misaligned picture of 4-byte pixels, a stored picture_stride that does not suit
 * output_format (as GIF_decode refuses it), or from inside the callback, it does nothing. */
GIF_DEC_API void GIF_dispose_background(const GIF_decoder_context *ctx, uint8_t *picture);

/* ---- Stream facts ------------------------------------------------------------------------
 * What the library has read of the stream so far, from its own records. The caller sets
 * `size` to sizeof(GIF_stream_info); the library fills the fields that fit in `size` bytes
 * (a later, larger record keeps these fields first) and leaves the rest. */
typedef struct GIF_stream_info {
    uint32_t size;              /* caller: sizeof(GIF_stream_info), at least
                                   GIF_STREAM_INFO_MIN_SIZE */
    int32_t screen_width;       /* logical screen, 1..32767 pixels: from a successful
                                   GIF_query_dec_mem on (before GIF_decoder_init) */
    int32_t screen_height;      /* likewise */
    int32_t has_loop_extension; /* 1 once a NETSCAPE2.0 / ANIMEXTS1.0 extension with a loop
                                   sub-block has been read, else 0 */
    int32_t loop_count;         /* that extension's stored count (the last one read, as
                                   browsers take it): 0 = forever; 0 without one */
    /* Fields below: filled when `size` reaches them (later records keep this order). */
    int32_t frame_pixels_decoded; /* pixels of the latest GIF_decode's frame that its code stream
                                     reached and the picture shows, in stream order (a
                                     sequential frame's first rows and a prefix of the next; an
                                     interlaced frame's rows in interlaced order, placed as
                                     interlace_pass / interlace_pos say): 0..frame width x
                                     height; 0 before any decode and after a GIF_decode that
                                     drew nothing */
} GIF_stream_info;

/* The bytes of the five fields above: the smallest record any version of the library fills. */
#define GIF_STREAM_INFO_MIN_SIZE 20u

/* Fills *info from the library's own records of the stream: valid after a successful
 * GIF_query_dec_mem and after every later call, also once the stream is over.
 * Returns: GIFD_OK; GIFD_ERR_NULL_BLOCK (null ctx or info, block 0 moved);
 * GIFD_ERR_RECORD_SIZE (info->size below GIF_STREAM_INFO_MIN_SIZE, nothing written);
 * GIFD_ERR_CALL_ORDER (no successful query yet, or from inside the callback). Reads nothing
 * of the stream and changes nothing. */
GIF_DEC_API int32_t GIF_get_stream_info(const GIF_decoder_context *ctx, GIF_stream_info *info);

/* ---- Decode options ----------------------------------------------------------------------
 * Settings a host may give from a successful GIF_decoder_init on, in a record in the style of
 * GIF_stream_info: the caller's `size` first, a larger record's tail ignored. The library keeps
 * its own copy in block 0; writing the record after the call changes nothing, only another call
 * does. Without the call every option has its default. */
typedef struct GIF_decode_options {
    uint32_t size;          /* caller: sizeof(GIF_decode_options), at least
                               GIF_DECODE_OPTIONS_MIN_SIZE */
    int32_t picture_stride; /* bytes from the start of one picture row to the start of the
                               next: 0 (the default) = packed, scaled_width x bpp; otherwise at
                               least scaled_width x bpp of output_format, a multiple of 4 for
                               formats 8 and 9, and stride x (scaled_height - 1) + the row's
                               bytes within SIZE_MAX; honoured by GIF_decode and
                               GIF_dispose_background */
    uint32_t default_color; /* 0x00RRGGBB (the top byte ignored): the colour a restore fills
                               with where the default colour applies (a frame with a
                               transparent colour, a stream without a global table, an index
                               past it), formats 0..8; GIF_OUT_ARGB8888 keeps 0x00000000.
                               0xECE9D8 (red 236, green 233, blue 216) until set */
    uint32_t flags;         /* GIF_OPTION_* bits; 0 by default */
} GIF_decode_options;

/* The bytes of the four fields above: the smallest record any version of the library takes. */
#define GIF_DECODE_OPTIONS_MIN_SIZE 16u

/* The older reduced rule, formats 0..8 (see "The picture"): transparent and undecoded pixels
 * of a square count as black and the reduced rectangle is overwritten. GIF_OUT_ARGB8888
 * blends whatever the flags. No effect at full size. */
#define GIF_OPTION_REDUCED_TRANSPARENT_AS_BLACK 0x1u
/* Reserved for a later version (a smaller working set): refused with GIFD_ERR_OPTION now. */
#define GIF_OPTION_LOW_MEMORY 0x2u

/* Checks *options against the stream and, when every field is accepted, stores them; the
 * next GIF_decode and GIF_dispose_background use them (changeable between frames: a stride or
 * format change between frames is the host's to make consistent with its picture).
 * Requires: a bound stream from a successful GIF_decoder_init on (also between frames and once
 * the stream is over), output_format set as it will be decoded.
 * Returns: GIFD_OK. Refusals, nothing stored: GIFD_ERR_NULL_BLOCK (null ctx or options,
 * block 0 moved), GIFD_ERR_CALL_ORDER (no GIF_decoder_init since the query or ever: the state
 * link is null; or from inside the callback), GIFD_ERR_RECORD_SIZE (options->size below
 * GIF_DECODE_OPTIONS_MIN_SIZE), GIFD_ERR_OUTPUT_FORMAT (output_format not 0..9, with a stride
 * to check), GIFD_ERR_OPTION (a negative stride, one below the packed row, not a multiple of 4
 * in formats 8 and 9, a picture beyond SIZE_MAX; an unknown flag bit or
 * GIF_OPTION_LOW_MEMORY). Reads nothing of the stream.
 * Honours: output_format (to check the stride; GIF_decode checks it again). */
GIF_DEC_API int32_t GIF_set_decode_options(GIF_decoder_context *ctx,
                                           const GIF_decode_options *options);

/* ---- Frame facts -------------------------------------------------------------------------
 * The frame set up by the latest successful GIF_decoder_init_frame, from the library's own
 * records (never from the context's fields): valid from that call on (before its GIF_decode,
 * and after it whatever it returned) until the next GIF_query_dec_mem_frame. Same size
 * conventions as GIF_stream_info. All fields int32_t. */
typedef struct GIF_frame_info {
    /* caller: sizeof(GIF_frame_info), at least GIF_FRAME_INFO_MIN_SIZE */
    uint32_t size;
    /* The image descriptor as stored: position in logical-screen pixels (negative: a stored
       value of 32768 or more), size 0..32767 pixels. */
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    /* The graphic control the frame takes: disposal 0..7 as stored (0 without one), 1 when it
       has a transparent index, that index 0..255 (meaningful with the flag), the delay in
       hundredths of a second as published in delay_time (10 for a frame without an extension,
       0 for a first frame without one), 1 when an extension preceded the frame. */
    int32_t disposal_method;
    int32_t transparent_flag;
    int32_t transparent_index;
    int32_t delay_time;
    int32_t has_graphic_control;
    int32_t interlace;       /* 1 when the rows are interlaced */
    int32_t has_local_table; /* 1 when the frame has a local colour table */
    int32_t scale_factor;    /* the stream's reduction factor f, 1 at full size */
    /* The rectangle this frame's GIF_decode writes, in picture pixels: left / f, top / f,
       width / f, height / f (truncated), clipped to the picture; all four 0 when nothing of
       the frame is visible. */
    int32_t picture_left;
    int32_t picture_top;
    int32_t picture_width;
    int32_t picture_height;
    /* 1 when this frame's GIF_decode first restores the previous frame's rectangle (that frame
       had disposal method 2), as the library's records say; else 0. */
    int32_t restore_pending;
    /* That rectangle in picture pixels, mapped and clipped as above; all four 0 without a
       restore or when nothing of it is visible. */
    int32_t restore_left;
    int32_t restore_top;
    int32_t restore_width;
    int32_t restore_height;
} GIF_frame_info;

/* The bytes of the fields above: the smallest record any version of the library fills. */
#define GIF_FRAME_INFO_MIN_SIZE 88u

/* Fills *info with the facts of the frame set up (fields that fit in info->size bytes).
 * Returns: GIFD_OK; GIFD_ERR_NULL_BLOCK (null ctx or info, block 0 moved);
 * GIFD_ERR_RECORD_SIZE (info->size below GIF_FRAME_INFO_MIN_SIZE, nothing written);
 * GIFD_ERR_CALL_ORDER (no stream initialised, no frame set up since the latest frame query,
 * or from inside the callback). Reads nothing of the stream and changes nothing. The restore
 * GIF_decode performs honours the context's disposal_method and frame fields: a host that rewrote
 * them gets the restore they describe, not the one reported here. */
GIF_DEC_API int32_t GIF_get_frame_info(const GIF_decoder_context *ctx, GIF_frame_info *info);

/* A constant English text for `status`: one for every status listed above, and one text
 * ("unknown status (a status of the host's own, or of another version)") for any other value.
 * Never NULL; the same address on every call for the same status; any time. */
GIF_DEC_API const char *GIF_status_text(int32_t status);

/* The version text: constant, NUL-terminated, the same address on every call; any time. */
GIF_DEC_API const char *GIFD_CodecVersionInfo(void);

/* ---- Stream readers ----------------------------------------------------------------------
 * The library's own readers, exported, for a host between the library's calls (from
 * GIF_decoder_init on, also once the stream is over). Each checks block 0 as the frame calls
 * do and refuses before it reads anything: GIFD_ERR_NULL_BLOCK for a null context, no state
 * link, block 0 not bound where its entry says, or a null destination (a table of no entries
 * needs none); GIFD_ERR_CALL_ORDER from inside the callback (GIFD_ERR_NULL_BLOCK inside the
 * query's). Every byte they take moves the stream on: the next call reads from there. Each
 * returns 0, GIFD_ERR_TRUNCATED when the input has ended, the callback's status, or
 * GIFD_ERR_NULL_BLOCK when the callback is missing or took the record away (a failure).
 * Honours: read_data. Colour-table entries are held [B, G, R] in memory. */

/* Calls read_data for the next buffer (the position restarts at 0 when it delivered bytes). */
GIF_DEC_API int32_t GIF_req_data(GIF_decoder_context *ctx);
/* The next byte into *dest. */
GIF_DEC_API int32_t GIF_read_byte_header(GIF_decoder_context *ctx, uint8_t *dest);
/* The same as GIF_read_byte_header. */
GIF_DEC_API int32_t ReadINT8little(GIF_decoder_context *ctx, uint8_t *dest);
/* The next two bytes, little-endian; *dest is written only once both have arrived. */
GIF_DEC_API int32_t ReadINT16little(GIF_decoder_context *ctx, uint16_t *dest);
/* Clears *header, then its six bytes. Checks nothing. */
GIF_DEC_API int32_t read_gif_file_header(GIF_decoder_context *ctx, gif_file_header *header);
/* Clears *screen, then the 7-byte descriptor: GIFD_ERR_WIDTH / GIFD_ERR_HEIGHT for a size of
 * 0 or above 32767, the rest not read. */
GIF_DEC_API int32_t read_gif_screen_header(GIF_decoder_context *ctx, gif_screen_header *screen);
/* One entry of `components` (0..3) bytes, stored from the entry's third byte down; any other
 * count reads 3 and returns GIFD_ERR_COLOR_COMPONENTS. */
GIF_DEC_API int32_t read_rgb(GIF_decoder_context *ctx, uint8_t *entry, int32_t components);
/* `entries` entries (3 bytes apart in `table`) through read_rgb; 0 or less reads nothing. */
GIF_DEC_API int32_t read_color_table(GIF_decoder_context *ctx, uint8_t *table, int32_t entries,
                                     int32_t components);
/* The block scanner: up to and including the next image descriptor (GIFD_OK) or the trailer
 * (GIFD_END_OF_STREAM), graphic control and application extensions stored into *block on the
 * way; GIFD_ERR_GCE_SIZE, GIFD_ERR_BLOCK_TYPE. An application extension's header block is
 * read as long as its size byte says (what fits into the identifier, then the code). */
GIF_DEC_API int32_t read_gif_block_header(GIF_decoder_context *ctx, gif_block_header *block);

/* ---- Row writers -------------------------------------------------------------------------
 * Index row writers (GIF_Merge_*, gif_arrayFPOutputformat_merge[format]): `count` indices
 * through `color_table` (256 entries of [B, G, R], every index byte may reach any of them) into
 * `count` pixels at `dest`; a pixel whose index equals transparent_key (0..255; -1 for none) is
 * left as it was. Return indices + count (indices for a count of 0 or less, nothing written).
 * Accumulator row writers (GIF_Convert_*, gif_arrayFPOutputformat[format]): three planes of
 * `count` int32 values (red, green, blue, one after the other; only each value's low byte
 * counts) into `count` pixels at `dest`; return count (0 for a count of 0 or less). Both take
 * valid buffers of those sizes and check nothing else. */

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
