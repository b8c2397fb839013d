#include "png_writer.h"

#include <errno.h>
#include <png.h>
#include <string.h>

namespace gifdec {

namespace {

constexpr size_t kPaletteEntries = 256;
constexpr size_t kSlots = 1024; // open addressing, at most a quarter full
constexpr uint32_t kEmpty = 0xFFFFFFFFu;

// A pixel as one word; the alpha byte is 0 or 255 and takes bit 24 only, so kEmpty (all
// bits set) is no pixel.
inline uint32_t pixel_key(const uint8_t *rgb, const uint8_t *alpha, size_t i) {
    const uint32_t a = alpha ? (alpha[i] != 0) : 1u;
    return uint32_t(rgb[3 * i]) | uint32_t(rgb[3 * i + 1]) << 8 | uint32_t(rgb[3 * i + 2]) << 16 |
           a << 24;
}

struct ColourTable {
    uint32_t keys[kSlots];
    uint8_t slot_index[kSlots];
    uint32_t colours[kPaletteEntries];
    size_t count = 0;

    ColourTable() { memset(keys, 0xFF, sizeof keys); }

    // The palette index of `key`, adding it; -1 once a 257th colour appears.
    int lookup(uint32_t key) {
        size_t s = (key * 2654435761u) >> 22; // the top 10 bits: kSlots slots
        while (keys[s] != kEmpty) {
            if (keys[s] == key) return slot_index[s];
            s = (s + 1) & (kSlots - 1);
        }
        if (count == kPaletteEntries) return -1;
        keys[s] = key;
        slot_index[s] = static_cast<uint8_t>(count);
        colours[count] = key;
        return static_cast<int>(count++);
    }
};

// Fills the index image and the palette when the picture has at most 256 colours.
bool make_palette(const PngPicture &p, ColourTable *table, std::vector<uint8_t> *indices) {
    const size_t pixels = size_t(p.width) * p.height;
    indices->resize(pixels);
    uint32_t last_key = kEmpty;
    int last_index = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t key = pixel_key(p.rgb, p.alpha, i);
        if (key != last_key) { // runs of one colour are the common case
            last_index = table->lookup(key);
            if (last_index < 0) return false;
            last_key = key;
        }
        (*indices)[i] = static_cast<uint8_t>(last_index);
    }
    return true;
}

bool finish(png_image *image, int written, std::string *error) {
    if (written) return true;
    const int saved = errno;
    *error = image->message[0] ? image->message : "cannot write the PNG file";
    // libpng names the system's reason itself when it could not open the file.
    const std::string reason = saved ? strerror(saved) : "";
    if (!reason.empty() && error->find(reason) == std::string::npos) *error += ": " + reason;
    png_image_free(image);
    return false;
}

} // namespace

bool write_png(const std::string &path, const PngPicture &p, PngScratch *scratch,
               std::string *error) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.flags = PNG_IMAGE_FLAG_FAST;
    errno = 0;
    ColourTable table;
    if (make_palette(p, &table, &scratch->indices)) {
        uint8_t colormap[4 * kPaletteEntries];
        const int channels = p.alpha ? 4 : 3;
        for (size_t i = 0; i < table.count; ++i) {
            const uint32_t c = table.colours[i];
            uint8_t *e = colormap + channels * i;
            e[0] = static_cast<uint8_t>(c);
            e[1] = static_cast<uint8_t>(c >> 8);
            e[2] = static_cast<uint8_t>(c >> 16);
            if (p.alpha) e[3] = (c >> 24) ? 255 : 0;
        }
        image.format = p.alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(table.count);
        return finish(
            &image,
            png_image_write_to_file(&image, path.c_str(), 0, scratch->indices.data(), 0, colormap),
            error);
    }
    if (!p.alpha) {
        image.format = PNG_FORMAT_RGB;
        return finish(&image, png_image_write_to_file(&image, path.c_str(), 0, p.rgb, 0, nullptr),
                      error);
    }
    const size_t pixels = size_t(p.width) * p.height;
    scratch->rgba.resize(4 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
        memcpy(&scratch->rgba[4 * i], p.rgb + 3 * i, 3);
        scratch->rgba[4 * i + 3] = p.alpha[i];
    }
    image.format = PNG_FORMAT_RGBA;
    const int written =
        png_image_write_to_file(&image, path.c_str(), 0, scratch->rgba.data(), 0, nullptr);
    return finish(&image, written, error);
}

} // namespace gifdec
