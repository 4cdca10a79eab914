// SPDX-License-Identifier: GPL-3.0-or-later
// One file's decoding: the first second on the loading thread, the rest on a thread of its own
// while the player already plays and analyses what is there.

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "audio/finite_samples.h"
#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietDecoding = std::chrono::seconds(1);  // shorter decodes show no progress
constexpr auto kProgressInPlace = std::chrono::milliseconds(250);
constexpr auto kProgressLines = std::chrono::seconds(1);  // a log gets one line a second

}  // namespace

DecodingJob::DecodingJob(std::unique_ptr<SampleSource> source, size_t reserved_samples)
    : source_(std::move(source)),
      store_(reserved_samples),
      started_(Clock::now()),
      last_progress_(started_),
      progress_in_place_(isatty(STDOUT_FILENO)) {}

DecodingJob::~DecodingJob() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void DecodingJob::decode_first(size_t count) {
    decode_until(count);
}

void DecodingJob::continue_in_background(std::function<void(const DecodingJob&)> on_end) {
    on_end_ = std::move(on_end);
    if (ended_) {
        end_decoding();
        return;
    }
    thread_ = std::thread(&DecodingJob::decode_rest, this);
}

void DecodingJob::decode_until(size_t count) {
    const size_t block = source_->block_samples();
    while (!ended_ && store_.decoded() < count && !cancelled_) {
        float* room = store_.room(block);
        if (!room) {
            const size_t whole_seconds =
                store_.decoded() / static_cast<size_t>(format().rate * format().channels);
            logWarning(
                "Warning: no room for more samples after %zu seconds; playing what was "
                "decoded\n",
                whole_seconds);
            ended_ = true;
            break;
        }
        const size_t got = source_->read(room, block);
        if (got == 0) {
            ended_ = true;
            break;
        }
        const size_t non_finite = zero_non_finite(room, got);
        if (non_finite < got && !non_finite_reported_) {
            logWarning(
                "Warning: %s samples that are not numbers (infinite or NaN) from %.2f seconds "
                "on are played as silence\n",
                format().kind.c_str(),
                static_cast<double>(store_.decoded() + non_finite) / format().samples_per_second());
            non_finite_reported_ = true;
        }
        store_.publish(got);
    }
}

void DecodingJob::decode_rest() {
    while (!ended_ && !cancelled_) {
        // A few hundred milliseconds of audio per step keeps the progress line current; at
        // least a block, so that every step moves on.
        const size_t step = std::max(source_->block_samples(),
                                     static_cast<size_t>(format().rate) * format().channels / 4);
        decode_until(store_.decoded() + step);
        show_progress();
    }
    if (cancelled_) {
        store_.finish();  // wakes anyone still waiting
        return;
    }
    end_decoding();
}

void DecodingJob::show_progress() {
    const Clock::time_point now = Clock::now();
    const auto interval = progress_in_place_ ? kProgressInPlace : kProgressLines;
    if (now - started_ < kQuietDecoding || now - last_progress_ < interval) return;
    last_progress_ = now;
    const double total =
        format().frames > 0 ? format().frames / static_cast<double>(format().rate) : 0.0;
    print_progress(total);
}

void DecodingJob::print_progress(double total_seconds) {
    const std::string line =
        format_decode_progress(store_.decoded() / format().samples_per_second(), total_seconds,
                               std::chrono::duration<double>(Clock::now() - started_).count());
    if (progress_in_place_) {
        logInfo("\r%s\033[K", line.c_str());
        std::fflush(stdout);  // a line without its end would wait in the buffer
    } else {
        logInfo("%s\n", line.c_str());
    }
    progress_shown_ = true;
}

void DecodingJob::end_decoding() {
    const double decoded_seconds = store_.decoded() / format().samples_per_second();
    if (progress_shown_) {
        // The stated length was an estimate: the line ends at what was really there.
        print_progress(decoded_seconds);
        if (progress_in_place_) logInfo("\n");  // leave the last line standing
    }
    logDebug("Decoded %.1f s of %s in %.2f s\n", decoded_seconds, format().kind.c_str(),
             std::chrono::duration<double>(Clock::now() - started_).count());
    // Reported before readers can see the end, so whoever waits for it finds the lines there.
    if (on_end_) on_end_(*this);
    store_.finish();
}

}  // namespace AudioAnalysis
