// The decode options' defaults, which binding block 0 sets.
#ifndef GIFDEC_SRC_SETUP_DECODE_OPTIONS_H
#define GIFDEC_SRC_SETUP_DECODE_OPTIONS_H

#include "record/stream_state.h"

namespace gif_dec {

// Packed rows, the default colour red 236, green 233, blue 216, no flags.
void gif_default_decode_settings(gif_decode_settings *settings);

} // namespace gif_dec

#endif
