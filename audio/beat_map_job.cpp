// SPDX-License-Identifier: GPL-3.0-or-later
// The beat map's thread: the envelope follows the decoder through the store, the beats come
// once the whole file is there.

#include <time.h>

#include <algorithm>

#include "audio/beat_map.h"
#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

// Pause between polls of the store while it has no new samples and is not yet whole; the
// destructor's notify cuts it short.
constexpr auto kDecoderWait = std::chrono::milliseconds(20);  // how often a slow decoder is asked
// Envelope work is done in one-second steps of interleaved samples, so the stop flag is checked at
// least once a second of audio.
constexpr size_t kStepSeconds = 1;  // envelope work between two looks at the stop flag

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

BeatMapJob::BeatMapJob(const SampleStore& samples, int sample_rate, int channels)
    : samples_(samples), sample_rate_(sample_rate), channels_(std::max(channels, 1)) {
    thread_ = std::thread(&BeatMapJob::run, this);
}

BeatMapJob::~BeatMapJob() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that run, between checking the flag and sleeping, cannot miss the
        // notify below.
        cancelled_ = true;
    }
    done_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const BeatMapResult> BeatMapJob::result() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

std::shared_ptr<const BeatMapResult> BeatMapJob::wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    // done_ is set at the end of run in every case, so this returns null after a stop.
    done_cv_.wait(lock, [this] { return done_; });
    return result_;
}

bool BeatMapJob::wait_for(std::chrono::milliseconds at_most) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_cv_.wait_for(lock, at_most, [this] { return done_; });
}

void BeatMapJob::run() {
    const double cpu_start = threadCpuSeconds();
    OnsetEnvelope envelope(sample_rate_, channels_);
    // For example, 48000 Hz stereo gives 96000 samples per step.
    const size_t step = kStepSeconds * static_cast<size_t>(std::max(sample_rate_, 1)) * channels_;
    size_t taken = 0;
    while (!cancelled_) {
        bool whole = false;
        size_t available = samples_.available(&whole);
        // Only whole frames are passed on: 1001 samples in stereo give 1000, and the last waits
        // for its partner.
        available -= available % channels_;
        if (available > taken) {
            const size_t count = std::min(step, available - taken);
            envelope.add(samples_.data() + taken, count / channels_);
            taken += count;
            continue;
        }
        // Finishes only once every sample of a file the store calls whole has been taken.
        if (whole) break;
        std::unique_lock<std::mutex> lock(mutex_);
        done_cv_.wait_for(lock, kDecoderWait, [this] { return cancelled_.load(); });
    }
    std::shared_ptr<const BeatMapResult> map;
    if (!cancelled_) {
        envelope.finish();
        auto made = std::make_shared<BeatMapResult>(track_beats(envelope, cancelled_));
        // A map made after cancellation may be partial or empty, so it is dropped and result_
        // stays null.
        if (!cancelled_) map = std::move(made);
    }
    cpu_seconds_ = threadCpuSeconds() - cpu_start;
    if (map) {
        logDebug("Beat map: %zu beats, %.1f BPM over %.1f s, %.2f s of CPU\n", map->beats.size(),
                 map->tempo, map->covered, cpu_seconds_.load());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = std::move(map);
        done_ = true;
    }
    done_cv_.notify_all();
}

}  // namespace AudioAnalysis
