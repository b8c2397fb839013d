// The block framing of a stream, followed byte by byte (see stream_watch.h).
#include "stream_watch.h"

#include <string.h>

namespace gifhost {

namespace {

constexpr size_t kHeaderBytes = 13;    // signature, version, logical screen descriptor
constexpr size_t kDescriptorBytes = 9; // after the image separator
constexpr size_t kAppHeadBytes = 11;   // identifier and authentication code
// Any other introducer but 0, the trailer included, ends the watch.
constexpr uint8_t kExtension = 0x21, kImage = 0x2C;
constexpr uint8_t kGraphicControl = 0xF9, kApplication = 0xFF;
constexpr uint8_t kTableFlag = 0x80, kTableSize = 0x07, kTransparentBit = 0x01;
constexpr uint8_t kLoopSubBlockId = 1;

size_t table_bytes(uint8_t packed) {
    return (packed & kTableFlag) ? size_t(3) << ((packed & kTableSize) + 1) : 0;
}

bool names_loop_extension(const uint8_t *head) {
    return memcmp(head, "NETSCAPE2.0", kAppHeadBytes) == 0 ||
           memcmp(head, "ANIMEXTS1.0", kAppHeadBytes) == 0;
}

} // namespace

void StreamWatch::reset() { *this = StreamWatch{}; }

void StreamWatch::collect(Collecting what, size_t bytes) {
    what_ = what;
    want_ = bytes;
    have_ = 0;
    state_ = State::kCollect;
}

void StreamWatch::skip_then(size_t bytes, State after) {
    if (bytes == 0) {
        state_ = after;
        return;
    }
    skip_ = bytes;
    after_ = after;
    state_ = State::kSkip;
}

void StreamWatch::done_collecting() {
    switch (what_) {
    case Collecting::kHeader:
        memcpy(version_, held_ + 3, 3);
        skip_then(table_bytes(held_[10]), State::kIntroducer);
        return;
    case Collecting::kDescriptor:
        if (descriptors_ == 0) first_transparent_ = gce_transparent_;
        gce_transparent_ = false;
        ++descriptors_;
        skip_then(table_bytes(held_[8]), State::kCodeSize);
        return;
    case Collecting::kAppHead:
        pending_ = want_ == kAppHeadBytes && names_loop_extension(held_);
        pending_what_ = Collecting::kAppFirst;
        break;
    case Collecting::kAppFirst:
        if (!has_loop_ && want_ >= 3 && held_[0] == kLoopSubBlockId) {
            has_loop_ = true;
            loop_count_ = static_cast<uint16_t>(held_[1] | held_[2] << 8);
        }
        break;
    case Collecting::kGce:
        gce_transparent_ = want_ >= 1 && (held_[0] & kTransparentBit) != 0;
        break;
    }
    state_ = State::kSubBlockLen;
}

void StreamWatch::on_byte(uint8_t b) {
    switch (state_) {
    case State::kIntroducer:
        if (b == kExtension)
            state_ = State::kLabel;
        else if (b == kImage)
            collect(Collecting::kDescriptor, kDescriptorBytes);
        else if (b != 0)
            state_ = State::kStopped; // the trailer, or not a block
        return;
    case State::kLabel:
        // The block size byte of an application or graphic control extension frames its fixed
        // part like a data sub-block, so both are read as sub-blocks.
        pending_ = b == kApplication || b == kGraphicControl;
        pending_what_ = b == kApplication ? Collecting::kAppHead : Collecting::kGce;
        state_ = State::kSubBlockLen;
        return;
    case State::kSubBlockLen:
        if (b == 0) {
            pending_ = false;
            state_ = State::kIntroducer;
        } else if (pending_) {
            pending_ = false;
            collect(pending_what_, b);
        } else {
            skip_then(b, State::kSubBlockLen);
        }
        return;
    case State::kCodeSize:
        state_ = State::kSubBlockLen;
        return;
    default:
        return; // kHeader, kSkip and kCollect are handled in feed(); kStopped ignores all
    }
}

void StreamWatch::feed(const uint8_t *data, size_t size) {
    if (state_ == State::kHeader) collect(Collecting::kHeader, kHeaderBytes);
    size_t at = 0;
    while (at < size && state_ != State::kStopped) {
        if (state_ == State::kSkip) {
            const size_t n = size - at < skip_ ? size - at : skip_;
            at += n;
            skip_ -= n;
            if (skip_ == 0) state_ = after_;
        } else if (state_ == State::kCollect) {
            const size_t n = size - at < want_ - have_ ? size - at : want_ - have_;
            memcpy(held_ + have_, data + at, n);
            at += n;
            have_ += n;
            if (have_ == want_) done_collecting();
        } else {
            on_byte(data[at++]);
        }
    }
}

} // namespace gifhost
