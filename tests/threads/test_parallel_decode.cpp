// Separate contexts on separate threads: several threads decode different streams at the same
// time, each with its own context, blocks and picture, and every picture after every frame is
// the one a decode on its own gives. The library has no mutable global state; this test (and
// its ThreadSanitizer build, `make test-tsan`) would show any that crept in.
// 64-bit directory offsets: a 32-bit build (ARM11) otherwise fails to list folders on file
// systems with large inode numbers.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/sample_streams.h"
#include "test_session.h"

namespace {

struct Job {
    std::string name;
    std::vector<uint8_t> gif;
    int32_t format = GIF_OUT_RGB888;
    bool reduced = false;
};

// What a decode leaves: a hash of the picture after every frame, and the last status.
struct Outcome {
    std::vector<uint64_t> frames;
    int32_t status = GIFD_OK;
    bool operator==(const Outcome &o) const { return frames == o.frames && status == o.status; }
};

uint64_t fnv1a(const std::vector<uint8_t> &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

Outcome decode(const Job &job) {
    Outcome out;
    testhost::Session s(job.gif, 4096);
    const int w = job.gif.size() >= 10 ? job.gif[6] | (job.gif[7] << 8) : 1;
    const int h = job.gif.size() >= 10 ? job.gif[8] | (job.gif[9] << 8) : 1;
    out.status = job.reduced ? s.open(1, static_cast<uint16_t>(std::max(1, w / 3)),
                                      static_cast<uint16_t>(std::max(1, h / 3)))
                             : s.open();
    if (out.status != GIFD_OK) return out;
    std::vector<uint8_t> picture(static_cast<size_t>(s.ctx.scaled_width) * s.ctx.scaled_height *
                                     testhost::bytes_per_pixel(job.format),
                                 0x33);
    s.ctx.output_format = job.format;
    for (size_t frame = 0; frame < job.gif.size(); ++frame) {
        out.status = s.next_frame();
        if (out.status != GIFD_OK) break;
        out.status = GIF_decode(&s.ctx, picture.data());
        if (out.status != GIFD_FRAME_DONE) break;
        out.frames.push_back(fnv1a(picture));
    }
    return out;
}

// The project's samples, and a spread of the shared corpus's valid files of moderate size
// (fewer under emulation or ThreadSanitizer, where each decode is much slower).
std::vector<Job> jobs() {
    std::vector<Job> list;
    for (fuzzdrv::SampleStream &s : fuzzdrv::sample_streams())
        list.push_back({s.name, std::move(s.bytes)});
    const std::string corpus = testhost::corpus_dir();
    if (!corpus.empty()) {
        std::vector<std::string> names;
        if (DIR *d = opendir((corpus + "/valid").c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".gif") == 0) names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
#if defined(__arm__) || defined(__SANITIZE_THREAD__)
        const size_t stride = 16, max_bytes = 128 * 1024;
#else
        const size_t stride = 6, max_bytes = 256 * 1024;
#endif
        for (size_t i = 0; i < names.size(); i += stride) {
            std::vector<uint8_t> gif = testhost::read_file(corpus + "/valid/" + names[i]);
            if (!gif.empty() && gif.size() <= max_bytes) list.push_back({names[i], std::move(gif)});
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].format = static_cast<int32_t>(i % 8);
        list[i].reduced = i % 3 == 1;
    }
    return list;
}

TEST(ParallelDecode, ThreadsGiveTheSamePicturesAsOneAtATime) {
    const std::vector<Job> all = jobs();
    if (testhost::corpus_dir().empty())
        std::printf("note: shared corpus absent; threads decode the project's samples only\n");
    std::vector<Outcome> reference;
    for (const Job &j : all) reference.push_back(decode(j));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_FALSE(reference[i].frames.empty()) << all[i].name << " decodes no frame";

    // Each thread walks the whole list from its own starting point, so at any moment the
    // threads are decoding different streams.
    constexpr size_t kThreads = 4;
    std::vector<std::vector<Outcome>> results(kThreads, std::vector<Outcome>(all.size()));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            ready.fetch_add(1);
            while (ready.load() < static_cast<int>(kThreads)) std::this_thread::yield();
            for (size_t n = 0; n < all.size(); ++n) {
                const size_t i = (t * all.size() / kThreads + n) % all.size();
                results[t][i] = decode(all[i]);
            }
        });
    }
    for (std::thread &th : threads) th.join();

    for (size_t t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_TRUE(results[t][i] == reference[i]) << all[i].name << " on thread " << t;
}

// Embedded threads often get 8 to 16 KiB of stack in all, and the library promises at most
// 2 KiB per call: the same files decode, to the same pictures, in a thread whose whole stack is
// 16 KiB (the test's own host code included). A call that needs more overruns the stack's guard
// page and the test dies there. The sanitizers' frames are several times larger, so their builds
// use a larger stack and check only the pictures.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = size_t(1) << 20;
#else
constexpr size_t kSmallStack = 16 * 1024;
#endif

struct SmallStackRun {
    const std::vector<Job> *jobs;
    std::vector<Outcome> outcomes;
};

void *decode_all_jobs(void *arg) {
    SmallStackRun *run = static_cast<SmallStackRun *>(arg);
    for (const Job &job : *run->jobs) run->outcomes.push_back(decode(job));
    return nullptr;
}

TEST(SmallStack, DecodesIn16KiBThread) {
    const std::vector<Job> all = jobs();
    std::vector<Outcome> reference;
    for (const Job &j : all) reference.push_back(decode(j));

    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    SmallStackRun run{&all, {}};
    run.outcomes.reserve(all.size());
    std::printf("note: decoding %zu streams in a thread with a %zu-byte stack; a crash here is a "
                "call deeper than that\n",
                all.size(), kSmallStack);
    std::fflush(stdout);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, decode_all_jobs, &run), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);

    ASSERT_EQ(run.outcomes.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(run.outcomes[i].frames.empty()) << all[i].name << " decodes no frame";
        EXPECT_TRUE(run.outcomes[i] == reference[i]) << all[i].name;
    }
}

} // namespace
