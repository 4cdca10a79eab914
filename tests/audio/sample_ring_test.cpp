// SPDX-License-Identifier: GPL-3.0-or-later
// The live-capture ring: the newest samples by stream index, and no torn reads while the
// writer laps the reader.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/sample_ring.h"

using AudioAnalysis::SampleRing;

namespace {

// Each sample holds its own stream index, so a copy shows exactly where it came from.
void writeCounting(SampleRing& ring, size_t count) {
    std::vector<float> chunk(count);
    const uint64_t first = ring.written();
    for (size_t i = 0; i < count; ++i) chunk[i] = static_cast<float>(first + i);
    ring.write(chunk.data(), count);
}

bool holdsIndices(const std::vector<float>& window, uint64_t end) {
    for (size_t i = 0; i < window.size(); ++i) {
        if (window[i] != static_cast<float>(end - window.size() + i)) return false;
    }
    return true;
}

}  // namespace

TEST(SampleRing, NewestWindowAcrossTheWrapAndOnlyWhatIsStillThere) {
    SampleRing ring(1000);
    std::vector<float> window(300);
    EXPECT_FALSE(ring.read_ending_at(300, window.data(), window.size())) << "nothing written yet";
    for (size_t chunk : {256u, 700u, 333u, 999u}) writeCounting(ring, chunk);  // laps twice
    const uint64_t end = ring.written();
    ASSERT_EQ(end, 2288u);
    ASSERT_TRUE(ring.read_ending_at(end, window.data(), window.size()));
    EXPECT_TRUE(holdsIndices(window, end));
    ASSERT_TRUE(ring.read_ending_at(end - 700, window.data(), window.size()));
    EXPECT_TRUE(holdsIndices(window, end - 700));

    struct Case {
        uint64_t end;
        size_t count;
    };
    for (Case c : {Case{end + 1, 300},  // not written yet
                   {end - 701, 300},    // starts before the oldest kept sample
                   {end, 1001}}) {      // more than the ring holds
        std::vector<float> out(c.count);
        EXPECT_FALSE(ring.read_ending_at(c.end, out.data(), out.size())) << c.end << " " << c.count;
    }
}

TEST(SampleRing, AWriteLongerThanTheRingKeepsItsTail) {
    SampleRing ring(64);
    writeCounting(ring, 200);
    std::vector<float> window(64);
    ASSERT_TRUE(ring.read_ending_at(200, window.data(), window.size()));
    EXPECT_TRUE(holdsIndices(window, 200));
}

// A small ring and a fast writer make the reader be lapped often; a read that succeeds must
// still be exactly the samples it asked for.
TEST(SampleRing, ConcurrentReadsAreWholeOrRefused) {
    SampleRing ring(2048);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) writeCounting(ring, 128 + i % 512);
        done = true;
    });
    std::vector<float> window(1024);
    size_t good = 0, torn = 0;
    while (!done) {
        const uint64_t end = ring.written();
        if (end < window.size()) continue;
        if (!ring.read_ending_at(end, window.data(), window.size())) continue;
        (holdsIndices(window, end) ? good : torn)++;
    }
    writer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_GT(good, 0u);
}
