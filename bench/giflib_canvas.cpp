/*
 * Slurps a GIF from memory through a read callback and paints its frames into a canvas that the
 * caller owns. The composer only borrows the stream and the canvas, so both must outlive it. Its
 * constructor sizes and fills the canvas; each draw first settles the previous frame's disposal,
 * then finds the new frame's clipped rectangle, loads its colours and paints it. The canvas and
 * the record of the previous frame carry over between draws, so skipping or repeating a frame
 * changes the later pictures.
 */
#include "giflib_canvas.h"

#include <string.h>

#include <algorithm>

namespace bench {

namespace {

// The colour a restore uses when the stream gives none usable: red 236, green 233, blue 216.
const uint8_t kDefaultBackground[3] = {236, 233, 216};

} // namespace

// giflib keeps the address of reader_ as its UserData, so the object must stay where it is; the
// deleted copy operations see to that.
GiflibStream::GiflibStream(const uint8_t *data, size_t size) : reader_{data, size, 0} {
    gif_ = DGifOpen(&reader_, &GiflibStream::read, &error_);
    if (!gif_) return;
    ok_ = DGifSlurp(gif_) == GIF_OK;
    // error_ was filled for the open call only; a failed slurp leaves its code in the handle.
    if (!ok_) error_ = gif_->Error;
}

// Tests gif_ and not ok_, because a failed slurp still leaves an open handle to release.
GiflibStream::~GiflibStream() {
    if (gif_) {
        int ignored = 0;
        DGifCloseFile(gif_, &ignored);
    }
}

int GiflibStream::read(GifFileType *gif, GifByteType *out, int wanted) {
    Reader *r = static_cast<Reader *>(gif->UserData);
    // pos never passes size, so the subtraction cannot wrap. With 10 bytes left and 256 wanted
    // this returns 10, then 0, and the short count tells giflib that the data has ended.
    size_t n = std::min(size_t(wanted < 0 ? 0 : wanted), r->size - r->pos);
    memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

uint64_t GiflibStream::frame_pixels() const {
    uint64_t n = 0;
    // Widened before the multiplication so that large frames cannot overflow int.
    for (int i = 0; i < frames(); ++i)
        n += uint64_t(gif_->SavedImages[i].ImageDesc.Width) *
             uint64_t(gif_->SavedImages[i].ImageDesc.Height);
    return n;
}

bool GiflibStream::first_frame_covers_screen() const {
    if (frames() == 0) return false;
    const GifImageDesc &d = gif_->SavedImages[0].ImageDesc;
    if (d.Left != 0 || d.Top != 0 || d.Width < gif_->SWidth || d.Height < gif_->SHeight)
        return false;
    GraphicsControlBlock gcb;
    // A frame without a graphics control block has no transparent colour, so a failed lookup
    // counts as opaque; gcb is read only after a success.
    return DGifSavedExtensionToGCB(gif_, 0, &gcb) != GIF_OK || gcb.TransparentColor < 0;
}

// Sizes round down: a screen 101 wide at factor 2 gives a canvas 50 wide. The initialisers of
// width_ and height_ rely on gif_ and factor_ being declared before them.
GiflibComposer::GiflibComposer(const GiflibStream &stream, int factor, std::vector<uint8_t> *canvas)
    : gif_(stream.gif()), factor_(factor < 1 ? 1 : factor), canvas_(*canvas),
      width_(gif_->SWidth / factor_), height_(gif_->SHeight / factor_) {
    canvas_.resize(size_t(width_) * size_t(height_) * 3);
    uint8_t bg[3];
    background(false, bg);
    fill(Rect{0, 0, width_, height_}, bg);
}

void GiflibComposer::draw(int i) {
    const SavedImage &image = gif_->SavedImages[i];
    // "Restore to background" takes effect when the next frame comes, over the previous
    // frame's rectangle.
    if (have_previous_ && previous_.disposal == DISPOSE_BACKGROUND) {
        uint8_t bg[3];
        background(previous_.transparent >= 0, bg);
        fill(previous_.rect, bg);
    }
    Frame f = describe(i);
    load_palette(image);
    if (factor_ == 1)
        draw_full(image, f);
    else
        draw_reduced(image, f);
    previous_ = f;
    have_previous_ = true;
}

// A frame that shows nothing keeps an empty rectangle, over which the drawing and filling loops do
// no work. Without a control block the defaults stay: no transparent index, disposal 0.
GiflibComposer::Frame GiflibComposer::describe(int i) const {
    const GifImageDesc &d = gif_->SavedImages[i].ImageDesc;
    Frame f;
    f.rect = Rect{0, 0, 0, 0};
    // Offsets above 32767 are negative in the library's 16-bit fields: such a frame shows nothing.
    if (d.Left <= 32767 && d.Top <= 32767) {
        Rect r{d.Left / factor_, d.Top / factor_, d.Width / factor_, d.Height / factor_};
        if (r.width > 0 && r.height > 0 && r.left < width_ && r.top < height_) {
            // On a canvas 50 wide, a rectangle at 40 with width 20 is cut to 10. The loops that
            // write pixels have no bounds test and depend on this.
            r.width = std::min(r.width, width_ - r.left);
            r.height = std::min(r.height, height_ - r.top);
            f.rect = r;
        }
    }
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(const_cast<GifFileType *>(gif_), i, &gcb) == GIF_OK) {
        f.transparent = gcb.TransparentColor;
        f.disposal = gcb.DisposalMode;
    }
    return f;
}

void GiflibComposer::fill(const Rect &r, const uint8_t rgb[3]) {
    for (int y = r.top; y < r.top + r.height; ++y) {
        uint8_t *p = &canvas_[(size_t(y) * size_t(width_) + size_t(r.left)) * 3];
        for (int x = 0; x < r.width; ++x, p += 3) memcpy(p, rgb, 3);
    }
}

// The global table's background entry, unless the restored frame had a transparent colour
// (its holes showed what lay beneath, not the background) or there is no such entry.
void GiflibComposer::background(bool transparent, uint8_t rgb[3]) const {
    const ColorMapObject *map = gif_->SColorMap;
    if (transparent || !map || gif_->SBackGroundColor >= map->ColorCount) {
        memcpy(rgb, kDefaultBackground, 3);
        return;
    }
    const GifColorType &c = map->Colors[gif_->SBackGroundColor];
    rgb[0] = c.Red, rgb[1] = c.Green, rgb[2] = c.Blue;
}

// A full 256-entry lookup (black past the frame's table), so no index can read past it.
void GiflibComposer::load_palette(const SavedImage &image) {
    memset(palette_, 0, sizeof palette_);
    const ColorMapObject *map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif_->SColorMap;
    if (!map) return;
    // palette_ has room for 256 entries, whatever count the map gives.
    int n = std::min(map->ColorCount, 256);
    for (int k = 0; k < n; ++k) {
        palette_[3 * k] = map->Colors[k].Red;
        palette_[3 * k + 1] = map->Colors[k].Green;
        palette_[3 * k + 2] = map->Colors[k].Blue;
    }
}

void GiflibComposer::draw_full(const SavedImage &image, const Frame &f) {
    // Raster rows keep the frame's full width even when the rectangle was clipped, so the step is
    // the image width: a 20-wide frame cut to 10 reads 10 and skips 10.
    const int stride = image.ImageDesc.Width;
    for (int y = 0; y < f.rect.height; ++y) {
        const GifByteType *src = image.RasterBits + size_t(y) * size_t(stride);
        uint8_t *dst =
            &canvas_[(size_t(f.rect.top + y) * size_t(width_) + size_t(f.rect.left)) * 3];
        for (int x = 0; x < f.rect.width; ++x, dst += 3) {
            int index = src[x];
            // Without transparency f.transparent is -1, which no byte index equals.
            if (index == f.transparent) continue;
            memcpy(dst, palette_ + 3 * index, 3);
        }
    }
}

// The rectangle was divided by the factor and rounded down, so each n x n square lies wholly
// inside the raster; leftover columns and rows at the right and bottom are not read.
void GiflibComposer::draw_reduced(const SavedImage &image, const Frame &f) {
    const int stride = image.ImageDesc.Width, n = factor_;
    const unsigned area = unsigned(n * n);
    for (int k = 0; k < f.rect.height; ++k) {
        uint8_t *dst =
            &canvas_[(size_t(f.rect.top + k) * size_t(width_) + size_t(f.rect.left)) * 3];
        for (int x = 0; x < f.rect.width; ++x, dst += 3) {
            unsigned sum[3] = {0, 0, 0};
            unsigned opaque = 0;
            for (int sy = k * n; sy < k * n + n; ++sy) {
                const GifByteType *src =
                    image.RasterBits + size_t(sy) * size_t(stride) + size_t(x * n);
                for (int sx = 0; sx < n; ++sx) {
                    if (src[sx] == f.transparent) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += palette_[3 * src[sx] + c];
                    ++opaque;
                }
            }
            if (opaque == 0) continue; // the canvas shows through the whole square
            // At factor 2, three opaque pixels of 100 over a canvas value of 20 give (300 + 1 *
            // 20) / 4 = 80. With all pixels opaque the canvas term vanishes.
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((sum[c] + (area - opaque) * dst[c]) / area);
        }
    }
}

} // namespace bench
