// Writes the project's sample animation (see host/sample_animation.h) to the given path.
#include <stdio.h>

#include <vector>

#include "sample_animation.h"

// Builds the GIF in memory, then writes it out; exits with 2 on wrong usage, 1 on a file error.
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_sample OUT.gif\n");
        return 2;
    }
    const std::vector<uint8_t> gif = gifhost::sample_animation_bytes();
    FILE *f = fopen(argv[1], "wb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    bool ok = fwrite(gif.data(), 1, gif.size(), f) == gif.size();
    // Buffered bytes may fail to reach the disk only at this close; fclose stands left of && so it
    // runs even after a short write.
    ok = fclose(f) == 0 && ok;
    if (!ok) {
        perror(argv[1]);
        return 1;
    }
    printf("%s: sample animation, %zu bytes\n", argv[1], gif.size());
    return 0;
}
