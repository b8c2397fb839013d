// The direct-call driver: one fuzz input is a short series of cases, each calling exported
// readers, placement or row writers straight, outside the decoding sequence.
//
// Input layout: byte 0 the number of cases (1 to 4); then for each case a selector byte and
// the values the case takes (see writer_cases.h and reader_cases.h). A reader case takes the
// rest of the input as its stream, so it ends the series.
#ifndef GIFDEC_FUZZ_API_DRIVER_H
#define GIFDEC_FUZZ_API_DRIVER_H

#include "reader_cases.h"
#include "writer_cases.h"

namespace fuzzdrv {

inline Report run_api_case(const uint8_t *data, size_t size) {
    Report report;
    const char *version = GIFD_CodecVersionInfo();
    if (version == nullptr || version != GIFD_CodecVersionInfo())
        report.fail("the version text moved");
    ByteReader in(data, size);
    const int cases = in.u8() % 4 + 1;
    for (int i = 0; i < cases && report.ok() && !in.empty(); ++i) {
        switch (in.u8() % 5) {
        case 0:
            merge_case(in, report);
            break;
        case 1:
            convert_case(in, report);
            break;
        case 2:
            dispose_case(in, report);
            break;
        case 3:
            send_data_case(in, report);
            break;
        default: {
            ReaderCase readers(in, report);
            readers.run();
            break;
        }
        }
    }
    return report;
}

} // namespace fuzzdrv

#endif
