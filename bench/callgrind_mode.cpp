#include "callgrind_mode.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include "bench_files.h"
#include "giflib_canvas.h"
#include "lib_runner.h"
#include "stb_decode.h"

namespace bench {

int callgrind_decode(const char *path, const char *decoder) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes)) {
    fprintf(stderr, "gif_bench: cannot read %s\n", path);
    return 1;
  }
  const uint8_t *data = bytes.data();
  const size_t size = bytes.size();
  GiflibStream ref(data, size);
  const bool animated = ref.frames() > 1;

  std::vector<uint8_t> canvas;
  std::unique_ptr<LibRunner> lib;
  std::function<bool()> decode;
  const std::string name = decoder;
  if (name == "giflib") {
    decode = [&] {
      GiflibStream g(data, size);
      if (!g.ok()) return false;
      GiflibComposer c(g, 1, &canvas);
      for (int i = 0; i < g.frames(); ++i) c.draw(i);
      return true;
    };
  } else if (name == "stb") {
    decode = [&] { return stb_decode(data, size, animated) > 0; };
  } else {
    for (int m = 0; m < kLibModes; ++m)
      if (name == lib_mode_name(LibMode(m))) lib = std::make_unique<LibRunner>(data, size, LibMode(m));
    if (!lib) {
      fprintf(stderr, "gif_bench: unknown decoder %s\n", decoder);
      return 1;
    }
    decode = [&] { return lib->run() == GIFD_END_OF_STREAM; };
  }
  if (!decode()) {
    fprintf(stderr, "gif_bench: %s fails on %s\n", decoder, path);
    return 1;
  }
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
  bool ok = decode();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_STOP_INSTRUMENTATION;
  printf("pixels %llu frames %d\n", (unsigned long long)ref.frame_pixels(), ref.frames());
  return ok ? 0 : 1;
}

}  // namespace bench
