/*
 * Runs the player through a shell and collects its exit status and output, and separately builds
 * the picture its framebuffer is held against. The scratch directory supplies the paths for a
 * run's files and must outlive the run, since its destructor deletes them. The expected picture
 * comes from decoding the same bytes in-process, and a byte-by-byte comparison then counts
 * differences inside the picture apart from changes around it.
 */
#include "gifplay_runner.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gif_host.h"
#include "gif_source.h"
#include "test_session.h"

namespace playtest {

Scratch::Scratch() {
    char name[] = "/tmp/gifplay-test-XXXXXX";
    // mkdtemp rewrites the X's in place, so the template has to be a writable array. On failure
    // path_ stays empty, and the destructor then skips rmdir.
    if (mkdtemp(name)) path_ = name;
}

Scratch::~Scratch() {
    // rmdir removes only an empty directory, so the files go first; unlink on a name that was
    // handed out but never created just fails.
    for (const std::string &f : files_) unlink(f.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
}

std::string Scratch::file(const std::string &name) {
    const std::string p = path_ + "/" + name;
    for (const std::string &f : files_) {
        if (f == p) return p;
    }
    files_.push_back(p);
    return p;
}

std::string Scratch::write(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string p = file(name);
    FILE *f = fopen(p.c_str(), "wb");
    if (f) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return p;
}

std::string quote(const std::string &s) {
    std::string out = "'";
    // Nothing is special to the shell within single quotes except the quote itself, so that one
    // closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string gifplay_command(const std::vector<std::string> &args) {
    std::string cmd = GIFPLAY_COMMAND;
    for (const std::string &a : args) cmd += " " + quote(a);
    return cmd;
}

PlayRun gifplay(const std::vector<std::string> &args, Scratch &dir,
                const std::string &shell_prefix) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string cmd = shell_prefix + gifplay_command(args) + " >" + quote(out) + " 2>" +
                            quote(err) + " </dev/null";
    PlayRun r;
    const int status = system(cmd.c_str());
    if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    const std::vector<uint8_t> o = testhost::read_file(out), e = testhost::read_file(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

int32_t host_picture(const std::vector<uint8_t> &gif, int32_t format, int fb_w, int fb_h,
                     int32_t last, Picture *out, int32_t background) {
    // The fit is an option of open, but choosing it needs the screen size, so a first decoder is
    // opened just to read that.
    gifhost::StreamInfo probe;
    {
        gifhost::MemorySource s0(gif);
        gifhost::Decoder d0;
        if (d0.open(s0, gifhost::Options{}) != 0) return -1;
        probe = d0.stream();
    }
    gifhost::Options o;
    o.output_format = format;
    o.browser_restore = true;
    o.background = background;
    if (probe.screen_width > fb_w || probe.screen_height > fb_h) {
        o.fit_width = static_cast<uint16_t>(fb_w);
        o.fit_height = static_cast<uint16_t>(fb_h);
    }
    gifhost::MemorySource src(gif);
    gifhost::Decoder dec;
    int32_t status = dec.open(src, o);
    gifhost::FrameInfo f;
    while (status == 0 && (status = dec.next_frame(&f)) == GIFD_FRAME_DONE) {
        // Cleared so the loop goes on and a stop at `last` counts as success; any other status
        // ends the loop.
        status = 0;
        const size_t rect = static_cast<size_t>(f.picture_width) *
                            static_cast<size_t>(f.picture_height) *
                            static_cast<size_t>(gifhost::bytes_per_pixel(format));
        if (f.disposal == 3 && rect > out->largest_saved) out->largest_saved = rect;
        if (f.number == last) break;
    }
    if (status != 0) return status;
    out->width = dec.width();
    out->height = dec.height();
    out->bytes.assign(dec.picture(), dec.picture() + dec.picture_bytes());
    return 0;
}

std::string Layout::geometry() const {
    return std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(bpp * 8) +
           ":" + std::to_string(stride);
}

Comparison compare_centred(const std::vector<uint8_t> &framebuffer, const Layout &g,
                           const Picture &want) {
    Comparison c;
    const size_t left = static_cast<size_t>((g.width - want.width) / 2);
    const size_t top = static_cast<size_t>((g.height - want.height) / 2);
    const size_t row = static_cast<size_t>(want.width) * g.bpp;
    for (size_t y = 0; y < static_cast<size_t>(g.height); ++y) {
        for (size_t x = 0; x < g.stride; ++x) {
            const size_t at = y * g.stride + x;
            // A byte past the end of a short file reads as 0, which differs from kUntouched and so
            // counts as touched when outside the picture.
            const uint8_t b = at < framebuffer.size() ? framebuffer[at] : 0;
            // x counts bytes, hence left * bpp: 96 pixels of 2 bytes centred in 100 occupy bytes 4
            // to 195 of a row.
            const bool inside = y >= top && y < top + static_cast<size_t>(want.height) &&
                                x >= left * g.bpp && x < left * g.bpp + row;
            if (!inside) {
                c.touched_outside += b != kUntouched;
            } else {
                c.wrong_inside += b != want.bytes[(y - top) * row + x - left * g.bpp];
            }
        }
    }
    return c;
}

} // namespace playtest
