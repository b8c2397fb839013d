// libFuzzer entry: any exported call in any order, with blocks freed and moved and the callback
// acting from inside (see sequence_driver.h).
#include <stdio.h>
#include <stdlib.h>

#include "sequence_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzdrv::Report report = fuzzdrv::run_sequence_case(data, size);
    if (!report.ok()) {
        fprintf(stderr, "fuzz_calls: %s\n", report.failure.c_str());
        abort();
    }
    return 0;
}
