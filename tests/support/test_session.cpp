/*
 * Drives the decoder as a host would. A Session installs the feed callback, and open() and
 * next_frame() each ask for memory sizes, allocate guarded blocks and then initialise;
 * decode_all() repeats this per frame until a status ends the loop. The library pulls its input
 * through the callback, which advances the feed's position, and taken() reads that position back.
 * The remaining functions find and list the corpus files.
 */
#include "test_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/stream_state.h"

namespace testhost {

namespace {

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

int32_t feed_callback(const uint8_t **data, int32_t *size, GIF_decoder_context *ctx) {
    Session *s = reinterpret_cast<Session *>(ctx);
    Feed &f = s->feed;
    f.calls++;
    // Tested before anything is delivered, so the bytes ahead of the failure point still arrive:
    // fail_at 10 with chunk 4 delivers 4, 4 and 2 bytes, and the fourth call fails.
    if (f.fail_at >= 0 && f.pos >= static_cast<size_t>(f.fail_at)) return kFeedFailure;
    size_t limit = f.bytes.size();
    if (f.end_at >= 0) limit = std::min(limit, static_cast<size_t>(f.end_at));
    if (f.fail_at >= 0) limit = std::min(limit, static_cast<size_t>(f.fail_at));
    size_t n = f.pos < limit ? std::min(f.chunk, limit - f.pos) : 0;
    *data = f.page_end ? f.page_end->place(f.bytes.data() + f.pos, n) : f.bytes.data() + f.pos;
    *size = static_cast<int32_t>(n);
    f.pos += n;
    return 0;
}

} // namespace

PageEndBuffer::PageEndBuffer(size_t capacity) : capacity_(capacity) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the capacity up to whole pages and adds the inaccessible one: 5000 bytes with
    // 4096-byte pages take 2 + 1 pages.
    const size_t pages = (capacity + page - 1) / page + 1;
    region_bytes_ = pages * page;
    void *region =
        mmap(nullptr, region_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED ||
        mprotect(static_cast<uint8_t *>(region) + region_bytes_ - page, page, PROT_NONE) != 0) {
        std::abort(); // no test can run without it
    }
    region_ = static_cast<uint8_t *>(region);
}

PageEndBuffer::~PageEndBuffer() { munmap(region_, region_bytes_); }

const uint8_t *PageEndBuffer::place(const uint8_t *bytes, size_t size) {
    if (size > capacity_) std::abort();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Counted back from the inaccessible page, so the last byte copied is the last readable one.
    // With size 0 this is the inaccessible page's own address, and nothing is copied.
    uint8_t *const at = region_ + region_bytes_ - page - size;
    if (size > 0) std::memcpy(at, bytes, size);
    return at;
}

GuardedBlock::GuardedBlock(size_t size, size_t misalign) : size_(size) {
    // The 16 spare bytes absorb the rounding below, which moves the start by at most 15, so at
    // least kGuard guard bytes remain on both sides of the block.
    storage_.assign(size + 2 * kGuard + 16 + misalign, kGuardByte);
    uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data()) + kGuard;
    start = (start + 15) & ~static_cast<uintptr_t>(15);
    data_ = reinterpret_cast<uint8_t *>(start) + misalign;
    std::memset(data_, 0, size);
}

bool GuardedBlock::guards_intact() const {
    const uint8_t *begin = storage_.data();
    const uint8_t *end = begin + storage_.size();
    return std::all_of(begin, static_cast<const uint8_t *>(data_),
                       [](uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(static_cast<const uint8_t *>(data_) + size_, end,
                       [](uint8_t b) { return b == kGuardByte; });
}

Session::Session(std::vector<uint8_t> gif, size_t chunk) {
    feed.bytes = std::move(gif);
    // A chunk of 0 would deliver no bytes, which reads as the end of the input.
    feed.chunk = std::max<size_t>(chunk, 1);
    ctx.read_data = feed_callback;
}

void Session::allocate(int first) {
    if (blocks.size() < GIF_MEM_TABLE_ENTRIES) blocks.resize(GIF_MEM_TABLE_ENTRIES);
    for (int i = first; i < ctx.mem_count; ++i) {
        // Replacing an entry frees its earlier block, so the contents of a frame's blocks do not
        // carry over to the next frame.
        blocks[i] = std::make_unique<GuardedBlock>(static_cast<size_t>(ctx.mem_blocks[i].size));
        ctx.mem_blocks[i].base = blocks[i]->data();
    }
}

int32_t Session::open(int32_t scale_enable, uint16_t out_width, uint16_t out_height) {
    feed.restart();
    int32_t status = GIF_query_dec_mem(&ctx);
    if (status != GIFD_OK) return status;
    allocate(0);
    // The query has already pulled bytes from the stream, and init reads it from the start again.
    feed.restart();
    ctx.scale_enable = scale_enable;
    ctx.out_width = out_width;
    ctx.out_height = out_height;
    return GIF_decoder_init(&ctx);
}

int32_t Session::next_frame() {
    int32_t status = GIF_query_dec_mem_frame(&ctx);
    if (status != GIFD_OK) return status;
    allocate(first_frame_entry());
    return GIF_decoder_init_frame(&ctx);
}

int32_t Session::decode_all(std::vector<uint8_t> &picture, int32_t format, uint8_t fill,
                            int *frames) {
    int count = 0;
    int32_t status = open();
    if (status == GIFD_OK) {
        // Sized only after open() succeeds, since the scaled size comes from the context; if
        // open() fails, the picture is left as it was.
        picture.assign(static_cast<size_t>(ctx.scaled_width) * ctx.scaled_height *
                           bytes_per_pixel(format),
                       fill);
        ctx.output_format = format;
        for (;;) {
            status = next_frame();
            if (status != GIFD_OK) break;
            status = GIF_decode(&ctx, picture.data());
            if (status != GIFD_FRAME_DONE) break;
            ++count;
        }
    }
    if (frames) *frames = count;
    return status;
}

bool Session::guards_intact() const {
    return std::all_of(blocks.begin(), blocks.end(), [](const std::unique_ptr<GuardedBlock> &b) {
        // Entries without a block count as intact.
        return !b || b->guards_intact();
    });
}

size_t Session::taken() const {
    if (!ctx.state) return feed.pos;
    const gif_stream_state *st = ctx.state;
    // Delivered bytes minus those still unread: 100 delivered with input_size 64 and input_pos 10
    // leaves 54 unread, so 46 taken.
    return feed.pos - static_cast<size_t>(st->input_size - st->input_pos);
}

int bytes_per_pixel(int32_t format) {
    if (format == GIF_OUT_XRGB8888 || format == GIF_OUT_ARGB8888) return 4;
    return (format == GIF_OUT_RGB565 || format == GIF_OUT_RGB555 || format == GIF_OUT_BGR565 ||
            format == GIF_OUT_BGR555)
               ? 2
               : 3;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

const char *corpus_from_environment() {
    const char *dir = std::getenv("GIFDEC_CORPUS");
    // A variable set to an empty text counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

std::string corpus_looked_at() {
    const char *dir = corpus_from_environment();
    return dir != nullptr ? dir : GIFDEC_CORPUS_DIR;
}

} // namespace

std::string corpus_dir() {
    struct stat st {};
    const std::string dir = corpus_looked_at();
    return stat((dir + "/MANIFEST.tsv").c_str(), &st) == 0 ? dir : std::string();
}

std::string corpus_missing() {
    return "no corpus: no MANIFEST.tsv in " + corpus_looked_at() +
           (corpus_from_environment() != nullptr ? " (from GIFDEC_CORPUS)"
                                                 : " (the build's -DGIFDEC_CORPUS)") +
           "; set GIFDEC_CORPUS=DIR to run this test";
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    const std::string corpus = corpus_dir();
    if (corpus.empty()) return files;
    const std::vector<uint8_t> manifest = read_file(corpus + "/MANIFEST.tsv");
    std::string line;
    // Runs one step past the last byte so that a final line without a newline is handled too.
    for (size_t i = 0; i <= manifest.size(); ++i) {
        if (i < manifest.size() && manifest[i] != '\n') {
            line += static_cast<char>(manifest[i]);
            continue;
        }
        // Without a tab, find gives npos and the whole line is taken as the path.
        const std::string path = line.substr(0, line.find('\t'));
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".gif") == 0) {
            files.push_back(corpus + "/" + path);
        }
        line.clear();
    }
    return files;
}

} // namespace testhost
