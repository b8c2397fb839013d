// Byte fetches from the pull buffer (input_data, input_size, input_pos of the stream state),
// shared by the header readers, the block scanner and the image-data reader.
#ifndef GIFDEC_SRC_READER_PULL_INPUT_H
#define GIFDEC_SRC_READER_PULL_INPUT_H

#include "gif_dec.h"

namespace gif_dec {

// Asks the host's callback for the next buffer (GIF_req_data's work, on a record the caller has
// checked). The record is busy while the callback runs, so that a call into the library from
// there is refused. Returns 0 (the buffer taken over, the position at 0 when it holds bytes),
// GIFD_ERR_NULL_BLOCK without a callback, the callback's nonzero status (nothing taken over),
// or GIFD_ERR_NULL_BLOCK when the callback took the record away: then nothing is touched, and
// the caller must stop (gif_record_kept tells it).
[[nodiscard]] int32_t gif_request_input(GIF_decoder_context *ctx);

// The next two bytes as a little-endian value, written only once both have arrived.
int32_t gif_fetch_u16(GIF_decoder_context *ctx, uint16_t *dest);

// Hands out the next byte, calling the host's callback only when the current buffer is used
// up. Returns 0, the callback's nonzero status unchanged, or GIFD_ERR_TRUNCATED when the
// callback delivered no byte (a count of 0 or a negative count): nothing is stored then.
[[nodiscard]] int32_t gif_fetch_byte(GIF_decoder_context *ctx, uint8_t *dest);

// Copies the next `count` bytes (0 or more) into dest, taking whole runs from each buffer the
// callback delivers. Same statuses as gif_fetch_byte; on a failure the bytes copied so far stay.
[[nodiscard]] int32_t gif_fetch_bytes(GIF_decoder_context *ctx, uint8_t *dest, int32_t count);

// The same, and *copied tells how many bytes are in dest: `count` on success, those that
// arrived before the failure otherwise.
[[nodiscard]] int32_t gif_fetch_bytes_counted(GIF_decoder_context *ctx, uint8_t *dest,
                                              int32_t count, int32_t *copied);

// When the next `count` bytes (1 or more) all lie in the buffer the callback delivered last,
// passes them and returns where they are, to be read there before the next fetch (the next
// callback may reuse the buffer; until then it stays unchanged); otherwise returns NULL and
// takes nothing. It never calls the callback.
const uint8_t *gif_take_in_place(GIF_decoder_context *ctx, int32_t count);

// When the next byte and as many bytes after it as it counts all lie in the buffer the
// callback delivered last: passes them all, sets *count to the counted bytes (0 to 255) and
// returns where they are (past the count byte), like gif_take_in_place. Otherwise returns NULL
// and takes nothing. It never calls the callback: the one test a data sub-block needs on its
// usual way.
const uint8_t *gif_take_counted_in_place(GIF_decoder_context *ctx, int32_t *count);

// Drops the next `count` bytes (0 or more) without copying them. Same statuses.
[[nodiscard]] int32_t gif_skip_bytes(GIF_decoder_context *ctx, int32_t count);

} // namespace gif_dec

#endif
