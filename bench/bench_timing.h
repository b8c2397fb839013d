// Best-of-N timing of several decoders on one file, interleaved: every round runs each decoder
// once (in a rotating order), so a slow phase of the machine hits all of them alike.
#ifndef GIF_BENCH_TIMING_H
#define GIF_BENCH_TIMING_H

#include <functional>
#include <string>
#include <vector>

namespace bench {

double now_seconds();

struct Contender {
    std::string name;
    std::function<bool()> decode; // one whole decode of the file; false: the decoder failed
    bool enabled = true;          // false: not timed (failed its check, or refused the file)
    double best = 0;              // seconds per decode, best sample
    int inner = 1;                // decodes per sample
};

// Calibrates each contender's decodes per sample so one sample lasts at least min_seconds,
// then keeps the best of `rounds` samples. A contender whose decode fails is disabled.
void time_contenders(std::vector<Contender> *contenders, int rounds, double min_seconds);

} // namespace bench

#endif
