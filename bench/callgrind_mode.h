// gif_bench --callgrind FILE DECODER: one decode of FILE with one decoder, with callgrind's
// instrumentation and collection switched on around it alone (run it under
// valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no). A first, uninstrumented
// decode puts the library's blocks and picture in place, as in the timed loop.
#ifndef GIF_BENCH_CALLGRIND_MODE_H
#define GIF_BENCH_CALLGRIND_MODE_H

namespace bench {

// Decoders: giflib, stb, lib, lib565, lib666, libfit. Prints "pixels N frames F" (the frame
// pixels of the file, the divisor of instructions per pixel). Returns 0, or 1 on a failure.
int callgrind_decode(const char *path, const char *decoder);

} // namespace bench

#endif
