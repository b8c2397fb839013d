// The decoding session (see gif_host.h).
#include "gif_host.h"

#include <stdlib.h>
#include <string.h>

#include "gif_source.h"

namespace gifhost {

namespace {

// Block 0 holds the library's state record, the prefix table 16-bit and the accumulators 32-bit
// values; one alignment that suits the strictest of them (and any record) serves every block.
constexpr size_t kBlockAlignment = alignof(max_align_t) > 16 ? alignof(max_align_t) : 16;
constexpr size_t kHeaderBytes = 6; // "GIF" and the version

int32_t ceil_div(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The reduction factor the library fixes for the stream: the smallest integer that fits the
// screen into the target on both axes.
int32_t reduction_factor(const GIF_decoder_context &ctx) {
    if (!ctx.scale_enable || ctx.out_width == 0 || ctx.out_height == 0) return 1;
    int32_t fw = ceil_div(ctx.screen_width, ctx.out_width);
    int32_t fh = ceil_div(ctx.screen_height, ctx.out_height);
    int32_t f = fw > fh ? fw : fh;
    return f < 1 ? 1 : f;
}

struct Rect {
    int32_t left, top, width, height;
};

// Where the library draws a frame: its rectangle divided by the factor, clipped to the picture.
// Negative offsets are stream values of 32768 or more, beyond any screen.
Rect picture_rect(int32_t left, int32_t top, int32_t width, int32_t height, int32_t factor,
                  int32_t picture_width, int32_t picture_height) {
    const Rect nothing = {0, 0, 0, 0};
    if (left < 0 || top < 0) return nothing;
    Rect r = {left / factor, top / factor, width / factor, height / factor};
    if (r.width <= 0 || r.height <= 0 || r.left >= picture_width || r.top >= picture_height) {
        return nothing;
    }
    if (r.width > picture_width - r.left) r.width = picture_width - r.left;
    if (r.height > picture_height - r.top) r.height = picture_height - r.top;
    return r;
}

void release(Decoder::Block &block) {
    free(block.data);
    block = Decoder::Block{};
}

} // namespace

const char *disposal_name(int32_t method) {
    switch (method) {
    case 0: return "none";
    case 1: return "keep";
    case 2: return "background";
    case 3: return "previous";
    default: return "reserved";
    }
}

std::string loop_text(int32_t loop_count) {
    return loop_count == 0 ? std::string("forever") : std::to_string(loop_count) + " times";
}

int bytes_per_pixel(int32_t format) {
    switch (format) {
    case GIF_OUT_RGB565:
    case GIF_OUT_RGB555:
    case GIF_OUT_BGR565:
    case GIF_OUT_BGR555: return 2;
    case GIF_OUT_RGB888:
    case GIF_OUT_RGB666:
    case GIF_OUT_BGR888:
    case GIF_OUT_BGR666: return 3;
    default: return 0;
    }
}

int32_t browser_delay(int32_t delay) { return delay <= 1 ? 10 : delay; }

Decoder::Decoder() { ctx_.self = this; }

Decoder::~Decoder() {
    for (Block &b : blocks_) release(b);
    release(picture_);
    release(snapshot_);
}

int32_t Decoder::read_callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    Decoder *self = reinterpret_cast<Bound *>(ctx)->self;
    int32_t status = self->source_->next(data, size);
    if (status != 0) return status;
    // The context does not publish the version: keep it as the header goes by.
    for (int32_t i = 0; i < *size && self->version_seen_ < kHeaderBytes; ++i) {
        if (self->version_seen_ >= 3) self->stream_.version[self->version_seen_ - 3] = (*data)[i];
        ++self->version_seen_;
    }
    return 0;
}

int32_t Decoder::restart_source() {
    version_seen_ = 0;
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

    // Refuse a huge picture before allocating it; the sizes are at most 32767, so the product
    // fits in 64 bits and, with the limit far below SIZE_MAX, in size_t on 32-bit targets too.
    const unsigned long long bytes = static_cast<unsigned long long>(ctx.scaled_width) *
                                     static_cast<unsigned long long>(ctx.scaled_height) *
                                     static_cast<unsigned long long>(bpp);
    if (bytes > options.limits.max_picture_bytes) return kErrPictureLimit;
    picture_size_ = static_cast<size_t>(bytes);
    status = grow(picture_, picture_size_);
    if (status == 0 && options.browser_restore) status = grow(snapshot_, picture_size_);
    if (status != 0) {
        picture_size_ = 0;
        return status;
    }
    fill_picture();
    open_ = true;
    return 0;
}

void Decoder::fill_picture() {
    // The background fill covers every pixel of a picture in a valid format; only otherwise
    // do the bytes need setting first.
    if (!options_.fill_background || bytes_per_pixel(options_.output_format) == 0) {
        memset(picture_.data, options_.fill, picture_size_);
        if (!options_.fill_background) return;
    }
    // The library's own restore, applied to a pretend frame that covers the whole screen. It
    // works on a copy, so the context keeps only the values the library gave it.
    GIF_decoder_context whole = ctx_.ctx;
    whole.frame_left = 0;
    whole.frame_top = 0;
    whole.frame_width = whole.screen_width;
    whole.frame_height = whole.screen_height;
    whole.transparent_flag = 0;
    GIF_dispose_background(&whole, picture_.data);
}

// Puts the previous frame's rectangle back as it was before that frame was drawn.
void Decoder::restore_previous() {
    const int bpp = bytes_per_pixel(options_.output_format);
    const size_t row = static_cast<size_t>(width()) * static_cast<size_t>(bpp);
    for (int32_t y = 0; y < last_.picture_height; ++y) {
        size_t at = static_cast<size_t>(last_.picture_top + y) * row +
                    static_cast<size_t>(last_.picture_left) * static_cast<size_t>(bpp);
        memcpy(picture_.data + at, snapshot_.data + at,
               static_cast<size_t>(last_.picture_width) * static_cast<size_t>(bpp));
    }
}

int32_t Decoder::next_frame(FrameInfo *info) {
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
    if (status == 0 && options_.browser_restore) {
        if (have_snapshot_ && last_.disposal == 3) restore_previous();
        // The library clears a method-2 frame inside GIF_decode; do it now so the snapshot
        // shows the picture as the new frame will find it. The library's own call then
        // repeats the same fill.
        if (ctx.disposal_method == 2) GIF_dispose_background(&ctx, picture_.data);
        memcpy(snapshot_.data, picture_.data, picture_size_);
        have_snapshot_ = true;
    }
    if (status == 0) status = GIF_decode(&ctx, picture_.data);
    if (status != GIFD_FRAME_DONE) {
        if (status != GIFD_END_OF_STREAM) open_ = false;
        return status;
    }
    ++frames_;
    describe_frame(&last_);
    stream_.loop_count = ctx.loop_count;
    if (info) *info = last_;
    return GIFD_FRAME_DONE;
}

void Decoder::describe_frame(FrameInfo *f) const {
    const GIF_decoder_context &ctx = ctx_.ctx;
    f->number = ctx.frame_number;
    f->left = ctx.frame_left;
    f->top = ctx.frame_top;
    f->width = ctx.frame_width;
    f->height = ctx.frame_height;
    Rect r = picture_rect(f->left, f->top, f->width, f->height, stream_.scale_factor, width(),
                          height());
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
    m.bytes_held += picture_.capacity + snapshot_.capacity;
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
