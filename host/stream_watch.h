// What the library does not publish about a stream, read from the bytes it pulls.
//
// The library publishes the screen and the loop extension (GIF_get_stream_info) and each
// frame's facts from its setup on (GIF_get_frame_info), and the session takes them from there.
// It does not publish the version, a frame's LZW minimum code size, where its image descriptor
// lies in the file, nor the text of comment extensions. The session therefore hands every
// buffer the library pulls to a StreamWatch as well (which also keeps each frame's graphic
// control and rectangle as stored, a check on the library's facts for the tests). The
// watch follows the block framing only (header, colour tables, extensions, image descriptors
// and the sub-blocks of image data, which it skips without decoding) and keeps the few facts
// above. It never changes what the library sees, and it gives up quietly on bytes that are not
// a well-formed block: the library is the judge of damaged streams.
#ifndef GIFHOST_STREAM_WATCH_H
#define GIFHOST_STREAM_WATCH_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace gifhost {

// One image descriptor and the graphic control extension before it, as stored.
struct WatchedFrame {
    uint64_t offset = 0;          // byte offset of the image separator (0x2C) in the stream
    bool graphic_control = false; // a graphic control extension came before it
    uint16_t delay = 0;           // its stored delay (hundredths), 0 without one
    bool transparent = false;     // its transparency bit
    // The descriptor's rectangle in logical-screen pixels, the unsigned 16-bit values as stored.
    uint16_t left = 0, top = 0, width = 0, height = 0;
    int32_t min_code_size = -1; // the image data's first byte, -1 until it went by
};

// A comment extension: its sub-blocks joined, up to kMaxCommentBytes.
struct WatchedComment {
    static constexpr size_t kMaxCommentBytes = 4096;
    int32_t before_frame = 0; // the number of image descriptors before it
    std::string text;
    bool cut = false; // the comment was longer than kMaxCommentBytes
};

class StreamWatch {
  public:
    // Keeps at most this many comments; later ones are counted, not kept.
    static constexpr size_t kMaxComments = 64;

    // Forgets everything: the next byte fed is the stream's first.
    void reset();
    // The next `size` bytes of the stream. Cost: a few operations per block, none per skipped
    // data byte.
    void feed(const uint8_t *data, size_t size);

    // "87a" / "89a" once the header went by (else empty).
    const char *version() const { return version_; }
    // Image descriptors seen so far.
    int32_t descriptors() const { return static_cast<int32_t>(frames_.size()); }
    // Frame `number` (counting from 0) once its descriptor went by, else null.
    const WatchedFrame *frame(int32_t number) const;
    const std::vector<WatchedComment> &comments() const { return comments_; }
    // Comment extensions seen, kept or not.
    size_t comment_count() const { return comment_count_; }

  private:
    enum class State : uint8_t {
        kHeader,      // collecting signature, version and screen descriptor
        kSkip,        // dropping `skip_` bytes, then `after_`
        kIntroducer,  // expecting a block introducer
        kLabel,       // the byte after 0x21
        kCollect,     // collecting `want_` bytes into `held_`, then done_collecting()
        kSubBlockLen, // length of the next data sub-block (0 ends the block)
        kCodeSize,    // the minimum code size byte before image data
        kStopped,     // trailer seen, or bytes that are not a well-formed block
    };
    enum class Collecting : uint8_t { kHeader, kDescriptor, kGce, kComment };

    void on_byte(uint8_t b);
    void collect(Collecting what, size_t bytes);
    void done_collecting();
    void skip_then(size_t bytes, State after);

    State state_ = State::kHeader;
    State after_ = State::kIntroducer;
    Collecting what_ = Collecting::kHeader;
    size_t skip_ = 0;
    size_t want_ = 0;
    size_t have_ = 0;
    uint8_t held_[255] = {0};
    uint64_t at_ = 0; // bytes fed before the current buffer's next byte
    // What the next data sub-block holds that is worth collecting, if anything.
    bool pending_ = false;
    Collecting pending_what_ = Collecting::kGce;
    bool in_comment_ = false; // every sub-block of the current extension is comment text
    WatchedFrame next_;       // the graphic control read for the next descriptor
    std::vector<WatchedFrame> frames_;
    std::vector<WatchedComment> comments_;
    size_t comment_count_ = 0;
    char version_[4] = {0};
};

} // namespace gifhost

#endif
