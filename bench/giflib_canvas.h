// giflib as a user would drive it: DGifSlurp the whole stream from memory, then compose each
// frame into an RGB888 canvas, honouring the frame rectangle, transparency and "restore to
// background". The composition follows the same picture rules as this library (what the
// canvas starts as, which colour a restore uses, clipping at the screen edge), so the same
// code serves as the giflib entry of the timing table and as the reference picture that the
// library's output is checked against.
#ifndef GIF_BENCH_GIFLIB_CANVAS_H
#define GIF_BENCH_GIFLIB_CANVAS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include <gif_lib.h>

namespace bench {

// One slurped stream. ok() is false when giflib refused it (error() tells why).
class GiflibStream {
  public:
    GiflibStream(const uint8_t *data, size_t size);
    ~GiflibStream();
    GiflibStream(const GiflibStream &) = delete;
    GiflibStream &operator=(const GiflibStream &) = delete;

    bool ok() const { return ok_; }
    int error() const { return error_; }
    const GifFileType *gif() const { return gif_; }
    int frames() const { return ok_ ? gif_->ImageCount : 0; }
    // Sum of the frames' width x height: the pixels a decoder has to produce.
    uint64_t frame_pixels() const;
    // The first frame covers the whole screen and has no transparent colour: it overwrites
    // every pixel, so nothing of a fill before it can show.
    bool first_frame_covers_screen() const;

  private:
    struct Reader {
        const uint8_t *data;
        size_t size, pos;
    };
    static int read(GifFileType *gif, GifByteType *out, int wanted);

    Reader reader_;
    GifFileType *gif_ = nullptr;
    bool ok_ = false;
    int error_ = 0;
};

// Composes the frames of a stream one after the other into an RGB888 canvas of the screen's
// size divided by `factor`. At factor 1 opaque pixels are copied; at 2 or more every f x f
// square becomes its average over the canvas (each transparent pixel counts as the canvas
// pixel under the square; a square without an opaque pixel leaves it), as the library reduces.
class GiflibComposer {
  public:
    GiflibComposer(const GiflibStream &stream, int factor, std::vector<uint8_t> *canvas);
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws frame i (frames must be drawn in order, starting at 0).
    void draw(int i);

  private:
    struct Rect {
        int left, top, width, height;
    };
    struct Frame {
        Rect rect; // in canvas pixels, clipped
        int transparent = -1;
        int disposal = 0;
    };
    Frame describe(int i) const;
    void fill(const Rect &r, const uint8_t rgb[3]);
    void background(bool transparent, uint8_t rgb[3]) const;
    void load_palette(const SavedImage &image);
    void draw_full(const SavedImage &image, const Frame &f);
    void draw_reduced(const SavedImage &image, const Frame &f);

    const GifFileType *gif_;
    int factor_;
    std::vector<uint8_t> &canvas_;
    int width_, height_;
    uint8_t palette_[256 * 3];
    Frame previous_;
    bool have_previous_ = false;
};

} // namespace bench

#endif
