// The text of every known status: the library's own (GIF_status_text) and the host layer's;
// anything else was passed up from an input callback.
#include "status_text.h"

#include "gif_dec.h"
#include "gif_host.h"

namespace gifhost {

namespace {

// A value the library lists no text for (statuses are small positive numbers).
constexpr int32_t kNotALibraryStatus = INT32_MIN;

// Pairs a status with its message. The text is a string literal, so it lives as long as the
// program and nobody frees it.
struct StatusMessage {
    int32_t status;
    const char *text;
};

// The host layer's own statuses; the library's come from GIF_status_text.
const StatusMessage kMessages[] = {
    {kErrOpen, "cannot open the input"},
    {kErrRead, "reading the input failed"},
    {kErrInputTooLarge, "the input is too large to buffer"},
    {kErrNoMemory, "out of memory"},
    {kErrFrameLimit, "the frame is larger than the frame size limit"},
    {kErrPictureLimit, "the picture is larger than the picture size limit"},
    {kErrNotOpen, "no stream is open"},
    {kErrBadRequest, "the library asked for a block of invalid size"},
};

} // namespace

std::string status_text(int32_t status) {
    for (const StatusMessage &m : kMessages) {
        if (m.status == status) return m.text;
    }
    // The library gives one text to every status it does not list.
    const char *text = GIF_status_text(status);
    if (std::string(text) != GIF_status_text(kNotALibraryStatus)) return text;
    return "input callback failed (status " + std::to_string(status) + ")";
}

} // namespace gifhost
