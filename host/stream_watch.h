// What the library does not publish about a stream, read from the bytes it pulls.
//
// The library reports the loop count of the last application extension it met, whatever the
// extension's name, and 0 both for "loop forever" and for a stream without any loop extension;
// it does not publish the version either, nor a frame's transparency before drawing it. The
// session therefore hands every buffer the library pulls to a StreamWatch as well. The watch
// follows the block framing only (header, colour tables, extensions, image descriptors and the
// sub-blocks of image data, which it skips without decoding) and keeps the few facts above.
// It never changes what the library sees, and it gives up quietly on bytes that are not a
// well-formed block: the library is the judge of damaged streams.
#ifndef GIFHOST_STREAM_WATCH_H
#define GIFHOST_STREAM_WATCH_H

#include <stddef.h>
#include <stdint.h>

namespace gifhost {

class StreamWatch {
  public:
    // Forgets everything: the next byte fed is the stream's first.
    void reset();
    // The next `size` bytes of the stream. Cost: a few operations per block, none per skipped
    // data byte.
    void feed(const uint8_t *data, size_t size);

    // "87a" / "89a" once the header went by (else empty).
    const char *version() const { return version_; }
    // The first NETSCAPE2.0 or ANIMEXTS1.0 extension with a loop sub-block (id 1): its count,
    // 0 meaning forever.
    bool has_loop() const { return has_loop_; }
    uint16_t loop_count() const { return loop_count_; }
    // Image descriptors seen so far.
    int32_t descriptors() const { return descriptors_; }
    // Whether the graphic control extension before the first image descriptor set the
    // transparency bit (valid once descriptors() > 0).
    bool first_frame_transparent() const { return first_transparent_; }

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
    enum class Collecting : uint8_t { kHeader, kDescriptor, kAppHead, kAppFirst, kGce };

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
    // What the next data sub-block holds that is worth collecting, if anything.
    bool pending_ = false;
    Collecting pending_what_ = Collecting::kAppHead;
    bool gce_transparent_ = false;
    bool first_transparent_ = false;
    bool has_loop_ = false;
    uint16_t loop_count_ = 0;
    int32_t descriptors_ = 0;
    char version_[4] = {0};
};

} // namespace gifhost

#endif
