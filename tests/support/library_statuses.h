// Every status the public header lists, for tests that walk them all (texts, refusal kinds).
#ifndef GIFDEC_TESTS_SUPPORT_LIBRARY_STATUSES_H
#define GIFDEC_TESTS_SUPPORT_LIBRARY_STATUSES_H

#include <stdint.h>

#include "gif_dec.h"

namespace testhost {

// Tests see just the statuses named here: a code added to gif_dec.h without a line in this list is
// passed over with no build error. The list mixes outcomes: GIFD_OK, GIFD_FRAME_DONE and
// GIFD_END_OF_STREAM come up in a normal decode, so a test about refusals has to leave those three
// out itself. The array's length follows from the initializer, so a range-for loop needs no count,
// and inline gives all the files that include the header one shared array.
inline constexpr int32_t kLibraryStatuses[] = {GIFD_OK,
                                               GIFD_FRAME_DONE,
                                               GIFD_END_OF_STREAM,
                                               GIFD_ERR_COLOR_COMPONENTS,
                                               GIFD_ERR_NULL_BLOCK,
                                               GIFD_ERR_SIGNATURE,
                                               GIFD_ERR_HEIGHT,
                                               GIFD_ERR_WIDTH,
                                               GIFD_ERR_NO_IMAGE_DATA,
                                               GIFD_ERR_CODE_SIZE,
                                               GIFD_ERR_GCE_SIZE,
                                               GIFD_ERR_TRUNCATED,
                                               GIFD_ERR_TARGET_SIZE,
                                               GIFD_ERR_LZW_CODE,
                                               GIFD_ERR_OUTPUT_FORMAT,
                                               GIFD_ERR_FRAME_SIZE,
                                               GIFD_ERR_ALIGNMENT,
                                               GIFD_ERR_BLOCK_TYPE,
                                               GIFD_ERR_CALL_ORDER,
                                               GIFD_ERR_RECORD_SIZE,
                                               GIFD_ERR_OPTION};

} // namespace testhost

#endif
