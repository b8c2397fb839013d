// Pieces shared by the fuzz drivers: guarded buffers, an input feed that hands the library each
// chunk in an allocation of exactly its size, a reader of control values from the fuzz input,
// and the first broken property of a run.
//
// Header-only and free of libFuzzer, so the regression test replays the same drivers under
// gcc, the sanitizer build and the ARM11 build.
#ifndef GIFDEC_FUZZ_DRIVER_COMMON_H
#define GIFDEC_FUZZ_DRIVER_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gif_dec.h"

// Under AddressSanitizer the guard zones are poisoned, so that the first read or write of one
// is reported where it happens, not only a changed byte when the guards are next looked at.
#if defined(__SANITIZE_ADDRESS__)
#define GIFDEC_FUZZ_POISON_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GIFDEC_FUZZ_POISON_GUARDS 1
#endif
#endif
#ifdef GIFDEC_FUZZ_POISON_GUARDS
#include <sanitizer/asan_interface.h>
#endif

namespace fuzzdrv {

// Status the feed returns when the fuzz input asks it to fail; collides with no library code.
constexpr int32_t kFeedFailure = 0x0F00D;

// The first property a run broke; empty while everything holds.
struct Report {
    std::string failure;
    bool ok() const { return failure.empty(); }
    // Keeps only the first failure: later ones are usually consequences of it.
    void fail(const char *what, long a = 0, long b = 0) {
        if (!failure.empty()) return;
        char text[256];
        snprintf(text, sizeof text, "%s (%ld, %ld)", what, a, b);
        failure = text;
    }
};

// `size` usable bytes, 16-byte aligned, between two guard zones that must never change.
class GuardedBuffer {
  public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr size_t kSlack = 2 * kGuard + 16; // both guards and the alignment

    explicit GuardedBuffer(size_t size, uint8_t fill = 0) : size_(size) {
        // A size whose storage would wrap past SIZE_MAX (a negative count converted by a
        // caller) is a fault of the driver: stop instead of filling a wrapped, short buffer.
        if (size > SIZE_MAX - kSlack) abort();
        storage_.assign(size + kSlack, kGuardByte);
        uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data()) + kGuard;
        start = (start + 15) & ~static_cast<uintptr_t>(15);
        data_ = reinterpret_cast<uint8_t *>(start);
        memset(data_, fill, size);
        poison(true);
    }
    ~GuardedBuffer() { poison(false); }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
    uint8_t *data() { return data_; }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    bool guards_intact() const {
#ifdef GIFDEC_FUZZ_POISON_GUARDS
        return true; // any access to a guard has already been reported
#endif
        const uint8_t *begin = storage_.data();
        const uint8_t *end = begin + storage_.size();
        for (const uint8_t *p = begin; p < data_; ++p)
            if (*p != kGuardByte) return false;
        for (const uint8_t *p = data_ + size_; p < end; ++p)
            if (*p != kGuardByte) return false;
        return true;
    }

  private:
    void poison(bool on) {
#ifdef GIFDEC_FUZZ_POISON_GUARDS
        uint8_t *begin = storage_.data();
        uint8_t *end = begin + storage_.size();
        if (on) {
            ASAN_POISON_MEMORY_REGION(begin, static_cast<size_t>(data_ - begin));
            ASAN_POISON_MEMORY_REGION(data_ + size_, static_cast<size_t>(end - (data_ + size_)));
        } else {
            ASAN_UNPOISON_MEMORY_REGION(begin, storage_.size());
        }
#else
        (void)on;
#endif
    }

    std::vector<uint8_t> storage_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// Delivers a byte string in chunks. Each chunk lives in a heap allocation of exactly its size,
// freed when the next chunk is handed over: under AddressSanitizer a read past the count the
// callback reported, or of a buffer the library should have let go of, is caught on the spot.
// A chunk that was changed while the library held it is noted too.
struct ChunkFeed {
    const uint8_t *bytes = nullptr;
    size_t size = 0;
    size_t chunk = SIZE_MAX; // bytes per call, at least 1
    long fail_at = -1;       // >= 0: once this many bytes are delivered, return kFeedFailure
    long end_at = -1;        // >= 0: the input ends (count 0) after this many bytes
    size_t pos = 0;
    long calls = 0;
    bool input_written = false;
    std::unique_ptr<uint8_t[]> current;
    size_t current_size = 0;
    size_t current_from = 0;

    void restart() {
        release();
        pos = 0;
    }
    void release() {
        if (current && current_size &&
            memcmp(current.get(), bytes + current_from, current_size) != 0)
            input_written = true;
        current.reset();
        current_size = 0;
    }
    int32_t deliver(const uint8_t **data, int32_t *count) {
        ++calls;
        // A failing call hands over no buffer, so the library may still take the rest of the
        // last one: it stays allocated.
        if (fail_at >= 0 && pos >= static_cast<size_t>(fail_at)) return kFeedFailure;
        release();
        size_t limit = size;
        if (end_at >= 0 && static_cast<size_t>(end_at) < limit) limit = static_cast<size_t>(end_at);
        if (fail_at >= 0 && static_cast<size_t>(fail_at) < limit)
            limit = static_cast<size_t>(fail_at);
        size_t n = pos < limit ? limit - pos : 0;
        if (n > chunk) n = chunk;
        // Even an empty answer gets a (one-byte) allocation, so that the pointer handed over
        // is never one the library could read through.
        current.reset(new uint8_t[n ? n : 1]);
        if (n) memcpy(current.get(), bytes + pos, n);
        current_size = n;
        current_from = pos;
        *data = current.get();
        *count = static_cast<int32_t>(n);
        pos += n;
        return GIFD_OK;
    }
};

// Control values taken from the front of a fuzz input; 0 once it is used up.
class ByteReader {
  public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() {
        uint16_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    // A value in [lo, hi], hi - lo below 2^32.
    int64_t range(int64_t lo, int64_t hi) {
        uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        uint64_t v = span > 0xFFFF ? u32() : (span > 0xFF ? u16() : u8());
        return lo + static_cast<int64_t>(v % span);
    }
    // Up to n bytes of the input (fewer when it runs out).
    std::vector<uint8_t> bytes(size_t n) {
        if (n > size_ - pos_) n = size_ - pos_;
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    const uint8_t *rest() const { return data_ + pos_; }
    size_t left() const { return size_ - pos_; }
    bool empty() const { return pos_ >= size_; }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Fills a buffer from the input, repeating what there is (zeros when nothing is left).
inline void fill_from(ByteReader &in, uint8_t *dest, size_t size) {
    std::vector<uint8_t> src = in.bytes(size < 4096 ? size : 4096);
    for (size_t i = 0; i < size; ++i) dest[i] = src.empty() ? 0 : src[i % src.size()];
}

// The header's rule; an unknown format (which the library refuses) still gets a picture, of
// 3-byte pixels, so that a refusal has something to leave untouched.
inline int bytes_per_pixel(int32_t format) {
    const int bytes = GIF_BYTES_PER_PIXEL(format);
    return bytes != 0 ? bytes : 3;
}

// Every status the library defines.
inline bool library_status(int32_t s) {
    return s == GIFD_OK || s == GIFD_FRAME_DONE || s == GIFD_END_OF_STREAM ||
           s == GIFD_ERR_COLOR_COMPONENTS || s == GIFD_ERR_NULL_BLOCK ||
           (s >= GIFD_ERR_SIGNATURE && s <= GIFD_ERR_CALL_ORDER) || s == GIFD_ERR_RECORD_SIZE ||
           s == GIFD_ERR_OPTION;
}

} // namespace fuzzdrv

#endif
