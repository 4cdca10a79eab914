// SPDX-License-Identifier: GPL-3.0-or-later
// A lapping ring of floats read by stream index, checked afterwards like a sequence lock.

#include "audio/sample_ring.h"

namespace AudioAnalysis {

SampleRing::SampleRing(size_t capacity)
    : size(capacity > 0 ? capacity : 1), slots(new std::atomic<float>[size]) {
    for (size_t i = 0; i < size; ++i) slots[i].store(0.0f, std::memory_order_relaxed);
}

void SampleRing::write(const float* samples, size_t count) {
    uint64_t end = published.load(std::memory_order_relaxed);
    if (count > size) {  // only the tail survives; the skipped part counts as written
        end += count - size;
        samples += count - size;
        count = size;
    }
    reserved.store(end + count, std::memory_order_relaxed);
    // A reader that sees any of the new samples also sees the reservation.
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < count; ++i) {
        slots[(end + i) % size].store(samples[i], std::memory_order_relaxed);
    }
    published.store(end + count, std::memory_order_release);
}

bool SampleRing::read_ending_at(uint64_t end, float* out, size_t count) const {
    if (count > size || end < count || end > written()) return false;
    const uint64_t start = end - count;
    for (size_t i = 0; i < count; ++i) {
        out[i] = slots[(start + i) % size].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // Slots from `start` on are intact while no write has reached start + size.
    return reserved.load(std::memory_order_relaxed) <= start + size;
}

}  // namespace AudioAnalysis
