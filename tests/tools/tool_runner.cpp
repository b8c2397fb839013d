/*
 * Builds a shell command line for gifdec, runs it inside a temporary directory, and collects its
 * exit status and both output streams. The scratch directory holds the captured streams and
 * whatever else is written there, and its destructor removes the lot, so results must be read
 * while that object lives. The PNG, listing and text helpers inspect those results and keep no
 * state between calls.
 */
#include "tool_runner.h"

#include <dirent.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "test_session.h"

namespace tooltest {

namespace {

// Each single quote closes the string, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s' and the shell expands nothing inside.
std::string quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurp(const std::string &path) {
    std::vector<uint8_t> bytes = testhost::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// A directory is emptied before its rmdir, which refuses one that still has entries; a path
// opendir cannot open is unlinked.
void remove_tree(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (d) {
        while (dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            remove_tree(path + "/" + e->d_name);
        }
        closedir(d);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

} // namespace

ScratchDir::ScratchDir() {
    char name[] = "/tmp/gifdec-tool-XXXXXX";
    // mkdtemp fills in the X's in place, so name must be a writable array. On failure path_ stays
    // empty and the destructor removes nothing.
    if (mkdtemp(name)) path_ = name;
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) remove_tree(path_);
}

std::string ScratchDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::string p = *this / name;
    FILE *f = fopen(p.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return p;
}

Run gifdec(const std::vector<std::string> &args, const ScratchDir &dir,
           const std::string &stdin_file) {
    std::string cmd = "cd " + quote(dir.path()) + " && " + quote(GIFDEC_TOOL);
    for (const std::string &a : args) cmd += " " + quote(a);
    cmd += " >" + quote(dir / ".out") + " 2>" + quote(dir / ".err");
    // The redirections take effect after the cd, so a relative stdin_file is looked up in the
    // scratch directory.
    cmd += " <" + quote(stdin_file.empty() ? std::string("/dev/null") : stdin_file);
    Run r;
    int status = system(cmd.c_str());
    if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = slurp(dir / ".out");
    r.err = slurp(dir / ".err");
    unlink((dir / ".out").c_str());
    unlink((dir / ".err").c_str());
    return r;
}

Png read_png(const std::string &path) {
    Png png;
    for (const bool with_alpha : {false, true}) {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return Png{};
        // Read before image.format is overwritten with the wanted layout.
        png.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        png.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        std::vector<uint8_t> &pixels = with_alpha ? png.rgba : png.rgb;
        // Without a background colour libpng composes onto what the buffer holds; resize has just
        // zeroed it, which gives the black in rgb.
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return Png{};
        }
        png.width = image.width;
        png.height = image.height;
    }
    png.ok = true;
    return png;
}

std::vector<std::string> list_dir(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool file_exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Overlapping matches count, as the search resumes one character on: "aa" occurs twice in "aaa".
int count(const std::string &text, const std::string &needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace tooltest
