// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis thread: a frame at the playback position every hop, its spectrum, its dispatch.

#include <algorithm>
#include <cmath>

#include "audio/frame_analyzer.h"
#include "audio/mp3_player.h"
#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

constexpr auto kIdlePass = std::chrono::milliseconds(50);  // paused, or too near the end
constexpr uint64_t kWaitStepMs = 10;                       // stop is noticed within one step

}  // namespace

void MP3Player::audio_analysis_loop() {
    if (live_capture) {
        analyse_live_capture();
        return;
    }
    const uint64_t wait_ms = hop_wait_ms();  // read once: later parameter changes are not seen
    while (is_playing && !should_stop) {
        if (is_paused || should_stop || !analyze_frame_at_position()) {
            rest(kIdlePass);
            continue;
        }
        for (uint64_t t = 0; t < wait_ms && !should_stop; t += kWaitStepMs) {
            rest(std::chrono::milliseconds(kWaitStepMs));
        }
    }
}

uint64_t MP3Player::hop_wait_ms() const {
    const uint64_t hop_numerator = static_cast<uint64_t>(std::max(beat_params.hop_size, 0)) * 1000;
    return hop_numerator / static_cast<uint64_t>(std::max(sample_rate, 1));
}

double MP3Player::analysis_interval_seconds() const {
    // The pause is made of whole rests, so it is the hop's wait rounded up to them.
    const uint64_t rests = (hop_wait_ms() + kWaitStepMs - 1) / kWaitStepMs;
    return static_cast<double>(rests * kWaitStepMs) / 1000.0;
}

double MP3Player::analysed_frame_spacing() const {
    if (!live_capture) return analysis_interval_seconds();
    return static_cast<double>(std::max(beat_params.hop_size, 1)) / std::max(sample_rate, 1);
}

bool MP3Player::analyze_frame_at_position() {
    const size_t frames = static_cast<size_t>(std::max(beat_params.window_size, 0));
    // Whole frames from the position's frame on, so the channels stay in their places.
    const double first_frame = static_cast<double>(sample_rate) * current_position;
    const size_t start = static_cast<size_t>(std::max(first_frame, 0.0)) * channels;
    // Samples not decoded yet are not there: a frame reaching into them waits.
    if (frames == 0 || start + frames * channels >= decoded_sample_count()) return false;
    process_audio_frame(decoded_samples() + start, frames);
    return true;
}

void MP3Player::process_audio_frame(const float* interleaved, size_t frames,
                                    double newest_sample_arrival) {
    const float* mono = mono_mix.mix(interleaved, frames, channels);
    const float* analysed = gain_stage.apply(mono, frames, analysed_frame_spacing());
    AudioFeatures features = frame_analyzer->analyze(
        analysed, frames, sample_rate, current_position, analysis_params, beat_params);
    apply_beat_source(features, analysed, frames);
    features.newest_sample_arrival = newest_sample_arrival;
    {
        std::lock_guard<std::mutex> lock(features_mutex);
        current_features = features;
    }
    trigger_events(features);
    check_and_trigger_specific_events(features);
}

}  // namespace AudioAnalysis
