// Byte fetches from the pull buffer (input_data, input_size, input_pos of the stream state),
// shared by the header readers, the block scanner and the image-data reader.
#ifndef GIFDEC_SRC_READER_PULL_INPUT_H
#define GIFDEC_SRC_READER_PULL_INPUT_H

#include "gif_dec.h"

// Whether the exported readers have a record to read through (inside the callback of a call,
// or from GIF_decoder_init on); without one they refuse with GIFD_ERR_NULL_BLOCK.
inline bool gif_can_read(const GIF_decoder_context *ctx) {
    return ctx != NULL && ctx->state != NULL;
}

// Hands out the next byte, calling the host's callback only when the current buffer is used
// up. Returns 0, the callback's nonzero status unchanged, or GIFD_ERR_TRUNCATED when the
// callback delivered no byte (a count of 0 or a negative count): nothing is stored then.
int32_t gif_fetch_byte(GIF_decoder_context *ctx, uint8_t *dest);

// Copies the next `count` bytes (0 or more) into dest, taking whole runs from each buffer the
// callback delivers. Same statuses as gif_fetch_byte; on a failure the bytes copied so far stay.
int32_t gif_fetch_bytes(GIF_decoder_context *ctx, uint8_t *dest, int32_t count);

// The same, and *copied tells how many bytes are in dest: `count` on success, those that
// arrived before the failure otherwise.
int32_t gif_fetch_bytes_counted(GIF_decoder_context *ctx, uint8_t *dest, int32_t count,
                                int32_t *copied);

// When the next `count` bytes (1 or more) all lie in the buffer the callback delivered last,
// passes them and returns where they are, to be read there before the next fetch (the next
// callback may reuse the buffer; until then it stays unchanged); otherwise returns NULL and
// takes nothing. It never calls the callback.
const uint8_t *gif_take_in_place(GIF_decoder_context *ctx, int32_t count);

// Drops the next `count` bytes (0 or more) without copying them. Same statuses.
int32_t gif_skip_bytes(GIF_decoder_context *ctx, int32_t count);

#endif
