// libFuzzer entry: exported readers, placement and row writers called directly
// (see api_driver.h).
#include <stdio.h>
#include <stdlib.h>

#include "api_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzdrv::Report report = fuzzdrv::run_api_case(data, size);
    if (!report.ok()) {
        fprintf(stderr, "fuzz_api: %s\n", report.failure.c_str());
        abort();
    }
    return 0;
}
