// Memory and file sources (see gif_source.h).
#include "gif_source.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include "gif_host.h"

namespace gifhost {

// ---- MemorySource ---------------------------------------------------------------------------

MemorySource::MemorySource(const uint8_t *data, size_t size, size_t chunk) {
    reset(data, size, chunk);
}

void MemorySource::reset(const uint8_t *data, size_t size, size_t chunk) {
    data_ = data;
    // A null block counts as empty whatever size is passed, so next() reports the end at once and
    // forms no offset from a null pointer.
    size_ = data ? size : 0;
    chunk_ = chunk;
    pos_ = 0;
}

int32_t MemorySource::restart() {
    pos_ = 0;
    return 0;
}

int32_t MemorySource::next(const uint8_t **data, int32_t *size) {
    // The library counts a buffer in a signed 32-bit value.
    size_t n = size_ - pos_;
    size_t most = chunk_ ? chunk_ : static_cast<size_t>(INT32_MAX);
    if (most > static_cast<size_t>(INT32_MAX)) most = static_cast<size_t>(INT32_MAX);
    // With 5 bytes and a chunk of 2, successive calls give 2, 2, 1 and then 0 bytes. As n is at
    // most what remains, pos_ cannot pass size_ and the subtraction above cannot wrap.
    if (n > most) n = most;
    *data = data_ ? data_ + pos_ : nullptr;
    *size = static_cast<int32_t>(n);
    pos_ += n;
    return 0;
}

// ---- FileSource -----------------------------------------------------------------------------

FileSource::~FileSource() { close(); }

// Leaves error_number_ alone, so a failing take() can close first and the caller can still ask for
// the cause.
void FileSource::close() {
    if (file_ && owned_) fclose(file_);
    file_ = nullptr;
    owned_ = false;
    buffered_ = false;
    bytes_.clear();
    // memory_ points into bytes_, so it must not outlive the contents just cleared.
    memory_.reset(nullptr, 0);
}

int32_t FileSource::open(const std::string &path) {
    close();
    error_number_ = 0;
    if (path == "-") return take(stdin, false);
    errno = 0;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        error_number_ = errno;
        return kErrOpen;
    }
    return take(f, true);
}

int32_t FileSource::adopt(FILE *file) {
    close();
    if (!file) return kErrOpen;
    return take(file, false);
}

int32_t FileSource::take(FILE *file, bool owned) {
    file_ = file;
    owned_ = owned;
    struct stat st {};
    // The seek is both the test and the rewind: an adopted regular file is read from byte 0,
    // wherever its position was.
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && fseek(file, 0, SEEK_SET) == 0) {
        bytes_.resize(kReadBuffer);
        return 0;
    }
    // Cannot seek: keep everything, so restart() can hand it out again.
    buffered_ = true;
    size_t used = 0;
    for (;;) {
        // Full reads raise used in steps of kReadBuffer, and the limit is exactly 16384 such
        // steps, so testing for equality cannot miss it.
        if (used == kMaxBuffered) {
            close();
            return kErrInputTooLarge;
        }
        bytes_.resize(used + kReadBuffer);
        size_t n = fread(bytes_.data() + used, 1, kReadBuffer, file);
        used += n;
        // A short read means either the end or an error; ferror() below tells them apart.
        if (n < kReadBuffer) break;
    }
    bytes_.resize(used);
    if (ferror(file)) {
        // Saved before close(), because fclose() may change errno.
        error_number_ = errno;
        close();
        return kErrRead;
    }
    // Comes after the final resize, since memory_ keeps a raw pointer that a later reallocation
    // would leave dangling.
    memory_.reset(bytes_.data(), bytes_.size(), kReadBuffer);
    return 0;
}

int32_t FileSource::restart() {
    if (!file_) return kErrNotOpen;
    if (buffered_) return memory_.restart();
    // fseek() does not reset the error flag, and a stale one would make next() report a normal end
    // of input as kErrRead.
    clearerr(file_);
    if (fseek(file_, 0, SEEK_SET) == 0) return 0;
    error_number_ = errno;
    return kErrRead;
}

int32_t FileSource::next(const uint8_t **data, int32_t *size) {
    if (!file_) return kErrNotOpen;
    if (buffered_) return memory_.next(data, size);
    size_t n = fread(bytes_.data(), 1, bytes_.size(), file_);
    // Bytes that arrived before an error are still handed out; the failure is reported by a call
    // that gets none.
    if (n == 0 && ferror(file_)) {
        error_number_ = errno;
        return kErrRead;
    }
    *data = bytes_.data();
    *size = static_cast<int32_t>(n);
    return 0;
}

} // namespace gifhost
