// Writing requests into the context's memory table and checking the blocks the host supplied.
#ifndef GIFDEC_SRC_SETUP_MEMORY_TABLE_H
#define GIFDEC_SRC_SETUP_MEMORY_TABLE_H

#include "gif_dec.h"

namespace gif_dec {

// Appends a request of `size` bytes at entry mem_count (attr1 0, attr2 2, base null).
void gif_request_block(GIF_decoder_context *ctx, int32_t size);

// Checks entries [first, end): GIFD_ERR_NULL_BLOCK for a null base, GIFD_ERR_ALIGNMENT for a
// base not aligned to alignment[i - first] (entries beyond the array need none).
// Reads and writes nothing else, so a refused call can be repeated.
[[nodiscard]] int32_t gif_check_blocks(const GIF_decoder_context *ctx, int32_t first, int32_t end,
                                       const int32_t *alignment, int32_t alignment_count);

} // namespace gif_dec

#endif
