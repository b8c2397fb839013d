/*
 * Turns a decoder name into a stored callable that decodes the whole file anew at each call, and
 * checks the library's decoders against a giflib reading made at construction.
 */
#include "named_decode.h"

#include "stb_decode.h"

namespace bench {

const char kDecoderNames[] =
    "giflib stb lib lib565 lib666 libfit libxrgb libargb libfitxrgb libfitargb";

NamedDecode::NamedDecode(const uint8_t *data, size_t size, const std::string &decoder)
    : data_(data), size_(size), reference_(data, size) {
    if (decoder == "giflib") {
        // The callables capture `this`, so the object must stay at its address once built.
        decode_ = [this] {
            GiflibStream g(data_, size_);
            if (!g.ok()) return false;
            GiflibComposer c(g, 1, &canvas_);
            for (int i = 0; i < g.frames(); ++i) c.draw(i);
            return true;
        };
        return;
    }
    if (decoder == "stb") {
        const bool animated = reference_.frames() > 1;
        decode_ = [this, animated] { return stb_decode(data_, size_, animated) > 0; };
        return;
    }
    for (int m = 0; m < kLibModes; ++m)
        if (decoder == lib_mode_name(LibMode(m)))
            lib_ = std::make_unique<LibRunner>(data, size, LibMode(m));
    // An unknown name leaves both lib_ and decode_ empty; known() must be asked first, because
    // calling an empty std::function throws.
    if (lib_) decode_ = [this] { return lib_->run() == GIFD_END_OF_STREAM; };
}

std::string NamedDecode::check() {
    if (!lib_) return "";
    if (!reference_.ok()) return "giflib refuses the file: no reference";
    LibCheck c = lib_->check(reference_);
    return c.ok ? "" : c.message;
}

} // namespace bench
