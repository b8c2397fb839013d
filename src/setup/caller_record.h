// Records the host sizes itself (GIF_stream_info, GIF_frame_info): the caller's `size` comes
// first, and a library fills only the fields that fit in it, so an older host's smaller record
// and a newer one's larger record both work.
#ifndef GIFDEC_SRC_SETUP_CALLER_RECORD_H
#define GIFDEC_SRC_SETUP_CALLER_RECORD_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace gif_dec {

// Copies the fields after the leading uint32_t size of `facts` (a record of `facts_size` bytes)
// into `dest`, as far as the caller's `dest_size` reaches. The caller has checked that
// `dest_size` covers at least the size field.
inline void gif_fill_caller_record(void *dest, uint32_t dest_size, const void *facts,
                                   size_t facts_size) {
    const size_t size = dest_size < facts_size ? dest_size : facts_size;
    const size_t skip = sizeof(uint32_t);
    memcpy(static_cast<uint8_t *>(dest) + skip, static_cast<const uint8_t *>(facts) + skip,
           size - skip);
}

} // namespace gif_dec

#endif
