// SPDX-License-Identifier: GPL-3.0-or-later
// The newest few seconds of a live stream: one writer (the capture callback) and one reader
// (the analysis thread), no locks and no allocation after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace AudioAnalysis {

class SampleRing {
  public:
    explicit SampleRing(size_t capacity);  // floats kept; older ones are overwritten

    // Writer only. Appends interleaved samples; a call longer than the ring keeps its tail.
    void write(const float* samples, size_t count);

    // Floats written since construction; the stream index just past the newest sample.
    uint64_t written() const { return published.load(std::memory_order_acquire); }

    // Reader: copies the `count` floats that end just before stream index `end`. False when
    // they are not (or no longer) all in the ring: not written yet, or overwritten meanwhile.
    bool read_ending_at(uint64_t end, float* out, size_t count) const;

    size_t capacity() const { return size; }

  private:
    size_t size;
    // Relaxed atomics: the reader may look at a slot while the writer laps it; the
    // reservation tells it afterwards that what it read is stale.
    std::unique_ptr<std::atomic<float>[]> slots;
    std::atomic<uint64_t> reserved{0};   // end of the write in progress
    std::atomic<uint64_t> published{0};  // end of the last finished write
};

}  // namespace AudioAnalysis
