// The project's GIF writer against giflib as an independent reader: every
// stream below must come back from DGifSlurp with exactly the indices and
// attributes that were written.
#include "gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace gifhost {
namespace {

using Bytes = std::vector<uint8_t>;

struct Reader {
  const Bytes *data;
  size_t pos;
};

int read_memory(GifFileType *gif, GifByteType *dst, int n) {
  Reader *r = static_cast<Reader *>(gif->UserData);
  size_t take = std::min(size_t(n < 0 ? 0 : n), r->data->size() - r->pos);
  memcpy(dst, r->data->data() + r->pos, take);
  r->pos += take;
  return int(take);
}

void expect_table(const ColorMapObject *map, const std::vector<Rgb> &table) {
  if (table.empty()) {
    EXPECT_EQ(map, nullptr);
    return;
  }
  ASSERT_NE(map, nullptr);
  const int entries = 2 << table_size_field(table.size());
  ASSERT_EQ(map->ColorCount, entries);
  for (int i = 0; i < entries; ++i) {
    Rgb want = size_t(i) < table.size() ? table[size_t(i)] : Rgb{0, 0, 0};
    const GifColorType &got = map->Colors[i];
    EXPECT_EQ((Rgb{got.Red, got.Green, got.Blue}), want) << "entry " << i;
  }
}

// The loop count and the comments that giflib saw in front of the first frame.
void find_stream_extensions(const SavedImage &first, int *loop,
                            std::vector<std::string> *comments) {
  *loop = -1;
  const ExtensionBlock *ext = first.ExtensionBlocks;
  for (int i = 0; i < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock &b = ext[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 &&
        i + 1 < first.ExtensionBlockCount && ext[i + 1].ByteCount == 3) {
      const GifByteType *d = ext[i + 1].Bytes;
      *loop = d[1] | (d[2] << 8);
    }
    if (b.Function == COMMENT_EXT_FUNC_CODE) {
      std::string text(reinterpret_cast<const char *>(b.Bytes), size_t(b.ByteCount));
      for (int j = i + 1; j < first.ExtensionBlockCount &&
                          ext[j].Function == CONTINUE_EXT_FUNC_CODE;
           ++j)
        text.append(reinterpret_cast<const char *>(ext[j].Bytes),
                    size_t(ext[j].ByteCount));
      comments->push_back(text);
    }
  }
}

void expect_frame(GifFileType *gif, int n, const GifFrame &f) {
  SCOPED_TRACE("frame " + std::to_string(n));
  const SavedImage &img = gif->SavedImages[n];
  const GifImageDesc &d = img.ImageDesc;
  EXPECT_EQ(d.Left, f.left);
  EXPECT_EQ(d.Top, f.top);
  ASSERT_EQ(d.Width, f.width);
  ASSERT_EQ(d.Height, f.height);
  EXPECT_EQ(bool(d.Interlace), f.interlaced);
  expect_table(d.ColorMap, f.local_table);
  EXPECT_EQ(Bytes(img.RasterBits, img.RasterBits + size_t(f.width) * f.height),
            f.indices);
  GraphicsControlBlock gcb;
  ASSERT_EQ(DGifSavedExtensionToGCB(gif, n, &gcb) == GIF_OK, f.has_gce);
  if (!f.has_gce) return;
  EXPECT_EQ(gcb.DisposalMode, f.disposal);
  EXPECT_EQ(bool(gcb.UserInputFlag), f.user_input);
  EXPECT_EQ(gcb.DelayTime, f.delay);
  EXPECT_EQ(gcb.TransparentColor, f.transparent ? f.transparent_index : -1);
}

void expect_giflib_reads(const GifStream &s) {
  Bytes file = encode_gif(s);
  Reader r{&file, 0};
  int error = 0;
  GifFileType *gif = DGifOpen(&r, read_memory, &error);
  ASSERT_NE(gif, nullptr) << "DGifOpen error " << error;
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << "DGifSlurp error " << gif->Error;
  EXPECT_EQ(gif->SWidth, s.width);
  EXPECT_EQ(gif->SHeight, s.height);
  EXPECT_EQ(gif->SColorResolution, s.color_resolution + 1);
  EXPECT_EQ(gif->SBackGroundColor, s.background);
  EXPECT_EQ(gif->AspectByte, s.aspect);
  expect_table(gif->SColorMap, s.global_table);
  ASSERT_EQ(gif->ImageCount, int(s.frames.size()));
  for (int i = 0; i < gif->ImageCount; ++i) expect_frame(gif, i, s.frames[size_t(i)]);
  int loop = -1;
  std::vector<std::string> comments;
  find_stream_extensions(gif->SavedImages[0], &loop, &comments);
  EXPECT_EQ(loop, s.loop_count);
  EXPECT_EQ(comments, s.comments);
  DGifCloseFile(gif, &error);
}

GifStream noise_picture(int w, int h, int mcs, uint32_t seed) {
  return single_frame(w, h, noise_indices(w, h, 1 << mcs, seed),
                      palette_ramp(1 << mcs));
}

GifFrame frame_at(int left, int top, int w, int h, Bytes indices) {
  GifFrame f;
  f.left = uint16_t(left);
  f.top = uint16_t(top);
  f.width = uint16_t(w);
  f.height = uint16_t(h);
  f.indices = std::move(indices);
  return f;
}

struct Case {
  const char *name;
  GifStream (*make)();
};

const Case kCases[] = {
    {"1x1 two colours",
     [] { return single_frame(1, 1, {1}, palette_ramp(2)); }},
    {"mcs 2 noise, table refilled",
     [] { return noise_picture(200, 200, 2, 1); }},
    {"mcs 3 noise odd size", [] { return noise_picture(37, 23, 3, 2); }},
    {"mcs 4 noise", [] { return noise_picture(99, 101, 4, 3); }},
    {"mcs 5 noise", [] { return noise_picture(64, 64, 5, 4); }},
    {"mcs 6 noise", [] { return noise_picture(150, 80, 6, 5); }},
    {"mcs 7 noise", [] { return noise_picture(17, 300, 7, 6); }},
    {"mcs 8 noise, table refilled",
     [] { return noise_picture(300, 200, 8, 7); }},
    {"mcs 8 noise, deferred clear",
     [] {
       GifStream s = noise_picture(300, 200, 8, 8);
       s.frames[0].clear_when_full = false;
       return s;
     }},
    {"mcs 2 noise, deferred clear",
     [] {
       GifStream s = noise_picture(200, 200, 2, 9);
       s.frames[0].clear_when_full = false;
       return s;
     }},
    {"long runs 400x300",
     [] {
       return single_frame(400, 300, diagonal_indices(400, 300, 256),
                           palette_ramp(256));
     }},
    {"checkers with 1-byte sub-blocks",
     [] {
       GifStream s = single_frame(120, 50, checker_indices(120, 50, 3, 0, 1),
                                  palette_ramp(2));
       s.frames[0].subblock_size = 1;
       return s;
     }},
    {"interlaced, every pass partial",
     [] {
       GifStream s = noise_picture(13, 11, 4, 10);
       s.frames[0].interlaced = true;
       return s;
     }},
    {"interlaced 1 row and 2 rows",
     [] {
       GifStream s = noise_picture(9, 2, 3, 11);
       s.frames[0].interlaced = true;
       s.frames.push_back(frame_at(0, 0, 9, 1, noise_indices(9, 1, 8, 12)));
       s.frames[1].interlaced = true;
       return s;
     }},
    {"no leading clear, no end code",
     [] {
       GifStream s = noise_picture(50, 40, 5, 13);
       s.frames[0].clear_first = false;
       s.frames[0].write_end_code = false;
       return s;
     }},
    {"87a without extensions",
     [] {
       GifStream s = noise_picture(20, 10, 4, 14);
       s.version = "87a";
       s.background = 3;
       s.aspect = 49;
       s.color_resolution = 3;
       return s;
     }},
    {"animation: local tables, transparency, loop, comments",
     [] {
       GifStream s;
       s.width = 64;
       s.height = 48;
       s.global_table = palette_ramp(16);
       s.loop_count = 0;
       s.comments = {"made by the project's encoder", std::string(300, 'x')};
       GifFrame a = frame_at(0, 0, 64, 48, diagonal_indices(64, 48, 16));
       a.has_gce = true;
       a.delay = 10;
       GifFrame b = frame_at(5, 7, 30, 20, noise_indices(30, 20, 3, 15));
       b.local_table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
       b.has_gce = true;
       b.disposal = 2;
       b.transparent = true;
       b.transparent_index = 2;
       b.delay = 65535;
       b.user_input = true;
       GifFrame c = frame_at(63, 47, 1, 1, {200});
       c.local_table = palette_ramp(256);
       c.interlaced = true;
       c.has_gce = true;
       c.disposal = 3;
       s.frames = {a, b, c};
       return s;
     }},
    {"loop count 65535",
     [] {
       GifStream s = noise_picture(8, 8, 2, 16);
       s.loop_count = 65535;
       return s;
     }},
};

TEST(EncoderVsGiflib, GiflibReadsBackWhatWasWritten) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    expect_giflib_reads(c.make());
  }
}

}  // namespace
}  // namespace gifhost
