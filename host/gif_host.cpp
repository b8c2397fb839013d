// The decoding session (see gif_host.h).
#include "gif_host.h"

#include <stdlib.h>
#include <string.h>

#include "decode/picture_rect.h"
#include "gif_source.h"

namespace gifhost {

namespace {

// Block 0 holds the library's state record, the prefix table 16-bit and the accumulators 32-bit
// values; one alignment that suits the strictest of them (and any record) serves every block.
constexpr size_t kBlockAlignment = alignof(max_align_t) > 16 ? alignof(max_align_t) : 16;
constexpr uint8_t kOpaque = 255;
// What the index buffer holds before a frame is decoded, so that the pixels its code stream never
// reaches can be told apart: no code stream of code size below 8 yields it, and none yields an
// index past the frame's colour table from a valid encoder.
constexpr uint8_t kUnreached = 255;
constexpr int32_t kFullCodeSize = 8;
constexpr int32_t kFullTable = 256;
constexpr int32_t kDisposeBackground = 2, kDisposePrevious = 3;
constexpr int32_t kInterlacePasses = 4; // interlace_pass once a frame is complete

// The reduction factor the library fixed for the stream, by the library's own rule.
int32_t reduction_factor(const GIF_decoder_context &ctx) {
    return gif_dec::gif_reduction_factor(ctx.scale_enable != 0, ctx.screen_width, ctx.screen_height,
                                         ctx.out_width, ctx.out_height);
}

void release(Decoder::Block &block) {
    free(block.data);
    block = Decoder::Block{};
}

} // namespace

const char *disposal_name(int32_t method) {
    switch (method) {
    case 0:
        return "none";
    case 1:
        return "keep";
    case 2:
        return "background";
    case 3:
        return "previous";
    default:
        return "reserved";
    }
}

std::string loop_text(const StreamInfo &stream) {
    if (!stream.loop_extension) return "no loop extension (plays once)";
    if (stream.loop_count == 0) return "forever";
    return std::to_string(stream.loop_count) +
           (stream.loop_count == 1 ? " more time" : " more times");
}

int bytes_per_pixel(int32_t format) { return GIF_BYTES_PER_PIXEL(format); }

int32_t browser_delay(int32_t delay) { return delay <= 1 ? 10 : delay; }

std::string stop_text(const Stop &stop) {
    const std::string frame = "frame " + std::to_string(stop.frame);
    const std::string at =
        stop.offset >= 0 ? " (image descriptor at byte " + std::to_string(stop.offset) + ")" : "";
    switch (stop.step) {
    case Step::kNone:
        return "";
    case Step::kOpen:
        return "the header, screen descriptor or global colour table";
    case Step::kPicture:
        return "the picture (before any frame)";
    case Step::kBlocks:
        return "the blocks before " + frame + "'s image data" + at;
    case Step::kFrameSetup:
        return frame + "'s local colour table" + at;
    case Step::kImageData:
        return frame + "'s image data" + at;
    }
    return "";
}

Decoder::Decoder() { ctx_.self = this; }

Decoder::~Decoder() {
    for (Block &b : blocks_) release(b);
    release(picture_);
    release(snapshot_);
    release(alpha_);
    release(alpha_snapshot_);
}

int32_t Decoder::read_callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    Decoder *self = reinterpret_cast<Bound *>(ctx)->self;
    int32_t status = self->source_->next(data, size);
    if (status != 0) return status;
    if (*size > 0) self->watch_.feed(*data, static_cast<size_t>(*size));
    return 0;
}

int32_t Decoder::restart_source() {
    watch_.reset();
    return source_->restart();
}

int32_t Decoder::grow(Block &block, size_t size) {
    // A block of size 0 still needs an address: the library refuses a null base.
    size_t want = size ? size : 1;
    if (block.capacity >= want) return 0;
    release(block);
    void *p = nullptr;
    size_t rounded = (want + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    if (posix_memalign(&p, kBlockAlignment, rounded) != 0) return kErrNoMemory;
    block.data = static_cast<uint8_t *>(p);
    block.capacity = rounded;
    ++allocations_;
    return 0;
}

int32_t Decoder::allocate_blocks(int first) {
    GIF_decoder_context &ctx = ctx_.ctx;
    size_t requested = 0;
    for (int i = first; i < ctx.mem_count; ++i) {
        if (ctx.mem_blocks[i].size < 0) return kErrBadRequest;
        requested += static_cast<size_t>(ctx.mem_blocks[i].size);
    }
    if (first == 0) {
        requests_.stream = requested;
    } else if (requested > requests_.frame_peak) {
        requests_.frame_peak = requested;
    }
    for (int i = first; i < ctx.mem_count; ++i) {
        if (ctx.mem_blocks[i].size < 0) return kErrBadRequest;
        int32_t status = grow(blocks_[i], static_cast<size_t>(ctx.mem_blocks[i].size));
        if (status != 0) return status;
        ctx.mem_blocks[i].base = blocks_[i].data;
    }
    return 0;
}

int32_t Decoder::check_frame_request(int first) const {
    const GIF_decoder_context &ctx = ctx_.ctx;
    for (int i = first; i < ctx.mem_count; ++i) {
        if (ctx.mem_blocks[i].size < 0) return kErrBadRequest;
    }
    // The first frame entry is the index buffer: one byte per frame pixel.
    if (static_cast<size_t>(ctx.mem_blocks[first].size) > options_.limits.max_frame_bytes) {
        return kErrFrameLimit;
    }
    return 0;
}

int32_t Decoder::open(Source &source, const Options &options) {
    GIF_read_data_fn callback = &Decoder::read_callback;
    open_ = ended_ = trailer_missing_ = have_saved_ = false;
    facts_ = GIF_frame_info{};
    fill_ = Fill::kMade;
    filled_bytes_ = 0;
    frames_ = 0;
    picture_size_ = 0;
    source_ = &source;
    options_ = options;
    stream_ = StreamInfo{};
    last_ = FrameInfo{};
    stop_ = Stop{};
    requests_ = Requests{};
    const int bpp = bytes_per_pixel(options.output_format);
    if (bpp == 0) return GIFD_ERR_OUTPUT_FORMAT;

    GIF_decoder_context &ctx = ctx_.ctx;
    ctx = GIF_decoder_context{};
    ctx.read_data = callback;
    ctx.output_format = options.output_format;
    ctx.scale_enable = (options.fit_width || options.fit_height) ? 1 : 0;
    ctx.out_width = options.fit_width;
    ctx.out_height = options.fit_height;

    int32_t status = restart_source();
    if (status == 0) status = GIF_query_dec_mem(&ctx);
    // The screen as the library knows it from the query on (the same after init).
    if (status == 0) read_stream_info();
    if (status == 0) status = allocate_blocks(0);
    if (status == 0) status = restart_source();
    if (status == 0) status = GIF_decoder_init(&ctx);
    if (status == 0 && options.background >= 0) {
        GIF_decode_options decode{};
        decode.size = sizeof decode;
        decode.default_color = static_cast<uint32_t>(options.background);
        status = GIF_set_decode_options(&ctx, &decode);
    }
    if (status != 0) return fail(Step::kOpen, status);

    stream_.global_table = ctx.gct_flag != 0;
    stream_.global_entries = ctx.gct_flag ? 2 << ctx.gct_size : 0;
    stream_.global_sorted = ctx.gct_sort != 0;
    stream_.color_resolution = ctx.color_resolution;
    stream_.background_index = ctx.background_index;
    stream_.aspect_ratio = ctx.aspect_ratio;
    stream_.scale_factor = reduction_factor(ctx);
    memcpy(stream_.version, watch_.version(), sizeof stream_.version);

    // Refuse a huge picture before allocating it; the sizes are at most 32767, so the product
    // fits in 64 bits and, with the limit far below SIZE_MAX, in size_t on 32-bit targets too.
    const unsigned long long bytes = static_cast<unsigned long long>(ctx.scaled_width) *
                                     static_cast<unsigned long long>(ctx.scaled_height) *
                                     static_cast<unsigned long long>(bpp);
    requests_.picture = static_cast<size_t>(bytes);
    if (bytes > options.limits.max_picture_bytes) return fail(Step::kPicture, kErrPictureLimit);
    picture_size_ = static_cast<size_t>(bytes);
    status = grow(picture_, picture_size_);
    if (status == 0 && options.browser_restore) status = grow(snapshot_, picture_size_);
    const size_t pixels =
        static_cast<size_t>(ctx.scaled_width) * static_cast<size_t>(ctx.scaled_height);
    if (status == 0 && options.keep_alpha) status = grow(alpha_, pixels);
    if (status == 0 && options.keep_alpha && options.browser_restore) {
        status = grow(alpha_snapshot_, pixels);
    }
    if (status != 0) {
        picture_size_ = 0;
        return fail(Step::kPicture, status);
    }
    // The first frame may hide the fill (next_frame); a look at the picture before it makes it.
    fill_ = Fill::kDue;
    if (options.keep_alpha) memset(alpha_.data, 0, pixels);
    open_ = true;
    return 0;
}

int32_t Decoder::fail(Step step, int32_t status) {
    stop_.step = step;
    stop_.status = status;
    const bool before_frames = step == Step::kOpen || step == Step::kPicture;
    stop_.frame = before_frames ? -1 : frames_;
    const WatchedFrame *f = before_frames ? nullptr : watch_.frame(frames_);
    stop_.offset = f ? static_cast<int64_t>(f->offset) : -1;
    return status;
}

// The library's facts: the screen from the query on, the last loop extension read so far.
void Decoder::read_stream_info() {
    GIF_stream_info info{};
    info.size = sizeof info;
    if (GIF_get_stream_info(&ctx_.ctx, &info) != GIFD_OK) return;
    stream_.screen_width = info.screen_width;
    stream_.screen_height = info.screen_height;
    stream_.loop_extension = info.has_loop_extension != 0;
    stream_.loop_count = info.loop_count;
}

// The interlace pass a display row belongs to: rows 0, 8, ..; 4, 12, ..; 2, 6, ..; the odd ones.
static int32_t interlace_pass_of(int32_t row) {
    if (row % 8 == 0) return 0;
    if (row % 8 == 4) return 1;
    return row % 4 == 2 ? 2 : 3;
}

// The row of the index buffer that holds display row `row` of an interlaced frame at full
// size: the library keeps such a frame's rows in the order they were decoded (the rows of
// pass 0, then of passes 1, 2 and 3, each pass's rows one step apart from its first).
static int32_t interlaced_buffer_row(int32_t row, int32_t height) {
    static const int32_t first[kInterlacePasses] = {0, 4, 2, 1};
    static const int32_t step[kInterlacePasses] = {8, 8, 4, 2};
    const int32_t pass = interlace_pass_of(row);
    int32_t before = 0; // rows of the passes before it
    for (int32_t p = 0; p < pass; ++p) before += (height - first[p] + step[p] - 1) / step[p];
    return before + row / step[pass];
}

// Leading pixels of display row `row` an interlaced frame's code stream reached, from where the
// library left its placement (interlace_pass, and interlace_pos = display row x width + column
// of the next pixel; pass 4 once the frame is complete). Passes run down the rows in order.
static int32_t interlaced_reached(const GIF_decoder_context &ctx, int32_t row,
                                  int32_t frame_width) {
    const int32_t pass = ctx.interlace_pass;
    if (pass >= kInterlacePasses || frame_width <= 0) return frame_width;
    const int32_t next_row = ctx.interlace_pos / frame_width;
    const int32_t row_pass = interlace_pass_of(row);
    if (row_pass < pass || (row_pass == pass && row < next_row)) return frame_width;
    return row == next_row ? ctx.interlace_pos % frame_width : 0;
}

void Decoder::fill_rect(int32_t left, int32_t top, int32_t columns, int32_t rows,
                        bool transparent_first_frame) const {
    if (columns <= 0 || rows <= 0) return;
    // Set every byte first where the library's background fill will not: it does nothing for
    // a format it does not know.
    const bool own_color = options_.background >= 0;
    const bool restored = (options_.fill_background || own_color) &&
                          options_.output_format >= GIF_OUT_RGB888 &&
                          options_.output_format <= GIF_OUT_ARGB8888;
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(options_.output_format));
    const size_t row_bytes = static_cast<size_t>(width()) * bpp;
    const size_t span = static_cast<size_t>(columns) * bpp;
    uint8_t *at =
        picture_.data + gif_dec::gif_picture_offset(width(), left, top, static_cast<int32_t>(bpp));
    if (restored) {
        // The restore below writes every byte of the rectangle.
    } else if (span == row_bytes) {
        memset(at, options_.fill, row_bytes * static_cast<size_t>(rows));
    } else {
        for (int32_t y = 0; y < rows; ++y, at += row_bytes) memset(at, options_.fill, span);
    }
    filled_bytes_ += span * static_cast<size_t>(rows);
    if (!options_.fill_background && !own_color) return;
    // The library's own restore, asked about a pretend frame that covers the rectangle (in
    // logical-screen pixels: the rectangle times the factor, which maps back onto exactly it)
    // and has the first frame's transparency (with Options::background a transparent one, so
    // that the library fills with its default colour, set to it): the colour choice and its
    // encoding stay the library's. It works on a copy, so the context keeps only the values
    // the library gave it. Every value is at most the screen's size, so it fits the 16-bit
    // fields.
    const int32_t factor = stream_.scale_factor;
    GIF_decoder_context part = ctx_.ctx;
    part.frame_left = static_cast<int16_t>(left * factor);
    part.frame_top = static_cast<int16_t>(top * factor);
    part.frame_width = static_cast<int16_t>(columns * factor);
    part.frame_height = static_cast<int16_t>(rows * factor);
    part.transparent_flag = transparent_first_frame || own_color ? 1 : 0;
    GIF_dispose_background(&part, picture_.data);
}

void Decoder::fill_picture(bool transparent_first_frame) const {
    fill_ = Fill::kMade;
    fill_rect(0, 0, width(), height(), transparent_first_frame);
}

// The fill is unseen when the first frame overwrites every picture pixel: at full size, it
// has no transparent colour and its rectangle (the library's frame facts) is the whole
// picture. What the code stream does not reach is filled once it has been decoded
// (fill_unwritten). Never reduced, where a square the code stream reached only in part blends
// with the picture under it, nor with browser_restore, whose saved rectangle of a first frame
// with disposal 3 must hold the fill.
bool Decoder::first_frame_hides_fill() const {
    if (facts_.transparent_flag || options_.browser_restore || facts_.scale_factor != 1) {
        return false;
    }
    return facts_.picture_left == 0 && facts_.picture_top == 0 && facts_.picture_width == width() &&
           facts_.picture_height == height();
}

// Leading pixels of frame row `row` the latest frame's code stream reached: a prefix of the
// rows in stream order for a sequential frame (`decoded` pixels), from the library's
// placement for an interlaced one.
int32_t Decoder::reached_in_row(int32_t row, int32_t decoded) const {
    const int32_t frame_width = facts_.width;
    if (frame_width <= 0) return 0;
    if (facts_.interlace) return interlaced_reached(ctx_.ctx, row, frame_width);
    const int32_t rows_done = decoded / frame_width;
    if (row < rows_done) return frame_width;
    return row == rows_done ? decoded % frame_width : 0;
}

// After the first frame's GIF_decode, when its fill was skipped: fills every picture pixel the
// library did not write, so the picture is what a fill before the frame would have left. From
// the library's own account of the frame: its rectangle on the picture (the frame facts) and
// how far the code stream went (frame_pixels_decoded; a GIF_decode that drew nothing
// publishes 0). The frame is opaque (first_frame_hides_fill), so the library wrote every
// pixel of each row that the code stream reached.
void Decoder::fill_unwritten() {
    fill_ = Fill::kMade;
    const GIF_decoder_context &ctx = ctx_.ctx;
    GIF_stream_info facts{};
    facts.size = sizeof facts;
    if (GIF_get_stream_info(&ctx, &facts) != GIFD_OK || facts.frame_pixels_decoded <= 0) {
        fill_picture(false);
        return;
    }
    const int32_t decoded = facts.frame_pixels_decoded;
    const int32_t left = facts_.picture_left, top = facts_.picture_top;
    const int32_t columns = facts_.picture_width, rows = facts_.picture_height;
    const bool whole = left == 0 && top == 0 && columns == width() && rows == height();
    const bool complete = facts_.interlace ? ctx.interlace_pass >= kInterlacePasses
                                           : decoded / facts_.width >= facts_.height;
    if (whole && complete) return; // every pixel written
    const int32_t w = width();
    int32_t run_top = 0, run_rows = 0; // whole rows waiting to be filled together
    for (int32_t y = 0; y < height(); ++y) {
        int32_t written = 0; // leading columns of the rectangle the frame wrote in this row
        const bool inside = y >= top && y < top + rows;
        if (inside) {
            const int32_t reached = reached_in_row(y - top, decoded);
            written = reached < columns ? reached : columns;
        }
        if (!inside || (left == 0 && written == 0)) {
            if (run_rows == 0) run_top = y;
            ++run_rows;
            continue;
        }
        if (run_rows > 0) fill_rect(0, run_top, w, run_rows, false);
        run_rows = 0;
        fill_rect(0, y, left, 1, false);
        fill_rect(left + written, y, w - left - written, 1, false);
    }
    if (run_rows > 0) fill_rect(0, run_top, w, run_rows, false);
}

// Disposal 3, before the frame is drawn: its rectangle on the picture (the frame facts), and
// the alpha plane's, into the buffers held from open().
void Decoder::save_rect() {
    saved_left_ = facts_.picture_left;
    saved_top_ = facts_.picture_top;
    saved_width_ = facts_.picture_width;
    saved_height_ = facts_.picture_height;
    copy_saved_rows(true);
    have_saved_ = true;
}

// Puts the saved rectangle back as it was before its frame was drawn.
void Decoder::put_back_saved() {
    copy_saved_rows(false);
    have_saved_ = false;
}

// The saved rectangle's rows between the picture (and alpha plane) and the snapshot, packed
// there: into the snapshot when saving, back into the picture otherwise.
void Decoder::copy_saved_rows(bool into_snapshot) {
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(options_.output_format));
    const size_t row = static_cast<size_t>(width());
    const size_t count = static_cast<size_t>(saved_width_);
    for (int32_t y = 0; y < saved_height_; ++y) {
        const size_t at =
            static_cast<size_t>(saved_top_ + y) * row + static_cast<size_t>(saved_left_);
        const size_t kept = static_cast<size_t>(y) * count;
        uint8_t *shown = picture_.data + at * bpp;
        uint8_t *saved = snapshot_.data + kept * bpp;
        memcpy(into_snapshot ? saved : shown, into_snapshot ? shown : saved, count * bpp);
        if (!options_.keep_alpha) continue;
        uint8_t *shown_alpha = alpha_.data + at;
        uint8_t *saved_alpha = alpha_snapshot_.data + kept;
        memcpy(into_snapshot ? saved_alpha : shown_alpha, into_snapshot ? shown_alpha : saved_alpha,
               count);
    }
}

void Decoder::set_alpha(const FrameInfo &frame, uint8_t value) {
    for (int32_t y = 0; y < frame.picture_height; ++y) {
        const size_t at =
            static_cast<size_t>(frame.picture_top + y) * static_cast<size_t>(width()) +
            static_cast<size_t>(frame.picture_left);
        memset(alpha_.data + at, value, static_cast<size_t>(frame.picture_width));
    }
}

// Marks what the frame drew: at full size its pixels the code stream reached that are not the
// transparent index (the index buffer holds the frame's indices in display order, an
// interlaced frame's in the order decoded: interlaced_buffer_row); reduced,
// its whole visible rectangle. How far the code stream went: for an interlaced frame from the
// placement the library publishes; for a sequential one from kUnreached, which the index
// buffer held before (see next_frame) and which tells only where no decoded index can equal
// it.
void Decoder::draw_alpha(const FrameInfo &frame) {
    // The stream ended before the image data's first byte: the frame drew nothing.
    if (frame.min_code_size < 0) return;
    const int32_t entries = frame.local_table ? frame.local_entries : stream_.global_entries;
    const bool fill_tells =
        frame.min_code_size >= 0 && (frame.min_code_size < kFullCodeSize || entries < kFullTable);
    const bool interlaced = frame.interlaced;
    if ((!frame.transparent && !fill_tells && !interlaced) || stream_.scale_factor > 1) {
        set_alpha(frame, kOpaque);
        return;
    }
    const uint8_t *indices = blocks_[ctx_.ctx.gct_flag ? 2 : 1].data;
    // Without transparency no decoded pixel is skipped.
    const int32_t key = frame.transparent ? frame.transparent_index : -1;
    const bool skip_unreached = fill_tells && !interlaced;
    for (int32_t y = 0; y < frame.picture_height; ++y) {
        const int32_t row = interlaced ? interlaced_buffer_row(y, frame.height) : y;
        const uint8_t *in = indices + static_cast<size_t>(row) * static_cast<size_t>(frame.width);
        uint8_t *out = alpha_.data +
                       static_cast<size_t>(frame.picture_top + y) * static_cast<size_t>(width()) +
                       static_cast<size_t>(frame.picture_left);
        int32_t reached = frame.picture_width;
        if (interlaced) {
            const int32_t n = interlaced_reached(ctx_.ctx, y, frame.width);
            reached = n < reached ? n : reached;
        }
        for (int32_t x = 0; x < reached; ++x) {
            if (in[x] != key && !(skip_unreached && in[x] == kUnreached)) out[x] = kOpaque;
        }
    }
}

// Once a frame is set up, before it is drawn: the previous frame's disposal as far as the host
// does it, and for the browser's view the header's disposal-3 recipe. The library restores a
// disposal-2 rectangle inside GIF_decode; before a frame with disposal 3 that restore is made
// now (the library's own call then repeats the same fill), so that the saved rectangle shows
// the picture as the new frame finds it.
void Decoder::dispose_previous() {
    const bool after_frame = frames_ > 0;
    if (options_.browser_restore && have_saved_) put_back_saved();
    if (options_.keep_alpha && after_frame && last_.disposal == kDisposeBackground) {
        set_alpha(last_, options_.browser_restore ? 0 : kOpaque);
    }
    if (options_.browser_restore && facts_.disposal_method == kDisposePrevious) {
        if (facts_.restore_pending) GIF_dispose_background(&ctx_.ctx, picture_.data);
        save_rect();
    }
}

int32_t Decoder::next_frame(FrameInfo *info) {
    if (info) *info = FrameInfo{};
    if (ended_) return GIFD_END_OF_STREAM;
    if (!open_) return kErrNotOpen;
    GIF_decoder_context &ctx = ctx_.ctx;
    int32_t status = GIF_query_dec_mem_frame(&ctx);
    if (status == GIFD_ERR_TRUNCATED && frames_ > 0 && options_.accept_missing_trailer) {
        trailer_missing_ = true;
        status = GIFD_END_OF_STREAM;
    }
    if (status == GIFD_END_OF_STREAM) ended_ = true;
    // The blocks before this frame may hold a later loop extension.
    read_stream_info();
    Step step = Step::kBlocks;
    const int first = ctx.gct_flag ? 2 : 1;
    if (status == 0) status = check_frame_request(first);
    if (status == 0) status = allocate_blocks(first);
    if (status == 0) {
        step = Step::kFrameSetup;
        status = GIF_decoder_init_frame(&ctx);
    }
    if (status == 0) {
        facts_ = GIF_frame_info{};
        facts_.size = sizeof facts_;
        status = GIF_get_frame_info(&ctx, &facts_);
    }
    if (status == 0) {
        step = Step::kImageData;
        // The first frame's facts (its transparency and rectangle) are known from its setup on.
        if (fill_ == Fill::kDue) {
            if (first_frame_hides_fill()) {
                fill_ = Fill::kSkipped;
            } else {
                fill_picture(options_.fill_background && options_.fill_like_restore &&
                             facts_.transparent_flag != 0);
            }
        }
        dispose_previous();
        // Pixels the code stream never reaches keep what the index buffer held (the library
        // composes only decoded ones): kUnreached lets draw_alpha count them as not drawn.
        const int first_block = ctx.gct_flag ? 2 : 1;
        if (options_.keep_alpha && ctx.mem_blocks[first_block].size > 0) {
            memset(blocks_[first_block].data, kUnreached,
                   static_cast<size_t>(ctx.mem_blocks[first_block].size));
        }
        status = GIF_decode(&ctx, picture_.data);
        if (fill_ == Fill::kSkipped) fill_unwritten();
    }
    // The stream stopped before the first frame's image data: the picture starts as filled.
    if (fill_ == Fill::kDue) fill_picture(false);
    if (status != GIFD_FRAME_DONE && status != GIFD_END_OF_STREAM && status != 0) {
        fail(step, status);
    }
    return finish_frame(status, info);
}

int32_t Decoder::finish_frame(int32_t status, FrameInfo *info) {
    const GIF_decoder_context &ctx = ctx_.ctx;
    stream_.comments = static_cast<int32_t>(watch_.comment_count());
    const bool drawn =
        status == GIFD_FRAME_DONE || status == GIFD_ERR_TRUNCATED || status == GIFD_ERR_LZW_CODE;
    // Only GIF_decode returns these two after latching the frame (the setup calls never do:
    // their truncation is a missing frame, and they know no codes).
    if (!drawn || ctx.frame_number != frames_) {
        if (status != GIFD_END_OF_STREAM) open_ = false;
        if (info) *info = FrameInfo{};
        return status;
    }
    describe_frame(&last_);
    if (options_.keep_alpha) draw_alpha(last_);
    if (status == GIFD_FRAME_DONE) {
        ++frames_;
    } else {
        last_.partial = true;
        last_.status = status;
        open_ = false;
    }
    if (info) *info = last_;
    return status;
}

void Decoder::describe_frame(FrameInfo *f) const {
    const GIF_decoder_context &ctx = ctx_.ctx;
    // The library's facts of the frame (its descriptor as stored, where it drew it).
    const GIF_frame_info &facts = facts_;
    f->number = ctx.frame_number;
    f->left = static_cast<uint16_t>(facts.left);
    f->top = static_cast<uint16_t>(facts.top);
    f->width = facts.width;
    f->height = facts.height;
    f->picture_left = facts.picture_left;
    f->picture_top = facts.picture_top;
    f->picture_width = facts.picture_width;
    f->picture_height = facts.picture_height;
    f->delay = facts.delay_time;
    // A frame with a graphic control extension is published with its stored delay.
    f->graphic_control = facts.has_graphic_control != 0;
    f->stored_delay = f->graphic_control ? facts.delay_time : -1;
    const WatchedFrame *watched = watch_.frame(f->number);
    if (watched) {
        f->offset = static_cast<int64_t>(watched->offset);
        f->min_code_size = watched->min_code_size;
    }
    // Without an extension a browser waits as for a stored 0.
    f->browser_delay = browser_delay(f->stored_delay < 0 ? 0 : f->stored_delay);
    f->disposal = facts.disposal_method;
    f->transparent = facts.transparent_flag != 0;
    f->transparent_index = f->transparent ? facts.transparent_index : -1;
    f->interlaced = facts.interlace != 0;
    f->local_table = facts.has_local_table != 0;
    f->local_entries = ctx.lct_flag ? 2 << ctx.lct_size : 0;
    f->user_input = ctx.user_input_flag != 0;
}

const uint8_t *Decoder::picture() const {
    if (fill_ == Fill::kDue) fill_picture(false);
    return picture_.data;
}

MemoryStats Decoder::memory() const {
    MemoryStats m;
    for (const Block &b : blocks_) m.bytes_held += b.capacity;
    m.bytes_held +=
        picture_.capacity + snapshot_.capacity + alpha_.capacity + alpha_snapshot_.capacity;
    m.allocations = allocations_;
    return m;
}

int32_t decode_all(Decoder &decoder, Source &source, const Options &options,
                   const std::function<bool(const Decoder &, const FrameInfo &)> &on_frame) {
    int32_t status = decoder.open(source, options);
    if (status != 0) return status;
    FrameInfo frame;
    while ((status = decoder.next_frame(&frame)) == GIFD_FRAME_DONE) {
        if (on_frame && !on_frame(decoder, frame)) return GIFD_OK;
    }
    return status;
}

} // namespace gifhost
