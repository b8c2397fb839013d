// A stream record bound to a context as GIF_decoder_init binds one (block 0 and the global
// table where the context's table says, the record's own copies of their addresses), standing
// after a decoded frame: what the calls that check the record need before they act. The
// screen's own copies (picture size, global table, background) are the caller's to set.
#ifndef GIFDEC_TESTS_SUPPORT_BOUND_RECORD_H
#define GIFDEC_TESTS_SUPPORT_BOUND_RECORD_H

#include <cstdint>

#include "gif_dec.h"
#include "record/call_order.h"
#include "record/stream_state.h"

namespace testhost {

inline void bind_after_frame(GIF_decoder_context &ctx, gif_stream_state &state,
                             uint8_t *global_table) {
    ctx.mem_blocks[0].base = &state;
    ctx.mem_blocks[1].base = global_table;
    gif_dec::gif_record_begin(&state);
    state.phase = gif_dec::GIF_PHASE_FRAME_DECODED;
    state.own.bound[0] = &state;
    state.own.bound[1] = global_table;
}

} // namespace testhost

#endif
