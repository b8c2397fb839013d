// The library's private stream record. It lives in memory block 0, which the host allocates
// with the size GIF_STREAM_BLOCK_BYTES and an alignment fit for any object; the host never looks
// inside.
//
// Block 0 holds two records: the core record (gif_stream_state: the parsed headers, the pull
// buffer, where the call sequence stands and the library's own copies of every bound) and,
// right behind it, the speed tables (gif_stream_tables), reached through the core record's
// `tables` link. The query call reads the head of the stream before the host has given any
// memory; it uses a core record on its own stack, which needs no tables.
#ifndef GIFDEC_SRC_RECORD_STREAM_STATE_H
#define GIFDEC_SRC_RECORD_STREAM_STATE_H

#include <stddef.h>

#include "decode/lzw_strings.h"
#include "gif_dec.h"
#include "target_forms.h"

namespace gif_dec {

// Set to 1 by the block scanner when it stores a loop count (a NETSCAPE2.0 or ANIMEXTS1.0
// extension whose first data sub-block is the loop sub-block), never cleared by it: a count of 0
// stored means "forever", which the count alone cannot tell from "no such extension".
struct gif_loop_seen {
    uint8_t seen;
};

// Entries of the composition palette: a frame's colours are copied into a full 256-entry
// table (unused entries black) so that no index byte can reach past the frame's own table.
enum { GIF_PALETTE_ENTRIES = 256 };

// Bytes per entry of an encoded palette: a word, the largest pixel (4 bytes) and the smaller
// ones padded, so that a pixel can be taken with one fixed-size load.
enum { GIF_PIXEL_ENTRY_BYTES = 4 };

// An encoded palette: 256 entries, then with GIF_SHIFTED_PALETTE (target_forms.h) the 256
// entries of a 3-byte format again, each the pixel's value shifted up a byte (its bytes from
// the entry's second on, the first 0), at GIF_SHIFTED_ENTRIES_OFFSET.
enum {
    GIF_SHIFTED_ENTRIES_OFFSET = GIF_PALETTE_ENTRIES * GIF_PIXEL_ENTRY_BYTES,
    GIF_PIXEL_PALETTE_BYTES = GIF_SHIFTED_ENTRIES_OFFSET * (GIF_SHIFTED_PALETTE ? 2 : 1)
};

// Where the call sequence of a stream stands. A context whose state link is null (after
// GIF_query_dec_mem, or never bound) is "queried": only GIF_decoder_init may follow.
enum gif_phase : int32_t {
    GIF_PHASE_NONE = 0,      // a record no call has initialised (the query's own record)
    GIF_PHASE_READY,         // GIF_decoder_init succeeded, no frame yet
    GIF_PHASE_FRAME_QUERIED, // GIF_query_dec_mem_frame returned GIFD_OK
    GIF_PHASE_FRAME_READY,   // GIF_decoder_init_frame returned GIFD_OK
    GIF_PHASE_FRAME_DECODED, // GIF_decode returned GIFD_FRAME_DONE
    GIF_PHASE_BUSY,          // inside a call (the callback may not call in again)
    GIF_PHASE_ENDED,         // the trailer was read: `over_status` is GIFD_END_OF_STREAM
    GIF_PHASE_FAILED,        // a call failed: `over_status` is its status
};

// Marks a record that GIF_decoder_init set up (its own address, as an integer, mixed with this).
enum : uintptr_t { GIF_RECORD_MARK = 0x47494644u };

// The disposal method that restores a frame's rectangle to the background when the next frame is
// decoded; the others leave the picture as the frame drew it.
enum { GIF_DISPOSE_TO_BACKGROUND = 2 };

// A frame as the library set it up: its rectangle and attributes as they bound the index
// buffer, the colour lookups and the picture writes.
struct gif_frame_record {
    int16_t left;
    int16_t top;
    int16_t width;
    int16_t height;
    int32_t index_capacity;    // bytes of the index buffer requested: width x height
    uint8_t interlace;         // 0 or 1
    uint8_t lct_flag;          // 0 or 1
    uint8_t lct_size;          // 0..7
    uint8_t transparent_flag;  // 0 or 1
    uint8_t transparent_index; // meaningful when transparent_flag is 1
    uint8_t disposal_method;   // 0..7
    uint8_t user_input_flag;   // 0 or 1
    uint8_t graphic_control;   // 1 when a graphic control extension preceded the frame
    uint16_t delay_time;       // hundredths of a second
};

// The host's decode options as GIF_set_decode_options accepted them (the library's own copy:
// the host's record is never read again).
struct gif_decode_settings {
    int32_t picture_stride; // bytes between row starts; 0: packed rows
    uint8_t default_bgr[3]; // the default colour as a [B, G, R] table entry
    uint8_t reserved;       // 0
    uint32_t flags;         // GIF_OPTION_* bits the library knows
};

// The decode options before any GIF_set_decode_options: packed rows, red 236, green 233,
// blue 216 as the default colour, no flags.
enum : uint32_t { GIF_DEFAULT_COLOR_RGB = 0xECE9D8u };

// The library's own copies of everything that bounds a read or a write. Every bound is taken
// from here; a published context value that a call honours as an input (GIF_send_data's
// geometry, the restore's rectangle and colour) is clipped to these, never trusted.
struct gif_stream_bounds {
    int16_t screen_width;
    int16_t screen_height;
    int16_t picture_width;              // scaled_width: the picture's row length in pixels
    int16_t picture_height;             // scaled_height
    uint8_t gct_flag;                   // 0 or 128
    uint8_t gct_size;                   // 0..7
    int32_t first_frame_entry;          // 1 or 2
    int32_t frame_entries;              // frame entries requested by the last frame query: 6 or 7
    void *bound[GIF_MEM_TABLE_ENTRIES]; // every entry's base as it was bound
    gif_frame_record pending;           // set up by the frame query and the frame setup
    gif_frame_record shown;             // latched by GIF_decode: the frame now in the picture
    // The frame shown when the pending one was set up: the one its GIF_decode restores first
    // when it had disposal 2 (GIF_get_frame_info's restore facts).
    gif_frame_record before;
    uint8_t frame_facts; // 1 from a successful frame setup to the next query
};

struct gif_stream_tables;

} // namespace gif_dec

// The record itself is named in the public header (the context's state link), so it is not
// in the library's namespace; everything it holds is.
struct gif_stream_state {
    gif_file_header file_header;
    gif_screen_header screen;
    gif_block_header block;
    gif_dec::gif_loop_seen loop; // whether block.loop_count was stored by a loop extension
    // Pixels of the frame last decoded that its code stream reached, in stream order (0 until a
    // GIF_decode has decoded some): 0..width x height of the shown frame.
    int32_t shown_decoded;
    uint8_t *index_buffer;
    uint8_t *block_buffer;
    uint16_t *prefix_table;
    uint8_t *suffix_table;
    uint8_t *pixel_stack;
    // The index buffer of the frame GIF_decode last started on, from that call until the next
    // frame query (null otherwise): where GIF_send_data may place pixels.
    uint8_t *interlace_base;
    uint8_t *global_color_table;
    uint8_t *local_color_table;
    const uint8_t *input_data;
    int32_t scale_factor;
    int32_t input_size;
    int32_t input_pos;
    int32_t *accumulators;

    // The call sequence: which call may come next, and the status every frame call returns
    // once the stream is over.
    uintptr_t mark; // GIF_RECORD_MARK ^ the record's own address, once GIF_decoder_init bound it
    int32_t phase;  // gif_phase
    int32_t over_status;
    gif_dec::gif_stream_bounds own;
    gif_dec::gif_decode_settings options;
    gif_dec::gif_stream_tables *tables; // behind this record in block 0
};

namespace gif_dec {

// The tag of a palette in block 0 that holds nothing known (gif_stream_tables).
enum { GIF_PALETTE_UNSET = -1 };

// The speed tables: working memory of the composition and the sequential LZW decoder.
struct gif_stream_tables {
    uint8_t palette[GIF_PALETTE_ENTRIES * 3]; // [B, G, R] entries, like the stream tables
    // The frame's palette already in the output format: each entry the pixel's bytes as they go
    // into the picture (2, 3 or 4), padded to 4 so that an entry is one fixed-size load.
    uint8_t pixel_palette[GIF_PIXEL_PALETTE_BYTES];
    gif_lzw_strings lzw_strings; // where each code's string lies while a frame is decoded
    // What the two palettes hold (palette.cpp), so that a frame whose colours and format are
    // those of the frame before reuses them: the entries `palette` took from a colour table (0
    // to 256; GIF_PALETTE_UNSET before any), and the format `pixel_palette` encodes it in
    // (GIF_PALETTE_UNSET when it does not encode the current `palette`). Binding block 0
    // unsets both. (After the string table, which so keeps its place in the block.)
    int32_t palette_entries;
    int32_t pixel_palette_format;
};

// Block 0: the core record, then the tables at the next offset aligned for them. The query's
// request and GIF_decoder_init's binding both use these.
enum : size_t {
    GIF_STREAM_TABLES_OFFSET = (sizeof(gif_stream_state) + alignof(gif_stream_tables) - 1) /
                               alignof(gif_stream_tables) * alignof(gif_stream_tables),
    GIF_STREAM_BLOCK_BYTES = GIF_STREAM_TABLES_OFFSET + sizeof(gif_stream_tables),
    GIF_STREAM_BLOCK_ALIGN = alignof(gif_stream_state) > alignof(gif_stream_tables)
                                 ? alignof(gif_stream_state)
                                 : alignof(gif_stream_tables),
};

// Block 0 stays small enough for a small device: the speed tables may take it up to 64 KiB.
static_assert(GIF_STREAM_BLOCK_BYTES <= 64 * 1024, "the stream block outgrew 64 KiB");
// With the 4-byte slots of the 32-bit target it stays within 20 KiB.
static_assert(!GIF_STRING_STARTS_ONLY || sizeof(void *) != 4 || GIF_STREAM_BLOCK_BYTES <= 20 * 1024,
              "the 32-bit target's stream block outgrew 20 KiB");

// The decoder's string table, in block 0's tables.
inline gif_lzw_strings *gif_state_lzw_strings(gif_stream_state *st) {
    return &st->tables->lzw_strings;
}

} // namespace gif_dec

#endif
