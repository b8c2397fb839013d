// The host side of the decoding protocol, written once: a session that answers the library's
// memory requests with aligned blocks, restarts the input where the protocol asks for it,
// enforces size limits before it allocates anything large, and hands out the picture after
// each frame together with the frame's attributes, the library's stream facts (screen, loop
// extension) and what the stream holds beyond what the library publishes (stream_watch.h).
//
//     #include <gifhost/gif_host.h>
//     #include <gifhost/gif_source.h>
//     #include <gifhost/status_text.h>
//
//     gifhost::FileSource src;
//     int32_t s = src.open("anim.gif");
//     gifhost::Decoder dec;
//     gifhost::Options opt;                  // RGB888, full size, 64 MiB limits
//     opt.fill_background = opt.fill_like_restore = true; // start as the library restores
//     if (s == 0) s = dec.open(src, opt);
//     gifhost::FrameInfo frame;
//     while (s == 0 && (s = dec.next_frame(&frame)) == GIFD_FRAME_DONE) {
//         use(dec.picture(), dec.width(), dec.height(), frame);
//         s = 0;
//     }
//     if (frame.partial) use(dec.picture(), dec.width(), dec.height(), frame); // damaged frame
//     // s is GIFD_END_OF_STREAM after the last frame, else a failure: gifhost::status_text(s).
//     // gifhost::loop_text(dec.stream()) says how often a viewer plays it.
//
// Installed (make install) as a static C++17 library over the shared C library: headers in
// include/lib_gif_dec_arm11_elinux/gifhost/ (included as above: the folder above them is on the
// include path), linked with `pkg-config --cflags --libs lib_gif_dec_arm11_elinux_host` or
// the CMake target gifdec::gifhost of find_package(lib_gif_dec_arm11_elinux). It is built
// without exceptions and RTTI and reports failures as statuses: the blocks and the picture come
// from posix_memalign and fail as kErrNoMemory (the small std::string and std::vector members
// would end the program if they could not allocate).
//
// A frame the stream breaks off in (end of input, a bad code) is still drawn as far as it
// decoded: next_frame returns the failure and describes the frame with `partial` set.
//
// The initial fill (Options::fill) is made only where the first frame leaves it visible: an
// opaque first frame that covers the picture is drawn over the unfilled picture, and what
// its code stream did not reach is filled after it, so a still costs no pass over the picture
// before it is drawn.
//
// A Decoder keeps its blocks and its picture between frames and between streams and only
// grows them, so a benchmark can decode the same stream repeatedly without allocating.
#ifndef GIFHOST_GIF_HOST_H
#define GIFHOST_GIF_HOST_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "gif_dec.h"
#include "stream_watch.h"

namespace gifhost {

class Source;

// The host layer's own statuses. The library's codes are below 100; input callbacks of other
// hosts may use anything, but these values are reserved for the host layer.
enum : int32_t {
    kErrOpen = 1001,          // the input file cannot be opened
    kErrRead = 1002,          // reading or restarting the input failed
    kErrInputTooLarge = 1003, // a non-seekable input is too large to buffer
    kErrNoMemory = 1004,      // an allocation failed
    kErrFrameLimit = 1005,    // a frame's index buffer would exceed Limits::max_frame_bytes
    kErrPictureLimit = 1006,  // the picture would exceed Limits::max_picture_bytes
    kErrNotOpen = 1007,       // next_frame without a successful open
    kErrBadRequest = 1008,    // the library requested a block of negative size
};

struct Limits {
    static constexpr size_t kDefault = size_t(64) << 20;
    size_t max_frame_bytes = kDefault;   // frame width x height (one index byte per pixel)
    size_t max_picture_bytes = kDefault; // picture width x height x bytes per pixel
};

struct Options {
    int32_t output_format = GIF_OUT_RGB888;
    // Both 0: full size. Otherwise the picture is reduced by the smallest integer factor that
    // fits it into fit_width x fit_height (one of them 0 is refused by the library).
    uint16_t fit_width = 0;
    uint16_t fit_height = 0;
    // Restore a frame with disposal method 3 ("restore to previous") before the next frame, as
    // browsers do, by the header's recipe: once such a frame is set up, its pending restore
    // (the previous frame's disposal 2) is made first and only the frame's rectangle on the
    // picture is saved; it is put back when the next frame is set up. The library itself
    // leaves such a frame in the picture. Costs a picture-sized buffer (held from open()) and
    // a copy of the rectangle of each disposal-3 frame, twice; other frames cost nothing.
    bool browser_restore = false;
    // A stream that ends cleanly after a complete frame but lacks its trailer counts as ended
    // (with trailer_missing() set) instead of failing with GIFD_ERR_TRUNCATED.
    bool accept_missing_trailer = true;
    // What the picture holds before the first frame: every byte set to `fill`, or (when
    // `fill_background` is set) the colour the library uses to restore the background of a
    // frame without transparency. With `fill_like_restore` as well, the colour the library
    // would restore the first frame's area to: its default colour when that frame has a
    // transparent colour. Pixels no frame has drawn then look like those a disposal-2 restore
    // paints in an animation whose frames are transparent.
    // The fill is made only where it can be seen. A first frame without a transparent colour
    // whose rectangle, placed by the library's rule, is the whole picture overwrites every
    // pixel its code stream reaches at full size; the session
    // then skips the fill and, once the frame is decoded, fills only what its code stream did
    // not reach (a frame cut short), from what the library publishes about it, so the picture
    // is byte for byte what a fill before the frame gives. Any other first frame, a stream
    // that stops before its first image data, and a look at picture() before the first
    // next_frame() get the whole fill. Always filled first: with browser_restore (its copy of
    // the picture before the first frame holds the fill) and reduced (a square the code stream
    // reached only in part blends with the picture under it). filled_bytes() says what was
    // filled.
    uint8_t fill = 0;
    bool fill_background = false;
    bool fill_like_restore = false;
    // A colour 0x00RRGGBB that the picture starts in (instead of what the three fields above
    // say) and that the library restores to where its default colour applies (disposal 2 of a
    // frame with a transparent colour, or of a stream without a global table: the library's
    // default_color option). -1: neither, the library's own default colour. GIF_OUT_ARGB8888
    // starts transparent (0) whatever it says, as it restores.
    int32_t background = -1;
    // Keep an alpha plane beside the picture (alpha()): 255 where the picture holds a colour
    // the stream put there, 0 where no frame has drawn (pixels a code stream ended before
    // count as not drawn). With browser_restore, a disposal-2 rectangle becomes transparent
    // again, as in a browser; without it, the library's restore paints it, so it is opaque.
    // At full size exact, except that a sequential frame whose code size is 8 and whose colour
    // table has all 256 entries counts as wholly reached (how far a sequential frame went is
    // read from the index buffer's fill, and every index byte may then be a pixel's);
    // reduced, a frame's whole visible rectangle counts as drawn (coarser than the picture,
    // where the library blends a square without an opaque pixel into what lay under it). Costs one
    // byte per picture pixel (two with browser_restore) and a pass over each frame's indices.
    bool keep_alpha = false;
    Limits limits;
};

// The stream's attributes, valid after a successful open().
struct StreamInfo {
    char version[4] = {0};    // "87a" or "89a"
    int32_t screen_width = 0; // logical screen
    int32_t screen_height = 0;
    bool global_table = false;
    int32_t global_entries = 0; // 2^(size field + 1) when present, else 0
    bool global_sorted = false;
    int32_t color_resolution = 0;
    int32_t background_index = 0;
    int32_t aspect_ratio = 0; // the byte as stored
    int32_t scale_factor = 1; // the library's reduction factor
    // The loop extension (NETSCAPE2.0 or ANIMEXTS1.0) as the library's stream facts give it:
    // the last one read so far, as browsers take it, so final once the stream has ended.
    // loop_count 0 means forever; without an extension the animation plays once.
    bool loop_extension = false;
    int32_t loop_count = 0;
    // Comment extensions read so far (their text: Decoder::comments()).
    int32_t comments = 0;
};

// Where and why a stream stopped before its end (Decoder::stop()).
enum class Step : uint8_t {
    kNone,       // it has not stopped, or it ended at its trailer
    kOpen,       // the header, the screen or the global colour table
    kPicture,    // the picture: over the size limit, or no memory for it
    kBlocks,     // the blocks before frame `frame`'s image descriptor, or that descriptor
    kFrameSetup, // frame `frame`'s local colour table
    kImageData,  // frame `frame`'s image data
};
struct Stop {
    Step step = Step::kNone;
    int32_t status = 0;
    int32_t frame = -1;  // the frame being read (counting from 0), -1 for kOpen
    int64_t offset = -1; // byte offset of that frame's image descriptor, -1 when not reached
};
// "the image data of frame 3 (descriptor at byte 1234)" and the like; "" for Step::kNone.
std::string stop_text(const Stop &stop);

struct FrameInfo {
    int32_t number = -1; // counting from 0
    // Logical screen pixels, the unsigned 16-bit values as stored (0 to 65535).
    int32_t left = 0, top = 0, width = 0, height = 0;
    // The frame's rectangle in the picture: mapped by the reduction factor and clipped to the
    // picture, exactly as the library places it (all 0 when nothing of the frame is visible).
    int32_t picture_left = 0, picture_top = 0, picture_width = 0, picture_height = 0;
    // Hundredths of a second. `delay` is what the library publishes (10 for a frame without a
    // graphic control extension, 0 for such a first frame); `stored_delay` is the extension's
    // value, -1 without one; `browser_delay` what a browser waits: 10 for a stored 0 or 1 and
    // without an extension.
    int32_t delay = 0;
    int32_t stored_delay = -1;
    int32_t browser_delay = 0;
    bool graphic_control = false;
    int64_t offset = -1;        // byte offset of its image descriptor, -1 when not known
    int32_t min_code_size = -1; // its LZW minimum code size, -1 when not known
    int32_t disposal = 0;       // 0..7
    bool transparent = false;
    int32_t transparent_index = -1; // -1 without transparency
    bool interlaced = false;
    bool local_table = false;
    int32_t local_entries = 0;
    bool user_input = false;
    // The stream broke off inside this frame: the picture shows the part that decoded, and
    // `status` says why (GIFD_ERR_TRUNCATED or GIFD_ERR_LZW_CODE). 0 for a complete frame.
    bool partial = false;
    int32_t status = 0;
};

// What the library requested for the open stream, in bytes, as the memory table gave it (the
// session never re-derives a size): what a host that allocates exactly needs.
struct Requests {
    size_t stream = 0;     // blocks 0 and 1, from the stream's query
    size_t frame_peak = 0; // the largest sum of one frame's blocks so far
    size_t picture = 0;    // scaled_width x scaled_height x bytes per pixel
    size_t total() const { return stream + frame_peak + picture; }
};

// Memory the decoder holds, for tests and benchmarks.
struct MemoryStats {
    size_t bytes_held = 0;  // capacity of every block, the picture and the snapshot
    size_t allocations = 0; // allocations made since the Decoder was created
};

// Short name of a disposal method: "none", "keep", "background", "previous", "reserved".
const char *disposal_name(int32_t method);
// What a viewer does with the stream: "no loop extension (plays once)", "forever" for a count
// of 0, else "N more times" ("1 more time").
std::string loop_text(const StreamInfo &stream);
// Bytes per pixel of an output format (2, 3 or 4), 0 for an unknown format.
int bytes_per_pixel(int32_t format);
// The browser's delay for a stored one: 10 hundredths for 0 or 1, else the stored value.
int32_t browser_delay(int32_t delay);

class Decoder {
  public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Sets up a stream: memory query, blocks, input restart, stream init, picture. Returns 0
    // or a failure status (library, host or the source's). The source must outlive the stream.
    int32_t open(Source &source, const Options &options);
    // Decodes the next frame into the picture: GIFD_FRAME_DONE, GIFD_END_OF_STREAM when no frame
    // is left (also for a missing trailer when that is accepted), or a failure status; the
    // frame's attributes go to *info when given. On a failure that leaves part of the frame
    // drawn (GIFD_ERR_TRUNCATED, GIFD_ERR_LZW_CODE inside the image data) *info describes that
    // frame with `partial` set; on any other failure *info is reset (number -1) and the
    // picture keeps what the earlier frames made (and possibly the previous frame's restore).
    int32_t next_frame(FrameInfo *info = nullptr);

    const StreamInfo &stream() const { return stream_; }
    // The comment extensions read so far (see stream_watch.h for the limits).
    const std::vector<WatchedComment> &comments() const { return watch_.comments(); }
    // Where and why the stream stopped, once a call failed (Step::kNone otherwise).
    const Stop &stop() const { return stop_; }
    const Options &options() const { return options_; }
    // The picture: width() x height() pixels in options().output_format, rows back to back.
    // Asked for between open() and the first next_frame(), it makes the initial fill then.
    const uint8_t *picture() const;
    size_t picture_bytes() const { return picture_size_; }
    // With Options::keep_alpha: width() x height() bytes, 0 or 255 (else null).
    const uint8_t *alpha() const { return options_.keep_alpha ? alpha_.data : nullptr; }
    int32_t width() const { return ctx_.ctx.scaled_width; }
    int32_t height() const { return ctx_.ctx.scaled_height; }
    int32_t frames_decoded() const { return frames_; }
    bool ended() const { return ended_; }
    // The stream ended after a complete frame without its trailer (accepted as the end).
    bool trailer_missing() const { return trailer_missing_; }
    MemoryStats memory() const;
    // Bytes of the picture the session has filled for this stream (Options::fill): the whole
    // picture, or only what the first frame did not draw when that frame hides the rest.
    size_t filled_bytes() const { return filled_bytes_; }
    // The library's requests for the stream so far (final once it has ended).
    const Requests &requests() const { return requests_; }
    // The library's context, for tests that look at published fields.
    const GIF_decoder_context &context() const { return ctx_.ctx; }

    // An aligned, growable allocation. Public so the layer's helpers can share it.
    struct Block {
        uint8_t *data = nullptr;
        size_t capacity = 0;
    };

  private:
    // The callback finds the decoder through the context, which must come first.
    struct Bound {
        GIF_decoder_context ctx;
        Decoder *self;
    };
    static int32_t read_callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx);

    int32_t restart_source();
    int32_t allocate_blocks(int first);
    int32_t grow(Block &block, size_t size);
    int32_t check_frame_request(int first) const;
    // Picture pixels: columns left .. left + width - 1 of rows top .. top + height - 1.
    void fill_rect(int32_t left, int32_t top, int32_t width, int32_t height,
                   bool transparent_first_frame) const;
    void fill_picture(bool transparent_first_frame) const;
    bool first_frame_hides_fill() const;
    int32_t reached_in_row(int32_t row, int32_t decoded) const;
    void fill_unwritten();
    void dispose_previous();
    void save_rect();
    void put_back_saved();
    void copy_saved_rows(bool into_snapshot);
    void set_alpha(const FrameInfo &frame, uint8_t value);
    void draw_alpha(const FrameInfo &frame);
    int32_t fail(Step step, int32_t status);
    void read_stream_info();
    int32_t finish_frame(int32_t status, FrameInfo *info);
    void describe_frame(FrameInfo *info) const;

    Bound ctx_{};
    Source *source_ = nullptr;
    Options options_;
    StreamInfo stream_;
    Block blocks_[GIF_MEM_TABLE_ENTRIES];
    Block picture_;
    Block alpha_;
    // For browser restore: the latest disposal-3 frame's rectangle before it was drawn, packed
    // (picture and alpha), and where it lies (valid while have_saved_).
    Block snapshot_;
    Block alpha_snapshot_;
    int32_t saved_left_ = 0, saved_top_ = 0, saved_width_ = 0, saved_height_ = 0;
    StreamWatch watch_;
    size_t picture_size_ = 0;
    size_t allocations_ = 0;
    int32_t frames_ = 0;
    bool open_ = false;
    bool ended_ = false;
    bool trailer_missing_ = false;
    bool have_saved_ = false;
    // The library's facts of the frame set up last (GIF_get_frame_info), valid from its
    // GIF_decoder_init_frame until the next frame query.
    GIF_frame_info facts_{};
    // Whether the picture has its initial fill: made, due (from open() until the first frame's
    // setup, or a look at the picture), or skipped for a first frame that hides it (until that
    // frame's GIF_decode has returned). A look at the picture may make it, hence mutable.
    enum class Fill : uint8_t { kMade, kDue, kSkipped };
    mutable Fill fill_ = Fill::kMade;
    mutable size_t filled_bytes_ = 0;
    FrameInfo last_;
    Stop stop_;
    Requests requests_;
};

// Decodes a whole stream, calling `on_frame` after every frame (return false to stop early, which
// returns GIFD_OK). Returns GIFD_END_OF_STREAM when every frame decoded, else the failure.
int32_t decode_all(Decoder &decoder, Source &source, const Options &options,
                   const std::function<bool(const Decoder &, const FrameInfo &)> &on_frame);

} // namespace gifhost

#endif
