// giflib's reading of a byte vector (see giflib_oracle.h).
#include "giflib_oracle.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gif_dec.h"

namespace giflib_oracle {

namespace {

// Feeds a byte vector to giflib through a read callback and copies the result into plain structs.
// slurp opens, reads and closes the giflib handle, with frame_of and table_of making the copies in
// between, so nothing returned points into giflib's memory. The remaining functions work on those
// copies or list the corpus files.
struct MemoryInput {
    const Bytes *data;
    size_t pos;
};

// Near the end it returns fewer bytes than asked: with 10 bytes, pos 8 and n 4, it copies 2. pos
// never passes the size, so the subtraction cannot wrap.
int read_memory(GifFileType *gif, GifByteType *dst, int n) {
    MemoryInput *in = static_cast<MemoryInput *>(gif->UserData);
    const size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), in->data->size() - in->pos);
    std::memcpy(dst, in->data->data() + in->pos, take);
    in->pos += take;
    return static_cast<int>(take);
}

ColourTable table_of(const ColorMapObject *map) {
    ColourTable table;
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            table.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return table;
}

Frame frame_of(const SavedImage &image) {
    const GifImageDesc &d = image.ImageDesc;
    Frame f;
    f.left = d.Left;
    f.top = d.Top;
    f.width = d.Width;
    f.height = d.Height;
    f.interlace = d.Interlace;
    f.local_table = table_of(d.ColorMap);
    f.raster.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(d.Width) * d.Height);
    const ExtensionBlock *last_gce = nullptr;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock &b = image.ExtensionBlocks[i];
        f.extensions.push_back({b.Function, Bytes(b.Bytes, b.Bytes + b.ByteCount)});
        if (b.Function != GRAPHICS_EXT_FUNC_CODE) continue;
        last_gce = &b;
        // Stays set once any control block has an odd size, even if a later one has 4 bytes and
        // supplies the values below.
        f.odd_gce |= b.ByteCount != 4;
    }
    GraphicsControlBlock gcb;
    if (last_gce && DGifExtensionToGCB(last_gce->ByteCount, last_gce->Bytes, &gcb) == GIF_OK) {
        f.has_gcb = true;
        f.delay = gcb.DelayTime;
        f.transparent = gcb.TransparentColor;
        f.disposal = gcb.DisposalMode;
        f.user_input = gcb.UserInputFlag;
    }
    return f;
}

} // namespace

Stream slurp(const Bytes &bytes) {
    Stream s;
    // giflib keeps a pointer to this local, so it has to outlive the handle.
    MemoryInput in{&bytes, 0};
    GifFileType *gif = DGifOpen(&in, read_memory, &s.open_error);
    if (!gif) return s;
    if (DGifSlurp(gif) == GIF_OK) {
        s.accepted = true;
        s.width = gif->SWidth;
        s.height = gif->SHeight;
        s.color_resolution = gif->SColorResolution;
        s.background = gif->SBackGroundColor;
        s.aspect = gif->AspectByte;
        s.global_table = table_of(gif->SColorMap);
        for (int i = 0; i < gif->ImageCount; ++i) s.frames.push_back(frame_of(gif->SavedImages[i]));
    } else {
        s.slurp_error = gif->Error;
    }
    int error = 0;
    // Closing frees the handle and its images, so the error code and all copies are taken before
    // this.
    DGifCloseFile(gif, &error);
    return s;
}

// Returns a reference into one of the arguments, so both must outlive its use.
const ColourTable &table_in_effect(const Stream &stream, const Frame &frame) {
    return frame.local_table.empty() ? stream.global_table : frame.local_table;
}

bool documented_refusal(const Stream &stream, bool in_open, int32_t status, size_t frames_done) {
    const auto too_big = [](int v) { return v == 0 || v > 32767; };
    if (in_open)
        return (status == GIFD_ERR_WIDTH && too_big(stream.width)) ||
               (status == GIFD_ERR_HEIGHT && too_big(stream.height));
    // frames_done is also the index of the frame being refused; past giflib's last frame no rule
    // applies.
    if (frames_done >= stream.frames.size()) return false;
    const Frame &next = stream.frames[frames_done];
    if (status == GIFD_ERR_FRAME_SIZE) return next.width > 32767 || next.height > 32767;
    return status == GIFD_ERR_GCE_SIZE && next.odd_gce;
}

std::vector<std::string> files_in(const std::string &dir) {
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    // Directory order is unspecified; sorting keeps runs repeatable, including which chunk size a
    // test gives each file by its position.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace giflib_oracle
