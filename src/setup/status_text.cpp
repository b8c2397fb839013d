// The English text of every status the public header lists: one table, constant strings.
#include "gif_dec.h"

namespace gif_dec {

namespace {

// Looks a status up by comparing values, row by row, so the numbers need not be contiguous and no
// status is used as an array index. A value that no row holds falls through to one fixed text, so
// a caller gets a printable string for any int32_t.
struct gif_status_message {
    int32_t status;
    const char *text;
};

// Row order is free as long as each status appears once; with a duplicate, only the earlier row's
// text would be returned.
const gif_status_message kStatusMessages[] = {
    {GIFD_OK, "success"},
    {GIFD_FRAME_DONE, "frame decoded"},
    {GIFD_END_OF_STREAM, "end of the stream (trailer reached)"},
    {GIFD_ERR_COLOR_COMPONENTS, "colour component count outside 0 to 3"},
    {GIFD_ERR_NULL_BLOCK,
     "a memory block, the callback or the picture is missing, or a block moved"},
    {GIFD_ERR_SIGNATURE, "not a GIF file (bad signature)"},
    {GIFD_ERR_HEIGHT, "the screen height is 0 or above 32767"},
    {GIFD_ERR_WIDTH, "the screen width is 0 or above 32767"},
    {GIFD_ERR_NO_IMAGE_DATA, "a frame has no image data"},
    {GIFD_ERR_CODE_SIZE, "a frame's LZW minimum code size is invalid"},
    {GIFD_ERR_GCE_SIZE, "a graphic control extension has a block size other than 4"},
    {GIFD_ERR_TRUNCATED, "the file ends before its trailer"},
    {GIFD_ERR_TARGET_SIZE, "the fit size has a width or height of 0"},
    {GIFD_ERR_LZW_CODE, "invalid LZW code in the image data"},
    {GIFD_ERR_OUTPUT_FORMAT, "unknown output format"},
    {GIFD_ERR_FRAME_SIZE, "a frame's width or height is above 32767"},
    {GIFD_ERR_ALIGNMENT,
     "a memory block is not aligned for what it holds, or a picture of 4-byte pixels is not "
     "4-byte aligned"},
    {GIFD_ERR_BLOCK_TYPE, "unknown block type in the stream"},
    {GIFD_ERR_CALL_ORDER, "call out of order"},
    {GIFD_ERR_RECORD_SIZE, "a record's size field is smaller than the library needs"},
    {GIFD_ERR_OPTION, "an option's value is not one the library accepts"},
};

const char kUnknownStatus[] = "unknown status (a status of the host's own, or of another version)";

} // namespace

} // namespace gif_dec

using namespace gif_dec;

// Needs no context, so it also works after a call that refused a null one. The string is constant
// with static lifetime: the caller may keep the pointer but must not free it.
extern "C" const char *GIF_status_text(int32_t status) {
    // GIFD_ERR_SIGNATURE, for example, passes five rows and returns at the sixth.
    for (const gif_status_message &m : kStatusMessages) {
        if (m.status == status) return m.text;
    }
    return kUnknownStatus;
}
