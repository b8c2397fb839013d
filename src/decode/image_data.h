// A frame's image data: the LZW minimum code size byte and the data sub-blocks that follow,
// decoded into the frame's index buffer.
#ifndef GIFDEC_SRC_DECODE_IMAGE_DATA_H
#define GIFDEC_SRC_DECODE_IMAGE_DATA_H

#include <stdint.h>

#include "decode/compose.h"
#include "decode/compose_progress.h"
#include "decode/decoded_extent.h"
#include "gif_dec.h"

namespace gif_dec {

// Decodes the image data at the input into the state's index_buffer, in stream order, composing
// the rows as `progress` says after each sub-block (the rest is the caller's, through
// gif_compose_rest). An interlaced frame composed only once decoded has its rows then moved
// into display order in place; one composed while decoding stays in stream order. The
// context's interlace_pass and interlace_pos are set to where GIF_send_data would have left
// them. The
// frame's size and interlacing are the stream record's latched copies (own.shown), never the
// context's fields. After the end code, the sub-blocks that still follow and their terminator
// are skipped, so the input stands at the next block.
//
// Returns GIFD_OK when the code stream ended normally (end code or terminator, and also when
// the input ends while the sub-blocks after the end code are skipped); GIFD_ERR_CODE_SIZE,
// GIFD_ERR_NO_IMAGE_DATA, GIFD_ERR_LZW_CODE, GIFD_ERR_TRUNCATED, or a status of the host's
// callback (which wins over a bad code in the bytes before it: *bad_code is then set too, as
// for GIFD_ERR_LZW_CODE). `extent` says which pixels were decoded, unless the callback took the
// record away (gif_record_kept false): then the call stops at once and `extent` is stale.
[[nodiscard]] int32_t gif_decode_image_data(GIF_decoder_context *ctx,
                                            gif_compose_progress *progress,
                                            gif_decoded_extent *extent, bool *bad_code);

// Room in the frame blocks the decoding no longer needs once the code stream is decoded (the
// string stack and the prefix table), for the reduced composition's working tables.
gif_reduce_scratch gif_image_data_spare_room(const gif_stream_state *state);

} // namespace gif_dec

#endif
