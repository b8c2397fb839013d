// Sources hand out the whole stream in order and again from byte 0 after restart(), whatever
// the input: memory in any piece size, a regular file, a pipe (which cannot seek).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gif_host.h"
#include "gif_source.h"
#include "host_fixtures.h"
#include "sample_animation.h"
#include "test_session.h"

namespace {

using gifhost::FileSource;
using gifhost::MemorySource;
using gifhost::Source;

// Everything up to the end, checking that no buffer is larger than `most` (0: any size).
std::vector<uint8_t> drain(Source &src, size_t most = 0) {
    std::vector<uint8_t> out;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const uint8_t *data = nullptr;
        int32_t size = -1;
        EXPECT_EQ(src.next(&data, &size), 0);
        if (size <= 0) {
            EXPECT_EQ(size, 0);
            break;
        }
        if (most) {
            EXPECT_LE(static_cast<size_t>(size), most);
        }
        out.insert(out.end(), data, data + size);
    }
    return out;
}

std::string temp_file(const std::vector<uint8_t> &bytes) {
    char name[] = "/tmp/gifhost-source-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return name;
}

// A pipe whose write end is already closed, holding `bytes` (small enough for the pipe buffer).
FILE *pipe_with(const std::vector<uint8_t> &bytes) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    ssize_t n = write(fds[1], bytes.data(), bytes.size());
    close(fds[1]);
    EXPECT_EQ(n, static_cast<ssize_t>(bytes.size()));
    return fdopen(fds[0], "rb");
}

TEST(HostSource, MemoryInAnyPieceSize) {
    const std::vector<uint8_t> bytes = gifhost::sample_animation_bytes();
    for (size_t chunk : {size_t(0), size_t(1), size_t(3), size_t(64), bytes.size() + 1}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        MemorySource src(bytes, chunk);
        EXPECT_EQ(drain(src, chunk), bytes);
        EXPECT_EQ(drain(src), std::vector<uint8_t>()); // stays at the end
        ASSERT_EQ(src.restart(), 0);
        EXPECT_EQ(drain(src, chunk), bytes);
    }
}

TEST(HostSource, RegularFileIsReadThroughABuffer) {
    // Larger than the read buffer, so restart must really seek back.
    std::vector<uint8_t> bytes(FileSource::kReadBuffer * 2 + 123);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const std::string path = temp_file(bytes);
    FileSource src;
    ASSERT_EQ(src.open(path), 0);
    EXPECT_FALSE(src.buffered());
    EXPECT_EQ(drain(src, FileSource::kReadBuffer), bytes);
    ASSERT_EQ(src.restart(), 0);
    EXPECT_EQ(drain(src, FileSource::kReadBuffer), bytes);
    unlink(path.c_str());
}

TEST(HostSource, PipeIsBufferedSoItCanRestart) {
    const std::vector<uint8_t> bytes = gifhost::sample_animation_bytes();
    FILE *f = pipe_with(bytes);
    ASSERT_NE(f, nullptr);
    FileSource src;
    ASSERT_EQ(src.adopt(f), 0);
    EXPECT_TRUE(src.buffered());
    EXPECT_EQ(drain(src), bytes);
    ASSERT_EQ(src.restart(), 0);
    EXPECT_EQ(drain(src), bytes);
    fclose(f);
}

TEST(HostSource, FailuresHaveHostStatuses) {
    FileSource src;
    EXPECT_EQ(src.open("/nonexistent/dir/file.gif"), gifhost::kErrOpen);
    const uint8_t *data = nullptr;
    int32_t size = 0;
    EXPECT_EQ(src.next(&data, &size), gifhost::kErrNotOpen);
    EXPECT_EQ(src.restart(), gifhost::kErrNotOpen);
    // A directory opens but cannot be read.
    EXPECT_EQ(src.open("/"), gifhost::kErrRead);
}

// A decode reads the stream twice from byte 0: file and pipe give the memory picture.
TEST(HostSource, DecodingFromFileAndPipeMatchesMemory) {
    const std::vector<uint8_t> bytes = gifhost::sample_animation_bytes();
    hosttest::Decoded want = hosttest::host_decode(bytes, gifhost::Options{});
    ASSERT_EQ(want.status, GIFD_END_OF_STREAM);
    const std::string path = temp_file(bytes);
    FILE *piped = pipe_with(bytes);
    ASSERT_NE(piped, nullptr);
    for (int kind = 0; kind < 2; ++kind) {
        FileSource src;
        ASSERT_EQ(kind == 0 ? src.open(path) : src.adopt(piped), 0);
        gifhost::Decoder dec;
        EXPECT_EQ(gifhost::decode_all(dec, src, gifhost::Options{}, nullptr), GIFD_END_OF_STREAM);
        ASSERT_NE(dec.picture(), nullptr);
        EXPECT_EQ(std::vector<uint8_t>(dec.picture(), dec.picture() + dec.picture_bytes()),
                  want.picture);
    }
    fclose(piped);
    unlink(path.c_str());
}

// Real files from the corpus: the session over a file gives what the bare protocol gives over
// the whole file in memory (status, frame count, picture), unless a limit refuses the file.
TEST(HostSource, CorpusFilesDecodeLikeTheBareProtocol) {
    const std::string dir = testhost::corpus_dir();
    if (dir.empty()) GTEST_SKIP() << testhost::corpus_missing();
    FILE *list = fopen((dir + "/MANIFEST.tsv").c_str(), "r");
    ASSERT_NE(list, nullptr);
    char line[8192];
    int compared = 0;
    gifhost::Decoder dec; // one session for every file: reuse must not leak state
    while (fgets(line, sizeof line, list)) {
        std::string path(line, strcspn(line, "\t"));
        if (path.rfind("valid/", 0) != 0 && path.rfind("malformed/", 0) != 0) continue;
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = testhost::read_file(dir + "/" + path);
        FileSource src;
        ASSERT_EQ(src.open(dir + "/" + path), 0);
        gifhost::Options o;
        o.accept_missing_trailer = false; // the bare protocol knows no such leniency
        int32_t status = gifhost::decode_all(dec, src, o, nullptr);
        if (status == gifhost::kErrFrameLimit || status == gifhost::kErrPictureLimit) continue;
        hosttest::Reference ref = hosttest::reference_decode(bytes, GIF_OUT_RGB888);
        EXPECT_EQ(status, ref.status);
        EXPECT_EQ(dec.frames_decoded(), ref.frames);
        if (ref.status == GIFD_END_OF_STREAM) {
            ASSERT_EQ(dec.picture_bytes(), ref.picture.size());
            EXPECT_EQ(memcmp(dec.picture(), ref.picture.data(), ref.picture.size()), 0);
        }
        ++compared;
    }
    fclose(list);
    EXPECT_GT(compared, 400);
}

} // namespace
