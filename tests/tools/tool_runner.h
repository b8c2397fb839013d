// Runs gifdec as a user would, in a scratch directory, and reads back what it wrote.
#ifndef GIFDEC_TESTS_TOOLS_TOOL_RUNNER_H
#define GIFDEC_TESTS_TOOLS_TOOL_RUNNER_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tooltest {

struct Run {
    int exit_code = -1; // -1 when gifdec did not exit normally (a crash)
    std::string out, err;
};

// A fresh directory under /tmp, removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    // Writes `bytes` to the named file and returns its path.
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;

  private:
    std::string path_;
};

// gifdec with the arguments, run from `dir`; standard input from `stdin_file` when not empty.
Run gifdec(const std::vector<std::string> &args, const ScratchDir &dir,
           const std::string &stdin_file = "");

struct Png {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 8-bit R, G, B (composed on black where there is alpha)
    std::vector<uint8_t> rgba; // 8-bit R, G, B, A as stored
    bool palette = false;      // written with a colour map
    bool has_alpha = false;
};
Png read_png(const std::string &path);

std::vector<std::string> list_dir(const std::string &path); // sorted names, no "." entries
bool file_exists(const std::string &path);
int count(const std::string &text, const std::string &needle);

} // namespace tooltest

#endif
