// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: the decoders that turn a file into interleaved float samples, the
// store they fill while the player already reads it, and the memory it may take.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/sample_rates.h"  // the rates a file may have

namespace AudioAnalysis {

// ---- What a file is, by its first bytes (file_kind.cpp) ----------------------------------
enum class AudioFileKind { MISSING, EMPTY, UNKNOWN, MP3, WAV, FLAC, OGG, OPUS, OTHER_SNDFILE };

// MISSING also covers what is no regular file; *problem then says why ("it is a directory").
AudioFileKind identify_audio_file(const std::string& path, std::string* problem = nullptr);

// ---- A decoder delivering interleaved floats, -1..1 -----------------------------------------
struct SourceFormat {
    long rate = 0;  // Hz
    int channels = 0;
    int64_t frames = -1;      // length estimate in sample frames, -1 when unknown
    uint64_t file_bytes = 0;  // the file's size when it was opened
    std::string kind;         // "MP3", "WAV", "FLAC", "Ogg Vorbis", "Opus": used in the messages

    double samples_per_second() const { return static_cast<double>(rate) * channels; }
};

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    const SourceFormat& format() const { return format_; }
    // Decodes at most `capacity` samples into `out` (whole frames); 0 at the end of the stream.
    // A damaged stream ends early with a warning on standard error.
    virtual size_t read(float* out, size_t capacity) = 0;
    // Bytes the decoder produced or consumed, for the closing "Read ..." line.
    virtual uint64_t bytes_read() const = 0;
    // Largest number of samples one read can need room for.
    virtual size_t block_samples() const = 0;

  protected:
    SourceFormat format_;
};

// Each prints its own messages (format lines on standard output, failures on standard error)
// and returns nullptr on failure.
std::unique_ptr<SampleSource> open_mp3_source(const std::string& path);
std::unique_ptr<SampleSource> open_sndfile_source(const std::string& path);

// ---- Where the samples live while they are decoded (sample_store.cpp) ------------------------
// Address room is reserved up front and committed as the decoder advances, so the samples never
// move: readers take data() once and read below decoded() without a lock.
class SampleStore {
  public:
    explicit SampleStore(size_t reserved_samples);
    ~SampleStore();
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;

    bool reserved() const { return base_ != nullptr; }
    size_t reserved_samples() const { return reserved_samples_; }

    // Decoder side: room for `count` samples after the decoded ones (nullptr when the
    // reservation is used up), then publish what was written, then finish once.
    float* room(size_t count);
    void publish(size_t count);
    void finish();

    // Reader side, any thread.
    const float* data() const { return base_; }
    size_t decoded() const { return decoded_.load(std::memory_order_acquire); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // How many samples are decoded; *complete tells whether that is the whole file.
    size_t available(bool* complete) const;
    // Blocks until `end` samples are decoded or decoding has ended; returns the decoded count.
    size_t wait_for(size_t end) const;
    // The same, returning after `at_most` at the latest.
    size_t wait_for(size_t end, std::chrono::milliseconds at_most) const;

  private:
    void wake_waiters() const;
    size_t wait_until(size_t end, const std::chrono::steady_clock::time_point* deadline) const;

    float* base_ = nullptr;  // the reservation, mapped
    size_t reserved_samples_ = 0;
    size_t committed_samples_ = 0;  // decoder thread only
    std::atomic<size_t> decoded_{0};
    std::atomic<bool> finished_{false};
    mutable std::mutex wait_mutex_;
    mutable std::condition_variable wait_cv_;
    mutable std::atomic<size_t> wake_at_{SIZE_MAX};  // smallest count a reader waits for
};

// ---- One file's decoding: begun by load, finished on its own thread (decoding_job.cpp) ---------
class DecodingJob {
  public:
    DecodingJob(std::unique_ptr<SampleSource> source, size_t reserved_samples);
    ~DecodingJob();  // stops the decoder thread and joins it
    DecodingJob(const DecodingJob&) = delete;
    DecodingJob& operator=(const DecodingJob&) = delete;

    const SampleStore& samples() const { return store_; }
    const SourceFormat& format() const { return source_->format(); }
    uint64_t bytes_read() const { return source_->bytes_read(); }

    // On the loading thread: decodes until `count` samples are there or the file ends.
    void decode_first(size_t count);
    // Decodes the rest on a thread of its own; `on_end` runs once the file is read (on that
    // thread, or at once when it already is), but not when the job is cancelled.
    void continue_in_background(std::function<void(const DecodingJob&)> on_end);

  private:
    void decode_until(size_t count);
    void decode_rest();
    void show_progress();
    void print_progress(double total_seconds);
    void end_decoding();

    std::unique_ptr<SampleSource> source_;
    SampleStore store_;
    std::function<void(const DecodingJob&)> on_end_;
    std::atomic<bool> cancelled_{false};
    bool ended_ = false;                // the source has nothing more (decoder side)
    bool non_finite_reported_ = false;  // the one warning about infinite or NaN samples
    std::thread thread_;
    // Progress on the terminal while decoding takes more than a second.
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_progress_;
    bool progress_in_place_ = false;  // standard output is a terminal
    bool progress_shown_ = false;
};

// ---- Memory (memory_check.cpp) ---------------------------------------------------------------
// Headroom left for everything else when the samples take their share.
uint64_t memory_margin(uint64_t available);

// ---- Progress on the terminal (decode_progress.cpp) --------------------------------------------
// "Decoding: 42% (35.1x real time)"; the percentage is left out when the length is unknown.
std::string format_decode_progress(double decoded_seconds, double total_seconds,
                                   double elapsed_seconds);

}  // namespace AudioAnalysis
