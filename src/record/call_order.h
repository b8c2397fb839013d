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
//
// Every exported function that reaches block 0 (the frame calls, the stream readers,
// GIF_send_data, GIF_dispose_background, the stream facts) first asks gif_check_stream_record;
// GIF_decoder_init, which finds no record bound, refuses a context no query prepared.
// While the host's callback runs, the record is BUSY, whichever call made it: a call into the
// library from there is refused, and the call that made it checks with gif_record_kept, once
// the callback has returned, that the record is still its own before it touches anything.
#ifndef GIFDEC_SRC_RECORD_CALL_ORDER_H
#define GIFDEC_SRC_RECORD_CALL_ORDER_H

#include <stdint.h>

#include "gif_dec.h"
#include "record/stream_state.h"

namespace gif_dec {

enum gif_frame_call : int32_t {
    GIF_CALL_QUERY_FRAME,
    GIF_CALL_INIT_FRAME,
    GIF_CALL_DECODE,
};

// The record the context's state link designates, when that is block 0 where GIF_decoder_init
// bound it and the record is one GIF_decoder_init set up; otherwise null. Looks into the record
// only once its address is entry 0's base.
gif_stream_state *gif_bound_record(const GIF_decoder_context *ctx);

// The one check of block 0 for an exported call: GIFD_ERR_NULL_BLOCK without a bound record
// (a null context, no state link, block 0 not at the address its entry holds, or not a record
// GIF_decoder_init set up), GIFD_ERR_CALL_ORDER while a call of the library waits for the
// host's callback; GIFD_OK with *st set otherwise. Reads the context's state link and entry 0,
// and the record only once its address is entry 0's base; writes nothing.
[[nodiscard]] int32_t gif_check_stream_record(const GIF_decoder_context *ctx,
                                              gif_stream_state **st);

// After the host's callback returned inside a call that began on `st`: whether `st` is still
// the record the context is bound to and still busy with that call. False when the callback
// freed or moved block 0 (its entry changed), queried or initialised the stream anew, or
// changed the state link; the call must then stop and touch nothing more. `in_block0` says
// whether `st` was block 0's record when the call began (the query's own record is not).
bool gif_record_kept(const GIF_decoder_context *ctx, const gif_stream_state *st, bool in_block0);

// Marks `st` as a record set up by GIF_decoder_init, inside a call.
void gif_record_begin(gif_stream_state *st);

// Whether `call` may run now: GIFD_ERR_NULL_BLOCK without a bound record, GIFD_ERR_CALL_ORDER
// from inside a callback, the final status once the stream is over, GIFD_ERR_CALL_ORDER out of
// order, GIFD_ERR_NULL_BLOCK without a callback to read through; GIFD_OK with *st set
// otherwise.
[[nodiscard]] int32_t gif_frame_call_allowed(const GIF_decoder_context *ctx, gif_frame_call call,
                                             gif_stream_state **st);

// True when every entry in [first, first + count) still has the base it was bound with.
bool gif_blocks_in_place(const GIF_decoder_context *ctx, const gif_stream_state *st, int32_t first,
                         int32_t count);

// A call past its refusals: the record is busy until gif_call_done.
inline void gif_call_started(gif_stream_state *st) { st->phase = GIF_PHASE_BUSY; }

// Records how the call ended and returns `status`: `success` moves to `next`, the trailer to
// ENDED, anything else to FAILED. When the callback took the record away (gif_record_kept is
// false) it records nothing and returns GIFD_ERR_NULL_BLOCK: the record is no longer the call's.
[[nodiscard]] int32_t gif_call_done(GIF_decoder_context *ctx, gif_stream_state *st, int32_t status,
                                    int32_t success, gif_phase next);

} // namespace gif_dec

#endif
