// libFuzzer entry: the whole host sequence on the fuzz input (see decode_driver.h).
#include <stdio.h>
#include <stdlib.h>

#include "decode_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzdrv::Report report = fuzzdrv::run_decode_case(data, size);
    if (!report.ok()) {
        fprintf(stderr, "fuzz_decode: %s\n", report.failure.c_str());
        abort();
    }
    return 0;
}
