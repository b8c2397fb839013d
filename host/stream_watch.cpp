// The block framing of a stream, followed byte by byte (see stream_watch.h).
#include "stream_watch.h"

#include <string.h>

namespace gifhost {

namespace {

constexpr size_t kHeaderBytes = 13;    // signature, version, logical screen descriptor
constexpr size_t kDescriptorBytes = 9; // after the image separator
constexpr size_t kGceBytes = 4;        // flags, delay (2), transparent index
// Any other introducer but 0, the trailer included, ends the watch.
constexpr uint8_t kExtension = 0x21, kImage = 0x2C;
constexpr uint8_t kGraphicControl = 0xF9, kComment = 0xFE;
constexpr uint8_t kTableFlag = 0x80, kTableSize = 0x07, kTransparentBit = 0x01;

size_t table_bytes(uint8_t packed) {
    return (packed & kTableFlag) ? size_t(3) << ((packed & kTableSize) + 1) : 0;
}

} // namespace

void StreamWatch::reset() { *this = StreamWatch{}; }

const WatchedFrame *StreamWatch::frame(int32_t number) const {
    if (number < 0 || static_cast<size_t>(number) >= frames_.size()) return nullptr;
    return &frames_[static_cast<size_t>(number)];
}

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
        next_.left = static_cast<uint16_t>(held_[0] | held_[1] << 8);
        next_.top = static_cast<uint16_t>(held_[2] | held_[3] << 8);
        next_.width = static_cast<uint16_t>(held_[4] | held_[5] << 8);
        next_.height = static_cast<uint16_t>(held_[6] | held_[7] << 8);
        frames_.push_back(next_);
        next_ = WatchedFrame{};
        skip_then(table_bytes(held_[8]), State::kCodeSize);
        return;
    case Collecting::kGce:
        // The library refuses any other size; the watch then learns nothing more that counts.
        next_.graphic_control = true;
        if (want_ >= kGceBytes) {
            next_.transparent = (held_[0] & kTransparentBit) != 0;
            next_.delay = static_cast<uint16_t>(held_[1] | held_[2] << 8);
        }
        break;
    case Collecting::kComment:
        if (!comments_.empty() && comments_.size() == comment_count_) {
            WatchedComment &c = comments_.back();
            const size_t room = WatchedComment::kMaxCommentBytes - c.text.size();
            const size_t n = want_ < room ? want_ : room;
            c.text.append(reinterpret_cast<const char *>(held_), n);
            if (n < want_) c.cut = true;
        }
        break;
    }
    state_ = State::kSubBlockLen;
}

void StreamWatch::on_byte(uint8_t b) {
    switch (state_) {
    case State::kIntroducer:
        if (b == kExtension) {
            state_ = State::kLabel;
        } else if (b == kImage) {
            next_.offset = at_ - 1;
            collect(Collecting::kDescriptor, kDescriptorBytes);
        } else if (b != 0) {
            state_ = State::kStopped; // the trailer, or not a block
        }
        return;
    case State::kLabel:
        // The block size byte of a graphic control extension frames its fixed part like a data
        // sub-block, so it is read as one.
        in_comment_ = b == kComment;
        pending_ = b == kGraphicControl;
        pending_what_ = Collecting::kGce;
        if (in_comment_) {
            ++comment_count_;
            if (comments_.size() < kMaxComments) {
                comments_.push_back(WatchedComment{});
                comments_.back().before_frame = descriptors();
            }
        }
        state_ = State::kSubBlockLen;
        return;
    case State::kSubBlockLen:
        if (b == 0) {
            pending_ = in_comment_ = false;
            state_ = State::kIntroducer;
        } else if (in_comment_) {
            collect(Collecting::kComment, b);
        } else if (pending_) {
            pending_ = false;
            collect(pending_what_, b);
        } else {
            skip_then(b, State::kSubBlockLen);
        }
        return;
    case State::kCodeSize:
        frames_.back().min_code_size = b;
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
            at_ += n;
            skip_ -= n;
            if (skip_ == 0) state_ = after_;
        } else if (state_ == State::kCollect) {
            const size_t n = size - at < want_ - have_ ? size - at : want_ - have_;
            memcpy(held_ + have_, data + at, n);
            at += n;
            at_ += n;
            have_ += n;
            if (have_ == want_) done_collecting();
        } else if (state_ == State::kSubBlockLen && !in_comment_ && !pending_) {
            // Sub-blocks nobody reads (image data, extensions not watched): from length byte to
            // length byte while they lie whole in these bytes; the terminator, or a sub-block
            // that goes on past them, goes by on_byte.
            const size_t first = at;
            while (at < size && data[at] != 0 && size - at > data[at]) at += size_t{data[at]} + 1;
            at_ += at - first;
            if (at < size) {
                ++at_;
                on_byte(data[at++]);
            }
        } else {
            ++at_;
            on_byte(data[at++]);
        }
    }
}

} // namespace gifhost
