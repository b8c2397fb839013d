// A small host for the library's tests: a pull callback over a byte vector (any chunk size,
// optional failure or end of input at a byte offset), blocks allocated for every request with
// guard bytes around them, and the calls of the decoding protocol in order.
#ifndef GIFDEC_TESTS_SUPPORT_TEST_SESSION_H
#define GIFDEC_TESTS_SUPPORT_TEST_SESSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif_dec.h"

namespace testhost {

// Status the feed returns when told to fail; chosen to collide with no library code.
constexpr int32_t kFeedFailure = 0x7e57;

// Bytes placed so that they end where an inaccessible page begins: a read past them faults,
// whatever lies next in the process's memory (guard bytes only show writes).
class PageEndBuffer {
  public:
    explicit PageEndBuffer(size_t capacity); // the most bytes one place() call takes
    ~PageEndBuffer();
    PageEndBuffer(const PageEndBuffer &) = delete;
    PageEndBuffer &operator=(const PageEndBuffer &) = delete;
    // Copies the `size` bytes (at most the capacity) to end at the inaccessible page; returns
    // where they begin. The bytes of the call before are gone.
    const uint8_t *place(const uint8_t *bytes, size_t size);

  private:
    uint8_t *region_ = nullptr;
    size_t region_bytes_ = 0; // the accessible pages, then the inaccessible one
    size_t capacity_ = 0;
};

struct Feed {
    std::vector<uint8_t> bytes;
    size_t chunk = SIZE_MAX; // bytes per callback call (at least 1)
    // Each buffer handed out ends where an inaccessible page begins (PageEndBuffer) instead of
    // lying inside `bytes`.
    std::shared_ptr<PageEndBuffer> page_end;
    size_t pos = 0;    // next byte to deliver
    int calls = 0;     // callback calls so far
    long fail_at = -1; // >= 0: once this many bytes are delivered, return kFeedFailure
    long end_at = -1;  // >= 0: the input ends (count 0) after this many bytes
    void restart() { pos = 0; }
};

// One host-allocated block: `size` bytes at a 16-byte aligned address, guard bytes around it.
class GuardedBlock {
  public:
    explicit GuardedBlock(size_t size, size_t misalign = 0);
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }
    bool guards_intact() const;

  private:
    std::vector<uint8_t> storage_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// The context must stay the first member: the callback finds the session from the context.
struct Session {
    GIF_decoder_context ctx{};
    Feed feed;
    std::vector<std::unique_ptr<GuardedBlock>> blocks; // indexed by memory-table entry

    explicit Session(std::vector<uint8_t> gif, size_t chunk = SIZE_MAX);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Allocates every entry from `first` to mem_count - 1 and writes its base.
    void allocate(int first);
    // The stream-level calls: query, allocate, restart the input, init.
    int32_t open(int32_t scale_enable = 0, uint16_t out_width = 0, uint16_t out_height = 0);
    // The frame-level calls before GIF_decode: frame query, allocate, frame init.
    int32_t next_frame();
    // Whole stream into `picture` (resized to the scaled picture, filled with `fill`):
    // returns the last status (GIFD_END_OF_STREAM when every frame decoded).
    int32_t decode_all(std::vector<uint8_t> &picture, int32_t format, uint8_t fill = 0,
                       int *frames = nullptr);
    int first_frame_entry() const { return ctx.gct_flag ? 2 : 1; }
    bool guards_intact() const;
    // Bytes the library has taken so far (delivered minus what is left in its pull buffer).
    // While no state record is bound (during and right after GIF_query_dec_mem) that is every
    // byte delivered, so byte counts of the query are exact with a chunk size of 1.
    size_t taken() const;
};

int bytes_per_pixel(int32_t format);

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> read_file(const std::string &path);
// The corpus of real GIFs: the folder the environment variable GIFDEC_CORPUS names, else the
// one the build was configured with (-DGIFDEC_CORPUS, by default ../shared/corpus beside the
// source tree); "" when that folder holds no MANIFEST.tsv (tests then skip, with
// corpus_missing()).
std::string corpus_dir();
// Why the corpus tests skip: the folder looked at and where its name came from. Every skip for
// want of the corpus gives this text, which the test summary counts (scripts/test_summary.py).
std::string corpus_missing();
// Every file the corpus's manifest lists (its first column, a path below the corpus folder),
// as full paths; empty without a corpus. Listed rather than read from the folders: a 32-bit
// build's readdir fails on file systems with 64-bit inode numbers.
std::vector<std::string> corpus_files();

} // namespace testhost

#endif
