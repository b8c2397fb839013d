#!/bin/sh
# The README's "C API on one screen" as a real program: its ```c block, taken from README.md
# when the test runs, wrapped in a small C99 harness that gives it what it leaves to the reader
# (the path, a framebuffer of 640 x 480 RGB565 whose rows are 1344 bytes apart, with guard bytes
# after each row's 1280), compiled strictly against the library's archive and run on the
# project's sample animation. The block is split at its line "/* In a function of yours": what
# comes before is file scope, the rest the function's body. The program must decode every frame
# to the end of the stream, leave the guard bytes alone and, where gifdec is given, leave
# exactly the picture `gifdec decode --format rgb565 --raw --background 000000` leaves.
#
#   usage: check_readme_api.sh SOURCE_DIR ARCHIVE MAKE_SAMPLE OUT_DIR [GIFDEC]
# Environment: CC (default cc), CFLAGS (added to the compile line, e.g. the sanitizer's or the
# ARM flags), EMULATOR (runs the program, e.g. "qemu-arm -cpu arm1176"). OUT_DIR receives
# readme_api.c, the program and its picture (picture.raw), so that a caller can compare two
# builds' pictures.
set -eu
export LC_ALL=C
source=$1 archive=$2 make_sample=$3 out=$4 gifdec=${5:-}
fail() { echo "check_readme_api: $*" >&2; exit 1; }
mkdir -p "$out"

# The README's one C block.
blocks=$(grep -c '^```c$' "$source/README.md" || true)
[ "$blocks" = 1 ] || fail "README.md has $blocks \`\`\`c blocks, expected the one C API screen"
awk '/^```c$/ { on = 1; next } on && /^```$/ { exit } on' "$source/README.md" >"$out/block.c"
grep -q '^/\* In a function of yours' "$out/block.c" ||
  fail "the README's C block has no line \"/* In a function of yours\" between file scope and body"
awk '/^\/\* In a function of yours/ { exit } { print }' "$out/block.c" >"$out/file_scope.c"
awk 'body { print } /^\/\* In a function of yours/ { body = 1 }' "$out/block.c" >"$out/body.c"

{
  echo '/* Made by tests/docs/check_readme_api.sh from README.md: do not edit. */'
  echo '#include <string.h>'
  cat "$out/file_scope.c"
  cat <<'HARNESS'

enum { FB_WIDTH = 640, FB_HEIGHT = 480, FB_ROW_BYTES = FB_WIDTH * 2, FB_LINE = 1344, GUARD = 0xA5 };
static uint8_t framebuffer[FB_HEIGHT * FB_LINE];

/* The README's body, then what the harness checks of the stream it decoded. */
static int play(const char *path, uint8_t *picture, int32_t fb_line_length,
                int32_t *width, int32_t *height) {
HARNESS
  sed 's/^/    /' "$out/body.c"
  cat <<'HARNESS'
    *width = h.ctx.scaled_width;
    *height = h.ctx.scaled_height;
    int32_t end = GIF_query_dec_mem_frame(&h.ctx); /* the status that ended the stream */
    printf("frames %d, ended with status %d (%s)\n", (int)(h.ctx.frame_number + 1), (int)end,
           GIF_status_text(end));
    for (int32_t i = 0; i < GIF_MEM_TABLE_ENTRIES; i++) free(h.ctx.mem_blocks[i].base);
    fclose(h.file);
    return end == GIFD_END_OF_STREAM && h.ctx.frame_number >= 0 ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    for (int32_t y = 0; y < FB_HEIGHT; y++)
        memset(framebuffer + (size_t)y * FB_LINE + FB_ROW_BYTES, GUARD, FB_LINE - FB_ROW_BYTES);
    int32_t width = 0, height = 0;
    int status = play(argv[1], framebuffer, FB_LINE, &width, &height);
    if (status != 0) return status;
    if (width < 1 || width > FB_WIDTH || height < 1 || height > FB_HEIGHT) {
        fprintf(stderr, "a picture of %d x %d does not fit the framebuffer\n", (int)width,
                (int)height);
        return 1;
    }
    for (size_t y = 0; y < FB_HEIGHT; y++)
        for (size_t x = FB_ROW_BYTES; x < FB_LINE; x++)
            if (framebuffer[y * FB_LINE + x] != GUARD) {
                fprintf(stderr, "the guard byte %u of row %u was written\n", (unsigned)x,
                        (unsigned)y);
                return 1;
            }
    FILE *raw = fopen(argv[2], "wb"); /* the picture's rows, packed */
    if (raw == NULL) return 1;
    for (int32_t y = 0; y < height; y++)
        fwrite(framebuffer + (size_t)y * FB_LINE, 2, (size_t)width, raw);
    printf("picture %d x %d\n", (int)width, (int)height);
    return fclose(raw) == 0 ? 0 : 1;
}
HARNESS
} >"$out/readme_api.c"

# shellcheck disable=SC2086
${CC:-cc} -std=c99 -pedantic -Wall -Wextra -Werror ${CFLAGS:-} \
  -I "$source/include/lib_gif_dec_arm11_elinux" "$out/readme_api.c" "$archive" \
  -o "$out/readme_api" 2>"$out/compile.log" ||
  { cat "$out/compile.log" >&2; fail "the README's C block does not compile (see above)"; }

"$make_sample" "$out/sample.gif" >/dev/null || fail "make_sample failed"
rm -f "$out/picture.raw"
# shellcheck disable=SC2086
${EMULATOR:-} "$out/readme_api" "$out/sample.gif" "$out/picture.raw" >"$out/lines" ||
  { cat "$out/lines" >&2; fail "the README's program failed on the sample"; }
cat "$out/lines"
grep -q '^frames [1-9][0-9]*, ended with status 12 ' "$out/lines" ||
  fail "the README's program did not decode to the trailer"

if [ -n "$gifdec" ]; then
  rm -rf "$out/gifdec"
  "$gifdec" decode "$out/sample.gif" --format rgb565 --raw --background 000000 -o "$out/gifdec" \
    >/dev/null || fail "gifdec decode failed on the sample"
  last=$(ls "$out/gifdec"/frame-*.raw | tail -n 1)
  cmp -s "$last" "$out/picture.raw" ||
    fail "the README's program leaves another picture than gifdec ($last)"
fi
echo "check_readme_api: ok"
