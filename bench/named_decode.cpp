#include "named_decode.h"

#include "stb_decode.h"

namespace bench {

namespace {

std::string peers_and(bool arm_defaults_only) {
    std::string names = "giflib stb";
    for (int i = 0; i < kLibConfigCount; ++i)
        if (!arm_defaults_only || kLibConfigs[i].arm_default)
            names += std::string(" ") + kLibConfigs[i].name;
    return names;
}

} // namespace

std::string decoder_names() { return peers_and(false); }
std::string arm_default_decoders() { return peers_and(true); }

NamedDecode::NamedDecode(const uint8_t *data, size_t size, const std::string &decoder)
    : data_(data), size_(size), reference_(data, size) {
    if (decoder == "giflib") {
        decode_ = [this] {
            GiflibStream g(data_, size_);
            if (!g.ok()) return false;
            if (phase_hook_) phase_hook_(1);
            GiflibComposer c(g, 1, &canvas_);
            if (phase_hook_) phase_hook_(2);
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
    if (const LibConfig *config = find_lib_config(decoder))
        lib_ = std::make_unique<LibRunner>(data, size, *config);
    if (lib_) {
        decode_ = [this] {
            return lib_->run([this] {
                if (phase_hook_) phase_hook_(2);
            }) == GIFD_END_OF_STREAM;
        };
    }
}

std::string NamedDecode::check() {
    if (!lib_) return "";
    if (!reference_.ok()) return "giflib refuses the file: no reference";
    LibCheck c = lib_->check(reference_);
    return c.ok ? "" : c.message;
}

} // namespace bench
