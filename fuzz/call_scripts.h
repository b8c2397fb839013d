// Call scripts for the call-sequence driver (sequence_driver.h) over the project's sample
// streams: the normal sequence, then the same with the callback acting inside each kind of
// call, blocks freed and moved between the calls, readers and placement mixed in. The fuzzer's
// seeds, and replayed by the regression test in every build.
#ifndef GIFDEC_FUZZ_CALL_SCRIPTS_H
#define GIFDEC_FUZZ_CALL_SCRIPTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "sample_streams.h"

namespace fuzzdrv {

struct NamedInput {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline std::vector<NamedInput> call_scripts() {
    using Ops = std::vector<std::vector<uint8_t>>;
    const Ops frame = {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    auto script = [&frame](const Ops &before, const Ops &per_frame, int frames,
                           const Ops &opening = {}) {
        Ops ops = opening;
        ops.insert(ops.end(), {{0, 0, 0}, {1, 0, 0}});
        ops.insert(ops.end(), before.begin(), before.end());
        for (int f = 0; f < frames; ++f) {
            ops.insert(ops.end(), per_frame.begin(), per_frame.end());
            ops.insert(ops.end(), frame.begin(), frame.end());
        }
        return ops;
    };
    // Operation selectors and arguments as sequence_driver.h reads them.
    const Ops scripts[] = {
        script({}, {}, 6), script({}, {{12, 1, 2}}, 4), // a frame call from inside the callback
        script({}, {{12, 3, 1}, {5, 0, 0}}, 3),         // a reader from inside a reader's callback
        script({}, {{12, 4, 3}}, 2),                    // a query from inside
        script({}, {{12, 5, 2}}, 2),                    // block 0 freed from inside
        script({}, {{12, 6, 2}}, 2),                    // block 0 moved from inside
        script({}, {{14, 0, 5}}, 3),                    // the callback fails
        script({}, {{12, 8, 1}, {15, 9, 1}}, 3),        // a missing callback; placement from inside
        script({{5, 0, 0}, {5, 7, 1}}, {{6, 3, 0x1F}, {7, 2, 9}, {11, 0, 1}}, 3),
        script({{9, 0, 0}}, {{8, 0, 0}, {10, 0, 0}}, 2), // block 0 moved, freed; frames freed
        script({{16, 0x01, 9}}, {}, 4),                  // RGB888 rows 4 bytes apart
        // XRGB8888 at the packed stride, transparent as black; the frame facts every frame
        // (ARGB8888 packed)
        script({{16, 0x83, 5}}, {{16, 0x90, 5}}, 3),
        script({}, {}, 2, {{1, 4, 0}}), // init on a table no query wrote (a 0-byte block 0)
    };
    std::vector<NamedInput> out;
    int n = 0;
    for (const SampleStream &s : sample_streams()) {
        int k = 0;
        for (const Ops &ops : scripts) {
            // One byte per callback call on every third stream, seven on the others.
            std::vector<uint8_t> seed = {static_cast<uint8_t>(ops.size() - 1),
                                         static_cast<uint8_t>((n + k) % 3 == 0 ? 1 : 7)};
            for (const std::vector<uint8_t> &op : ops)
                seed.insert(seed.end(), op.begin(), op.end());
            seed.insert(seed.end(), s.bytes.begin(), s.bytes.end());
            out.push_back({s.name + "-" + std::to_string(k++), seed});
        }
        ++n;
    }
    return out;
}

} // namespace fuzzdrv

#endif
