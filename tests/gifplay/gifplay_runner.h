// Runs gifplay as a user would, against a file laid out like a framebuffer, and the host
// layer's pictures to hold its framebuffer against.
#ifndef GIFDEC_TESTS_GIFPLAY_GIFPLAY_RUNNER_H
#define GIFDEC_TESTS_GIFPLAY_GIFPLAY_RUNNER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace playtest {

// What every test's framebuffer file holds before gifplay runs.
constexpr uint8_t kUntouched = 0xA5;

struct PlayRun {
    int exit_code = -1; // -1 when gifplay did not exit normally (a crash)
    std::string out, err;
};

// A fresh directory under /tmp, removed (with the files the tests write) when the object goes.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string file(const std::string &name);
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes);

  private:
    std::string path_;
    std::vector<std::string> files_;
};

std::string quote(const std::string &s);

// gifplay (under the build's emulator on a cross build) with the arguments; `shell_prefix`, when
// given, runs first in the same shell (say "ulimit -f 16;").
PlayRun gifplay(const std::vector<std::string> &args, Scratch &dir,
                const std::string &shell_prefix = "");

// The command line that starts gifplay, for a test that runs it itself.
std::string gifplay_command(const std::vector<std::string> &args);

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    // The bytes of the largest rectangle of a disposal-3 frame up to the last one decoded: what
    // a player following the header's recipe saves at most.
    size_t largest_saved = 0;
};

// The host layer's picture after frame `last` (counting from 0) as gifdec decode --browser
// --background makes it: a start in `background` (also the default colour), the browser's
// restore of disposal 3, and the fit the player chooses for a W x H screen (reduced only when
// the screen is larger).
int32_t host_picture(const std::vector<uint8_t> &gif, int32_t format, int fb_w, int fb_h,
                     int32_t last, Picture *out, int32_t background = 0);

// A framebuffer file of W x H pixels of `bpp` bytes, rows `stride` bytes apart.
struct Layout {
    int width = 0, height = 0;
    size_t bpp = 2, stride = 0;
    std::string geometry() const; // "WxH:BPP:STRIDE"
};

// The framebuffer against a picture at its centre (truncated): the bytes inside that differ,
// and the bytes outside (the padding past each row included) that are no longer kUntouched.
struct Comparison {
    size_t wrong_inside = 0, touched_outside = 0;
};
Comparison compare_centred(const std::vector<uint8_t> &framebuffer, const Layout &layout,
                           const Picture &picture);

} // namespace playtest

#endif
