// SPDX-License-Identifier: GPL-3.0-or-later
// The decoded samples: one address range reserved up front and committed as decoding advances,
// so a reader's pointer stays good while the decoder appends behind it.

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

constexpr size_t kHugePage = 2u << 20;
constexpr size_t kCommitBytes = 8 * kHugePage;  // whole huge pages, few system calls

size_t roundUp(size_t value, size_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

SampleStore::SampleStore(size_t reserved_samples) {
    const size_t bytes =
        roundUp(std::max<size_t>(reserved_samples, 1) * sizeof(float), kCommitBytes);
    // Reserved but not committed: it costs no memory until room() opens it.
    void* range =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return;
    base_ = static_cast<float*>(range);
    reserved_samples_ = bytes / sizeof(float);
    // Filled page by page: with 4 KB pages every fault costs more than the samples it holds.
    madvise(range, bytes, MADV_HUGEPAGE);
}

SampleStore::~SampleStore() {
    if (base_) munmap(base_, reserved_samples_ * sizeof(float));
}

float* SampleStore::room(size_t count) {
    const size_t used = decoded_.load(std::memory_order_relaxed);
    if (!base_ || count > reserved_samples_ - used) return nullptr;
    if (used + count > committed_samples_) {
        const size_t end = std::min(roundUp((used + count) * sizeof(float), kCommitBytes),
                                    reserved_samples_ * sizeof(float));
        char* first = reinterpret_cast<char*>(base_) + committed_samples_ * sizeof(float);
        const size_t length = end - committed_samples_ * sizeof(float);
        if (mprotect(first, length, PROT_READ | PROT_WRITE) != 0) return nullptr;
        committed_samples_ = end / sizeof(float);
    }
    return base_ + used;
}

void SampleStore::publish(size_t count) {
    const size_t decoded = decoded_.fetch_add(count, std::memory_order_seq_cst) + count;
    // Only a reader whose samples are now there is woken: the decoder makes no system call
    // for the blocks in between.
    if (decoded >= wake_at_.load(std::memory_order_seq_cst)) wake_waiters();
}

void SampleStore::finish() {
    finished_.store(true, std::memory_order_seq_cst);
    wake_waiters();
}

size_t SampleStore::available(bool* complete) const {
    // Finished first: once it is set, the count read after it is final.
    *complete = finished();
    return decoded();
}

void SampleStore::wake_waiters() const {
    {
        std::lock_guard<std::mutex> lock(wait_mutex_);
        wake_at_.store(SIZE_MAX, std::memory_order_seq_cst);  // waiters still short re-register
    }
    wait_cv_.notify_all();
}

size_t SampleStore::wait_for(size_t end) const {
    return wait_until(end, nullptr);
}

size_t SampleStore::wait_for(size_t end, std::chrono::milliseconds at_most) const {
    const auto deadline = std::chrono::steady_clock::now() + at_most;
    return wait_until(end, &deadline);
}

size_t SampleStore::wait_until(size_t end,
                               const std::chrono::steady_clock::time_point* deadline) const {
    std::unique_lock<std::mutex> lock(wait_mutex_);
    for (;;) {
        // Registered before the test, so the decoder either sees the mark or we see its count.
        if (end < wake_at_.load(std::memory_order_seq_cst)) {
            wake_at_.store(end, std::memory_order_seq_cst);
        }
        if (decoded_.load(std::memory_order_seq_cst) >= end ||
            finished_.load(std::memory_order_seq_cst)) {
            break;
        }
        if (!deadline) {
            wait_cv_.wait(lock);
        } else if (wait_cv_.wait_until(lock, *deadline) == std::cv_status::timeout) {
            break;
        }
    }
    return decoded();
}

}  // namespace AudioAnalysis
