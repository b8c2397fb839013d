// Short English messages for every status a decoding session can end with: the library's own
// codes, the host layer's codes (gif_host.h) and whatever an input callback returned.
#ifndef GIFHOST_STATUS_TEXT_H
#define GIFHOST_STATUS_TEXT_H

#include <stdint.h>

#include <string>

namespace gifhost {

// Never empty. A code that is neither the library's nor the host layer's can only have come
// from an input callback: "input callback failed (status N)".
std::string status_text(int32_t status);

} // namespace gifhost

#endif
