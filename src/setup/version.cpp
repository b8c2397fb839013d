// The codec's version text: a constant, so every call returns the same address.
#include "gif_dec.h"

namespace gif_dec {

namespace {
const char kVersionText[] = "QUORVEL_GIFD_ARM11_00.03.00  build on Nov 19 2008 13:07:38";
}

} // namespace gif_dec

using namespace gif_dec;

extern "C" const char *GIFD_CodecVersionInfo(void) { return kVersionText; }
