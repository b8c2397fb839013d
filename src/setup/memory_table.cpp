// The memory-request table: the library's only way to obtain memory.
#include "setup/memory_table.h"

#include <stdint.h>

namespace gif_dec {

void gif_request_block(GIF_decoder_context *ctx, int32_t size) {
    // Nine entries at most are ever in use; the tenth is never written.
    if (ctx->mem_count < 0 || ctx->mem_count >= GIF_MEM_TABLE_ENTRIES - 1) return;
    GIF_mem_block *entry = &ctx->mem_blocks[ctx->mem_count];
    entry->size = size;
    entry->attr1 = 0;
    entry->attr2 = 2;
    entry->base = NULL;
    ctx->mem_count++;
}

int32_t gif_check_blocks(const GIF_decoder_context *ctx, int32_t first, int32_t end,
                         const int32_t *alignment, int32_t alignment_count) {
    if (end > GIF_MEM_TABLE_ENTRIES) end = GIF_MEM_TABLE_ENTRIES;
    for (int32_t i = first < 0 ? 0 : first; i < end; ++i) {
        const void *base = ctx->mem_blocks[i].base;
        if (base == NULL) return GIFD_ERR_NULL_BLOCK;
        int32_t k = i - first;
        uintptr_t align = k < alignment_count ? static_cast<uintptr_t>(alignment[k]) : 1;
        if (align > 1 && reinterpret_cast<uintptr_t>(base) % align != 0) return GIFD_ERR_ALIGNMENT;
    }
    return GIFD_OK;
}

} // namespace gif_dec
