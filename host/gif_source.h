// Restartable inputs for a decoding session.
//
// The library pulls the stream through a callback and needs it twice from the first byte: once
// for the memory query and once for the real setup. A source therefore hands out buffers in
// order and can start over at byte 0. A regular file is read through a fixed buffer and
// restarted by seeking; anything that cannot seek (a pipe, standard input) is read whole into
// memory first, so it can be restarted too.
#ifndef GIFHOST_GIF_SOURCE_H
#define GIFHOST_GIF_SOURCE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace gifhost {

class Source {
  public:
    virtual ~Source() = default;
    // Positions the source at the first byte of the stream. Returns 0 or a host status.
    virtual int32_t restart() = 0;
    // The next buffer, valid until the next call: 0 with *size 0 at the end of the input, or a
    // host status (which the library passes up unchanged).
    virtual int32_t next(const uint8_t **data, int32_t *size) = 0;
};

// Bytes in memory, not copied: the caller keeps them alive and unchanged. `chunk` bytes per
// buffer (0: as much as one buffer can hold), so tests and fuzzers can deliver odd pieces.
class MemorySource : public Source {
  public:
    MemorySource() = default;
    MemorySource(const uint8_t *data, size_t size, size_t chunk = 0);
    explicit MemorySource(const std::vector<uint8_t> &bytes, size_t chunk = 0)
        : MemorySource(bytes.data(), bytes.size(), chunk) {}
    void reset(const uint8_t *data, size_t size, size_t chunk = 0);
    int32_t restart() override;
    int32_t next(const uint8_t **data, int32_t *size) override;

  private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t chunk_ = 0;
    size_t pos_ = 0;
};

// A file, or standard input for the name "-".
class FileSource : public Source {
  public:
    // Largest non-seekable input that is buffered in memory.
    static constexpr size_t kMaxBuffered = size_t(1) << 30;
    static constexpr size_t kReadBuffer = 64 * 1024;

    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    // Returns 0, kErrOpen, kErrRead or kErrInputTooLarge. Closes what was open before.
    int32_t open(const std::string &path);
    // The same for a stream that is already open; it is not closed by this source.
    int32_t adopt(FILE *file);
    void close();
    // True when the input could not seek and was read into memory.
    bool buffered() const { return buffered_; }
    // The system's errno of the latest kErrOpen or kErrRead (0 when it gave none).
    int error_number() const { return error_number_; }
    int32_t restart() override;
    int32_t next(const uint8_t **data, int32_t *size) override;

  private:
    int32_t take(FILE *file, bool owned);

    FILE *file_ = nullptr;
    bool owned_ = false;
    bool buffered_ = false;
    int error_number_ = 0;
    std::vector<uint8_t> bytes_; // the read buffer, or the whole input when buffered
    MemorySource memory_;        // hands out bytes_ when buffered
};

} // namespace gifhost

#endif
