/*
 * Times competing decoders on the monotonic clock and keeps each one's fastest sample. A first
 * decode of each sets its sample size and its initial best; the rounds then start one place
 * further along each time. A decoder that fails is switched off for the remaining rounds.
 */
#include "bench_timing.h"

#include <time.h>

namespace bench {

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

namespace {

// Seconds per decode over c.inner decodes, or a negative value when a decode failed.
double sample(Contender &c) {
    double start = now_seconds();
    for (int i = 0; i < c.inner; ++i)
        if (!c.decode()) return -1;
    return (now_seconds() - start) / c.inner;
}

} // namespace

void time_contenders(std::vector<Contender> *contenders, int rounds, double min_seconds) {
    for (Contender &c : *contenders) {
        if (!c.enabled) continue;
        c.inner = 1;
        double once = sample(c); // also the warm-up: caches, allocator, page faults
        if (once < 0) {
            c.enabled = false;
            continue;
        }
        // With min_seconds 0.020 and a first decode of 0.003 s this gives int(6.67) + 1 = 7. The
        // 1e-7 floor prevents a division by zero.
        c.inner = once >= min_seconds ? 1 : int(min_seconds / (once > 1e-7 ? once : 1e-7)) + 1;
        c.best = once;
    }
    const size_t n = contenders->size();
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < n; ++k) {
            Contender &c = (*contenders)[(k + size_t(r)) % n];
            if (!c.enabled) continue;
            double t = sample(c);
            if (t < 0)
                c.enabled = false;
            else if (t < c.best)
                c.best = t;
        }
}

} // namespace bench
