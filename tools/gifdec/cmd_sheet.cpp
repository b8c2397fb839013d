// gifdec sheet: every frame side by side in one PNG, each with its number and delay beneath.
//
// Layout: cells in rows of ceil(sqrt(frames)) cells, kPad pixels apart and from the border; a
// cell is the picture (at least as wide as its label) over a label strip kLabelHeight tall.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common.h"
#include "font.h"

namespace gifdec {

namespace {

constexpr int kPad = 4;
constexpr int kLabelHeight = kGlyphHeight + 4;
constexpr size_t kMaxSheetBytes = size_t(256) << 20;
const uint8_t kSheetColor[3] = {48, 48, 48};
const uint8_t kLabelColor[3] = {240, 240, 240};

struct Cell {
    std::vector<uint8_t> rgb;
    std::string label;
};

std::string label_for(const gifhost::FrameInfo &f) {
    return "#" + std::to_string(f.number) + " " + std::to_string(f.browser_delay * 10) + "ms";
}

// Decodes every frame into cells; returns the final status (GIFD_END_OF_STREAM when complete).
int32_t collect(gifhost::Decoder &dec, std::vector<Cell> *cells) {
    const size_t pixels = static_cast<size_t>(dec.width()) * static_cast<size_t>(dec.height());
    // The sheet holds every frame: refuse one that could not be held before decoding it all.
    size_t budget = kMaxSheetBytes;
    gifhost::FrameInfo f;
    int32_t status;
    while ((status = dec.next_frame(&f)) == GIFD_FRAME_DONE) {
        if (3 * pixels > budget) return gifhost::kErrPictureLimit;
        budget -= 3 * pixels;
        cells->push_back({picture_rgb888(dec), label_for(f)});
    }
    return status;
}

bool write_sheet(const std::string &path, const std::vector<Cell> &cells, int pw, int ph) {
    int cell_w = pw;
    for (const Cell &c : cells) {
        if (text_width(c.label) > cell_w) cell_w = text_width(c.label);
    }
    const int cell_h = ph + kLabelHeight;
    const int n = static_cast<int>(cells.size());
    const int columns = static_cast<int>(ceil(sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    const size_t width = static_cast<size_t>(columns) * (cell_w + kPad) + kPad;
    const size_t height = static_cast<size_t>(rows) * (cell_h + kPad) + kPad;
    if (width * height * 3 > kMaxSheetBytes || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        report(path + ": the sheet would be too large; try --fit");
        return false;
    }
    std::vector<uint8_t> sheet(width * height * 3);
    for (size_t i = 0; i < width * height; ++i) memcpy(&sheet[3 * i], kSheetColor, 3);
    for (int i = 0; i < n; ++i) {
        const size_t x0 = kPad + static_cast<size_t>(i % columns) * (cell_w + kPad);
        const size_t y0 = kPad + static_cast<size_t>(i / columns) * (cell_h + kPad);
        for (int y = 0; y < ph; ++y) {
            memcpy(&sheet[3 * ((y0 + y) * width + x0)], &cells[i].rgb[3 * static_cast<size_t>(y) * pw],
                   3 * static_cast<size_t>(pw));
        }
        draw_text(sheet.data(), static_cast<int>(width), static_cast<int>(height),
                  static_cast<int>(x0), static_cast<int>(y0) + ph + 2, cells[i].label, kLabelColor);
    }
    return write_png_or_report(path, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                               sheet.data());
}

} // namespace

int run_sheet(const Args &args) {
    const std::string &file = args.files[0];
    Session session;
    if (!open_session_or_report(file, session_options(args), &session)) return kExitFailure;
    gifhost::Decoder &dec = session.decoder;
    std::vector<Cell> cells;
    const int32_t status = collect(dec, &cells);
    const bool complete = status == GIFD_END_OF_STREAM;
    if (!complete) report_failure(file, dec.frames_decoded(), status);
    if (cells.empty()) {
        printf("%s: no frames, no sheet written\n", display_name(file).c_str());
        return complete ? kExitOk : kExitFailure;
    }
    // A failure part-way still shows the frames that decoded.
    if (!write_sheet(args.output, cells, dec.width(), dec.height())) return kExitFailure;
    printf("%s: %zu %s on %s\n", display_name(file).c_str(), cells.size(),
           cells.size() == 1 ? "frame" : "frames", args.output.c_str());
    if (dec.trailer_missing()) report_missing_trailer(file, dec.frames_decoded());
    return complete ? kExitOk : kExitFailure;
}

} // namespace gifdec
