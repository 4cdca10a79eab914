// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only door into MP3Player's seams and the state of its decoded file and threads.
#pragma once

#include <functional>
#include <system_error>
#include <cstdint>
#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

struct MP3PlayerTestAccess {
    using P = MP3Player;
    static void processFrame(P& p, const std::vector<float>& x) {
        p.process_audio_frame(x.data(), x.size());
    }
    static void checkEvents(P& p, const AudioFeatures& f) {
        p.check_and_trigger_specific_events(f);
    }
    static void setSampleRate(P& p, int rate) { p.sample_rate = rate; }
    // All the samples, once the decoder thread has finished.
    static std::vector<float> audioData(const P& p) {
        p.wait_until_decoded(SIZE_MAX);
        const float* data = p.decoded_samples();
        return data ? std::vector<float>(data, data + p.decoded_sample_count())
                    : std::vector<float>();
    }
    static void beforeDecodingContinues(P& p, std::function<void()> step) {
        p.before_decoding_continues = std::move(step);
    }
    static void setAvailableMemory(P& p, uint64_t bytes) {
        p.available_memory = [bytes] { return bytes; };
    }
    static uint64_t channels(const P& p) { return p.channels; }
    static int32_t sampleRate(const P& p) { return p.sample_rate; }
    static const std::string& currentFile(const P& p) { return p.current_file; }
    static const AnalysisParams& analysisParams(const P& p) { return p.analysis_params; }
    static const BeatDetectionParams& beatParams(const P& p) { return p.beat_params; }

    // Starting the engine's thread number `nth` (1 = playback) throws as std::thread does
    // when the system has no thread left to give.
    static void failThreadStart(P& p, int nth) {
        p.before_thread_start = [count = 0, nth]() mutable {
            if (++count == nth) {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again),
                    "thread creation refused");
            }
        };
    }
    static void clearThreadStartFailure(P& p) { p.before_thread_start = nullptr; }
    // Runs on the playback thread just before each pass publishes its position.
    static void beforePositionPublish(P& p, std::function<void()> hook) {
        p.before_position_publish = std::move(hook);
    }
    // The analysis thread alone: the position is whatever the test stores; stop joins it.
    static void startAnalysisOnly(P& p) {
        p.should_stop = false;
        p.is_playing = true;
        p.start_engine_thread(p.analysis_thread, &P::audio_analysis_loop);
    }
};

}  // namespace AudioAnalysis
