/*
 * Loads one file and decodes it twice through the same NamedDecode, with callgrind recording only
 * the second pass.
 */
#include "callgrind_mode.h"

#include <stdio.h>

#include <vector>

#include <valgrind/callgrind.h>

#include "bench_files.h"
#include "named_decode.h"

namespace bench {

int callgrind_decode(const char *path, const char *decoder) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, &bytes)) {
        fprintf(stderr, "gif_bench: cannot read %s\n", path);
        return 1;
    }
    NamedDecode d(bytes.data(), bytes.size(), decoder);
    if (!d.known()) {
        fprintf(stderr, "gif_bench: unknown decoder %s\n", decoder);
        return 1;
    }
    if (!d.run()) {
        fprintf(stderr, "gif_bench: %s fails on %s\n", decoder, path);
        return 1;
    }
    CALLGRIND_START_INSTRUMENTATION;
    // A toggle flips the current state, so collection must be off on arrival and the two toggles
    // must stay paired around the decode.
    CALLGRIND_TOGGLE_COLLECT;
    bool ok = d.run();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    printf("pixels %llu frames %d\n", (unsigned long long)d.frame_pixels(), d.frames());
    return ok ? 0 : 1;
}

} // namespace bench
