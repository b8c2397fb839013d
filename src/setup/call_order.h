// The checked call sequence of a stream. Every exported setup and decoding call asks here
// first whether it may run; a call out of order is refused before it reads or writes anything.
//
//   GIF_query_dec_mem        any state           -> state link null ("queried")
//   GIF_decoder_init         state link null     -> READY, or FAILED
//   GIF_query_dec_mem_frame  READY, FRAME_DECODED-> FRAME_QUERIED, ENDED (12), or FAILED
//   GIF_decoder_init_frame   FRAME_QUERIED       -> FRAME_READY, or FAILED
//   GIF_decode               FRAME_READY         -> FRAME_DECODED, or FAILED
//
// ENDED and FAILED are final: every later frame call returns the status that ended the
// stream. Refusals that leave the record as it was (a missing or moved block, an unknown output
// format, a misaligned block, a call out of order) are not failures: the call may be repeated.
#ifndef GIFDEC_SRC_SETUP_CALL_ORDER_H
#define GIFDEC_SRC_SETUP_CALL_ORDER_H

#include <stdint.h>

#include "gif_dec.h"
#include "setup/stream_state.h"

enum gif_frame_call : int32_t {
    GIF_CALL_QUERY_FRAME,
    GIF_CALL_INIT_FRAME,
    GIF_CALL_DECODE,
};

// The record the context's state link designates, when that is block 0 where GIF_decoder_init
// bound it and the record is one GIF_decoder_init set up; otherwise null. Looks into the record
// only once its address is entry 0's base.
gif_stream_state *gif_bound_record(const GIF_decoder_context *ctx);

// Marks `st` as a record set up by GIF_decoder_init, inside a call.
void gif_record_begin(gif_stream_state *st);

// Whether `call` may run now: GIFD_ERR_NULL_BLOCK without a bound record, the final status once
// the stream is over, GIFD_ERR_CALL_ORDER out of order; GIFD_OK with *st set otherwise.
int32_t gif_frame_call_allowed(const GIF_decoder_context *ctx, gif_frame_call call,
                               gif_stream_state **st);

// True when every entry in [first, first + count) still has the base it was bound with.
bool gif_blocks_in_place(const GIF_decoder_context *ctx, const gif_stream_state *st, int32_t first,
                         int32_t count);

// A call past its refusals: the record is busy until gif_call_done.
inline void gif_call_started(gif_stream_state *st) { st->phase = GIF_PHASE_BUSY; }

// Records how the call ended and returns `status`: `success` moves to `next`, the trailer to
// ENDED, anything else to FAILED.
int32_t gif_call_done(gif_stream_state *st, int32_t status, int32_t success, gif_phase next);

#endif
