// gifdec sheet: every frame side by side in one PNG, each with its number and delay beneath.
//
// Layout: cells in rows of ceil(sqrt(frames)) cells, kPad pixels apart and from the border; a
// cell is the picture (at least as wide as its label) over a label strip kLabelHeight tall.
// Each picture is reduced by the library to fit the cell size (--cell, 160x160 by default).
//
// Two passes: the first counts the frames, so the second can draw each frame straight into
// its cell of a sheet allocated once. Memory is the sheet and one decoder, never a copy of
// every frame.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common.h"
#include "font.h"

namespace gifdec {

namespace {

constexpr int kPad = 4;
constexpr int kLabelHeight = kGlyphHeight + 4;
// What the sheet holds per pixel: its RGB and alpha planes and the PNG writer's indices and
// RGBA rows; --limit bounds the sheet at this cost.
constexpr size_t kSheetBytesPerPixel = 3 + 1 + 1 + 4;
constexpr uint8_t kOpaque = 255;
const uint8_t kSheetColor[3] = {48, 48, 48};
const uint8_t kLabelColor[3] = {240, 240, 240};

std::string label_for(const gifhost::FrameInfo &f, bool still) {
    std::string label = "#" + std::to_string(f.number);
    if (!still) label += " " + std::to_string(f.browser_delay * 10) + "ms";
    return label;
}

// Frames in the open stream (a partial one included) and the final status.
int32_t count_frames(gifhost::Decoder &dec, int32_t *frames) {
    int32_t status;
    gifhost::FrameInfo f;
    *frames = 0;
    while ((status = dec.next_frame(&f)) == GIFD_FRAME_DONE || f.partial) {
        ++*frames;
        if (f.partial) break;
    }
    return status;
}

struct Sheet {
    size_t width = 0, height = 0;
    int columns = 1, cell_w = 0, cell_h = 0, picture_w = 0, picture_h = 0;
    std::vector<uint8_t> rgb, alpha;
};

// The layout for `frames` pictures of pw x ph; false when it would be too large.
bool lay_out(int frames, int pw, int ph, bool alpha, size_t limit, Sheet *s) {
    s->picture_w = pw;
    s->picture_h = ph;
    // The widest label: the last frame's number and a delay of up to 5 digits.
    s->cell_w = std::max(pw, text_width("#" + std::to_string(frames - 1) + " 655350ms"));
    s->cell_h = ph + kLabelHeight;
    s->columns = static_cast<int>(ceil(sqrt(static_cast<double>(frames))));
    const int rows = (frames + s->columns - 1) / s->columns;
    s->width = static_cast<size_t>(s->columns) * (s->cell_w + kPad) + kPad;
    s->height = static_cast<size_t>(rows) * (s->cell_h + kPad) + kPad;
    if (s->width * s->height > limit / kSheetBytesPerPixel) return false;
    s->rgb.resize(s->width * s->height * 3);
    for (size_t i = 0; i < s->width * s->height; ++i) memcpy(&s->rgb[3 * i], kSheetColor, 3);
    if (alpha) s->alpha.assign(s->width * s->height, kOpaque);
    return true;
}

void draw_cell(Sheet *s, int i, const gifhost::Decoder &dec, const std::string &label,
               std::vector<uint8_t> *scratch) {
    const size_t x0 = kPad + static_cast<size_t>(i % s->columns) * (s->cell_w + kPad);
    const size_t y0 = kPad + static_cast<size_t>(i / s->columns) * (s->cell_h + kPad);
    const uint8_t *rgb = picture_rgb888(dec, scratch);
    const size_t pw = static_cast<size_t>(s->picture_w);
    for (size_t y = 0; y < static_cast<size_t>(s->picture_h); ++y) {
        memcpy(&s->rgb[3 * ((y0 + y) * s->width + x0)], rgb + 3 * y * pw, 3 * pw);
        if (dec.alpha()) memcpy(&s->alpha[(y0 + y) * s->width + x0], dec.alpha() + y * pw, pw);
    }
    draw_text(s->rgb.data(), static_cast<int>(s->width), static_cast<int>(s->height),
              static_cast<int>(x0), static_cast<int>(y0) + s->picture_h + 2, label, kLabelColor);
}

} // namespace

int run_sheet(const Args &args) {
    const std::string &file = args.files[0];
    gifhost::Options options = session_options(args);
    options.fit_width = args.cell_width;
    options.fit_height = args.cell_height;
    // The first pass counts on a small picture (the count does not depend on it); the second
    // opens the same source again from its start (standard input too: it is buffered).
    gifhost::Options counting = options;
    counting.fit_width = counting.fit_height = 64;
    counting.keep_alpha = counting.browser_restore = false;
    Session session;
    if (!open_session_or_report(file, counting, &session)) return kExitFailure;
    gifhost::Decoder &dec = session.decoder;
    int32_t frames = 0;
    const int32_t counted = count_frames(dec, &frames);
    const int32_t opened = dec.open(session.source, options);
    if (opened != 0) {
        report_session_failure(file, session, -1, opened);
        return kExitFailure;
    }
    if (frames == 0) {
        if (counted != GIFD_END_OF_STREAM) report_session_failure(file, session, 0, counted);
        printf("%s: no frames, no sheet written\n", display_name(file).c_str());
        return counted == GIFD_END_OF_STREAM ? kExitOk : kExitFailure;
    }
    Sheet sheet;
    const size_t limit = args.limit_bytes ? args.limit_bytes : gifhost::Limits::kDefault;
    if (!lay_out(frames, dec.width(), dec.height(), args.alpha, limit, &sheet)) {
        report(args.output + ": the sheet would take more than --limit; try a smaller --cell or a "
                             "larger --limit");
        return kExitFailure;
    }
    const bool still = frames == 1 && counted == GIFD_END_OF_STREAM;
    std::vector<uint8_t> scratch;
    gifhost::FrameInfo f;
    int32_t status;
    int drawn = 0;
    // A failure part-way still shows the frames that decoded, the broken one as far as it went.
    while (drawn < frames && ((status = dec.next_frame(&f)) == GIFD_FRAME_DONE || f.partial)) {
        draw_cell(&sheet, drawn++, dec, label_for(f, still), &scratch);
        if (f.partial) break;
    }
    if (drawn == frames) status = dec.next_frame(&f); // what follows the last frame
    const bool complete = status == GIFD_END_OF_STREAM;
    if (!complete) report_session_failure(file, session, dec.frames_decoded(), status);
    PngPicture p;
    p.width = static_cast<uint32_t>(sheet.width);
    p.height = static_cast<uint32_t>(sheet.height);
    p.rgb = sheet.rgb.data();
    p.alpha = args.alpha ? sheet.alpha.data() : nullptr;
    PngScratch png_scratch;
    if (!write_png_or_report(args.output, p, &png_scratch)) return kExitFailure;
    printf("%s: %d %s on %s\n", display_name(file).c_str(), drawn, drawn == 1 ? "frame" : "frames",
           args.output.c_str());
    if (dec.trailer_missing()) report_missing_trailer(file, dec.frames_decoded());
    return complete ? kExitOk : kExitFailure;
}

} // namespace gifdec
