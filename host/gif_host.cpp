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
constexpr int32_t kDisposeBackground = 2, kDisposePrevious = 3;

// The reduction factor the library fixed for the stream, by the library's own rule.
int32_t reduction_factor(const GIF_decoder_context &ctx) {
    return gifdec::gif_reduction_factor(ctx.scale_enable != 0, ctx.screen_width, ctx.screen_height,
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

int bytes_per_pixel(int32_t format) {
    switch (format) {
    case GIF_OUT_RGB565:
    case GIF_OUT_RGB555:
    case GIF_OUT_BGR565:
    case GIF_OUT_BGR555:
        return 2;
    case GIF_OUT_RGB888:
    case GIF_OUT_RGB666:
    case GIF_OUT_BGR888:
    case GIF_OUT_BGR666:
        return 3;
    default:
        return 0;
    }
}

int32_t browser_delay(int32_t delay) { return delay <= 1 ? 10 : delay; }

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
    open_ = ended_ = trailer_missing_ = have_snapshot_ = false;
    frames_ = 0;
    picture_size_ = 0;
    source_ = &source;
    options_ = options;
    stream_ = StreamInfo{};
    last_ = FrameInfo{};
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
    if (status == 0) status = allocate_blocks(0);
    if (status == 0) status = restart_source();
    if (status == 0) status = GIF_decoder_init(&ctx);
    if (status != 0) return status;

    stream_.screen_width = ctx.screen_width;
    stream_.screen_height = ctx.screen_height;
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
    if (bytes > options.limits.max_picture_bytes) return kErrPictureLimit;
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
        return status;
    }
    fill_picture(false);
    if (options.keep_alpha) memset(alpha_.data, 0, pixels);
    open_ = true;
    return 0;
}

void Decoder::fill_picture(bool transparent_first_frame) {
    // The background fill covers every pixel of a picture in a valid format; only otherwise
    // do the bytes need setting first.
    if (!options_.fill_background || bytes_per_pixel(options_.output_format) == 0) {
        memset(picture_.data, options_.fill, picture_size_);
        if (!options_.fill_background) return;
    }
    // The library's own restore, asked about a pretend frame that covers the whole screen and
    // has the first frame's transparency: the colour choice stays the library's. It works on a
    // copy, so the context keeps only the values the library gave it.
    GIF_decoder_context whole = ctx_.ctx;
    whole.frame_left = 0;
    whole.frame_top = 0;
    whole.frame_width = whole.screen_width;
    whole.frame_height = whole.screen_height;
    whole.transparent_flag = transparent_first_frame ? 1 : 0;
    GIF_dispose_background(&whole, picture_.data);
}

// Puts the previous frame's rectangle back as it was before that frame was drawn.
void Decoder::restore_previous() {
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(options_.output_format));
    const size_t row = static_cast<size_t>(width());
    for (int32_t y = 0; y < last_.picture_height; ++y) {
        const size_t at = static_cast<size_t>(last_.picture_top + y) * row +
                          static_cast<size_t>(last_.picture_left);
        const size_t count = static_cast<size_t>(last_.picture_width);
        memcpy(picture_.data + at * bpp, snapshot_.data + at * bpp, count * bpp);
        if (options_.keep_alpha) memcpy(alpha_.data + at, alpha_snapshot_.data + at, count);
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

// Marks what the frame drew: at full size its pixels that are not the transparent index (the
// index buffer holds the frame's indices in display order, and the transparent index where
// the code stream never reached, see next_frame); reduced, its whole visible rectangle.
void Decoder::draw_alpha(const FrameInfo &frame) {
    if (!frame.transparent || stream_.scale_factor > 1) {
        set_alpha(frame, kOpaque);
        return;
    }
    const uint8_t *indices = blocks_[ctx_.ctx.gct_flag ? 2 : 1].data;
    const uint8_t key = static_cast<uint8_t>(frame.transparent_index);
    for (int32_t y = 0; y < frame.picture_height; ++y) {
        const uint8_t *in = indices + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
        uint8_t *out = alpha_.data +
                       static_cast<size_t>(frame.picture_top + y) * static_cast<size_t>(width()) +
                       static_cast<size_t>(frame.picture_left);
        for (int32_t x = 0; x < frame.picture_width; ++x) {
            if (in[x] != key) out[x] = kOpaque;
        }
    }
}

// Before the next frame is drawn: the previous frame's disposal, as far as the host does it.
// The library restores a disposal-2 rectangle inside GIF_decode; for the browser's view it is
// done now, so that the snapshot shows the picture as the new frame will find it (the
// library's own call then repeats the same fill).
void Decoder::dispose_previous() {
    GIF_decoder_context &ctx = ctx_.ctx;
    const bool after_frame = frames_ > 0;
    if (options_.browser_restore) {
        if (have_snapshot_ && last_.disposal == kDisposePrevious) restore_previous();
        if (ctx.disposal_method == kDisposeBackground) GIF_dispose_background(&ctx, picture_.data);
    }
    if (options_.keep_alpha && after_frame && last_.disposal == kDisposeBackground) {
        set_alpha(last_, options_.browser_restore ? 0 : kOpaque);
    }
    if (options_.browser_restore) {
        memcpy(snapshot_.data, picture_.data, picture_size_);
        if (options_.keep_alpha) {
            memcpy(alpha_snapshot_.data, alpha_.data,
                   static_cast<size_t>(width()) * static_cast<size_t>(height()));
        }
        have_snapshot_ = true;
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
    const int first = ctx.gct_flag ? 2 : 1;
    if (status == 0) status = check_frame_request(first);
    if (status == 0) status = allocate_blocks(first);
    if (status == 0) status = GIF_decoder_init_frame(&ctx);
    if (status == 0) {
        // The first frame's image descriptor has gone by, so the watch knows its transparency
        // and any loop extension before it.
        if (frames_ == 0 && options_.fill_background && options_.fill_like_restore &&
            watch_.first_frame_transparent()) {
            fill_picture(true);
        }
        dispose_previous();
        // Pixels the code stream never reaches keep what the index buffer held: the
        // transparent index makes them count as not drawn.
        const int first_block = ctx.gct_flag ? 2 : 1;
        if (options_.keep_alpha && ctx.mem_blocks[first_block].size > 0) {
            memset(blocks_[first_block].data, static_cast<uint8_t>(ctx.transparent_index),
                   static_cast<size_t>(ctx.mem_blocks[first_block].size));
        }
        status = GIF_decode(&ctx, picture_.data);
    }
    return finish_frame(status, info);
}

int32_t Decoder::finish_frame(int32_t status, FrameInfo *info) {
    const GIF_decoder_context &ctx = ctx_.ctx;
    stream_.loop_extension = watch_.has_loop();
    stream_.loop_count = watch_.loop_count();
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
    stream_.library_loop_count = ctx.loop_count;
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
    f->number = ctx.frame_number;
    f->left = static_cast<uint16_t>(ctx.frame_left);
    f->top = static_cast<uint16_t>(ctx.frame_top);
    f->width = static_cast<uint16_t>(ctx.frame_width);
    f->height = static_cast<uint16_t>(ctx.frame_height);
    // Where the library draws the frame, by the library's own mapping and clipping.
    const gif_screen_rect frame = {ctx.frame_left, ctx.frame_top, ctx.frame_width,
                                   ctx.frame_height};
    const gif_picture_rect r =
        gifdec::gif_map_frame_rect(&frame, stream_.scale_factor, width(), height());
    f->picture_left = r.left;
    f->picture_top = r.top;
    f->picture_width = r.width;
    f->picture_height = r.height;
    f->delay = ctx.delay_time;
    f->browser_delay = browser_delay(ctx.delay_time);
    f->disposal = ctx.disposal_method;
    f->transparent = ctx.transparent_flag != 0;
    f->transparent_index = f->transparent ? ctx.transparent_index : -1;
    f->interlaced = ctx.interlace != 0;
    f->local_table = ctx.lct_flag != 0;
    f->local_entries = ctx.lct_flag ? 2 << ctx.lct_size : 0;
    f->user_input = ctx.user_input_flag != 0;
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
