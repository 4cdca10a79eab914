// SPDX-License-Identifier: GPL-3.0-or-later
// Reporting: callback lists, per-frame and threshold events, the monitoring thread, getters.

#include <algorithm>

#include "audio/frame_events.h"
#include "audio/mp3_player.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

// Sleep between passes of the monitoring loop while playing. The continuous callbacks can
// therefore only fire on whole passes, and continuous_interval_seconds rounds the interval up to a
// multiple of this.
constexpr auto kMonitorPass = std::chrono::milliseconds(10);
// Longer sleep while paused, when nothing is notified.
constexpr auto kMonitorIdlePass = std::chrono::milliseconds(50);

}  // namespace

void MP3Player::set_beat_detection_params(const BeatDetectionParams& params) {
    beat_params = params;
}

// Also overwrites beat_params with params.beat_detection. Beat parameters set earlier through
// set_beat_detection_params are lost, so that call must come after this one.
void MP3Player::set_analysis_params(const AnalysisParams& params) {
    analysis_params = params;
    beat_params = params.beat_detection;
}

// configure drops the loudness reference and the smoothed gain, so each call restarts the
// automatic gain from 0 dB.
void MP3Player::set_gain(const GainSettings& settings) {
    gain_stage.configure(settings);
    if (settings.mode == GainMode::FIXED) {
        logDebug("Analysis gain: fixed, %g dB\n", settings.fixed_db);
    } else {
        logDebug("Analysis gain: %s\n", settings.mode == GainMode::OFF ? "off" : "automatic");
    }
}

// All three lists share callbacks_mutex. That mutex is also held while the callbacks run, and
// std::mutex is not recursive, so a callback must not add or clear callbacks.
void MP3Player::add_event_callback(FeatureCallback callback) {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    event_callbacks.push_back(std::move(callback));
}

void MP3Player::add_continuous_callback(FeatureCallback callback) {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    continuous_callbacks.push_back(std::move(callback));
}

void MP3Player::add_specific_event_callback(AudioEventCallback callback) {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    specific_event_callbacks.push_back(std::move(callback));
}

void MP3Player::clear_event_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    event_callbacks.clear();
}

void MP3Player::clear_continuous_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    continuous_callbacks.clear();
}

void MP3Player::clear_specific_event_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    specific_event_callbacks.clear();
}

void MP3Player::clear_all_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    event_callbacks.clear();
    continuous_callbacks.clear();
    specific_event_callbacks.clear();
}

// Returns a copy made under features_mutex, so the caller never reads a record the analysis is
// writing.
AudioFeatures MP3Player::get_current_features() const {
    std::lock_guard<std::mutex> lock(features_mutex);
    return current_features;
}

FrequencyBands MP3Player::get_current_frequency_bands() const {
    std::lock_guard<std::mutex> lock(features_mutex);
    return current_features.bands;
}

double MP3Player::get_current_dynamics() const {
    std::lock_guard<std::mutex> lock(features_mutex);
    return current_features.dynamics;
}

double MP3Player::get_current_harmonic_ratio() const {
    std::lock_guard<std::mutex> lock(features_mutex);
    return current_features.harmonic_ratio;
}

// Empty std::function entries are skipped. Every callback gets the same features and the position
// read at that moment.
void MP3Player::trigger_events(const AudioFeatures& features) {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    for (const FeatureCallback& callback : event_callbacks) {
        if (callback) callback(features, current_position);
    }
}

// Caller holds callbacks_mutex.
void MP3Player::raise_specific_event(AudioEvent& event) {
    for (const AudioEventCallback& callback : specific_event_callbacks) {
        if (callback) callback(event);
    }
}

// events_for runs before the lock and advances the previous-frame state on every frame, listeners
// or not. heard_now is read once, so every event of the frame carries the same heard value.
// Holding the lock for the whole batch keeps a frame's events together and in order.
void MP3Player::check_and_trigger_specific_events(const AudioFeatures& features) {
    std::vector<AudioEvent> events =
        frame_events->events_for(features, current_position, analysis_params);
    const double heard = heard_now();
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    for (AudioEvent& event : events) {
        event.heard = heard;
        raise_specific_event(event);
    }
}

void MP3Player::continuous_monitoring_loop() {
    // Stamped on entry, so the first notification comes one interval after the loop starts, not at
    // once.
    last_continuous_callback = std::chrono::steady_clock::now();
    while (is_playing && !should_stop) {
        if (is_paused || should_stop) {
            rest(kMonitorIdlePass);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - last_continuous_callback)
                .count();
        // The interval is in milliseconds and is checked only once per pass. With 25 ms and 10 ms
        // passes, it is first met about 30 ms after the last call, later if a pass runs long.
        if (since >= analysis_params.callback_interval_ms) {
            notify_continuous_callbacks();
            last_continuous_callback = now;
        }
        rest(kMonitorPass);
    }
}

// The lock order is callbacks_mutex, then features_mutex. The features are read again for each
// callback, so a later callback may get a newer record than an earlier one.
void MP3Player::notify_continuous_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    for (const FeatureCallback& callback : continuous_callbacks) {
        if (!callback) continue;
        const AudioFeatures latest = get_current_features();
        callback(latest, current_position);
    }
}

// With 25 ms: (25 + 9) / 10 = 3 passes, giving 0.03 s. With 30 ms: 3 passes, also 0.03 s. With 0
// or a negative interval: 0 passes, raised to 1, giving 0.01 s.
double MP3Player::continuous_interval_seconds() const {
    // The interval is tested once per pass, so it is met at the first pass past it.
    const long pass_ms = kMonitorPass.count();
    const long passes =
        (std::max<long>(analysis_params.callback_interval_ms, 0) + pass_ms - 1) / pass_ms;
    return static_cast<double>(std::max(passes, 1L) * pass_ms) / 1000.0;
}

}  // namespace AudioAnalysis
