// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's analysis and the played samples, driven by the render's tick clock.

#include "app/render/offline_audio.h"

#include <algorithm>
#include <cmath>

namespace {

// Music position of a demo time: playback loops at the end of the track.
double trackPositionAt(const OfflineAudio& audio, double seconds) {
    const std::uint64_t frame = static_cast<std::uint64_t>(seconds * audio.sampleRate);
    return static_cast<double>(frame % audio.trackFrames) / audio.sampleRate;
}

}  // namespace

bool startOfflineAudio(OfflineAudio& audio, AudioAnalysis::MP3Player& player) {
    audio = OfflineAudio{};
    audio.player = &player;
    audio.sampleRate = player.get_sample_rate();
    audio.channels = static_cast<int>(player.get_channels());
    if (audio.sampleRate <= 0 || audio.channels <= 0) return false;
    audio.trackFrames = player.get_sample_count() / static_cast<std::uint64_t>(audio.channels);
    if (audio.trackFrames == 0) return false;
    player.wait_for_beat_map();  // every render hits the same beats
    audio.analysisInterval = player.analysis_interval_seconds();
    audio.callbackInterval = player.continuous_interval_seconds();
    // A zero interval would never let time pass (the thread would spin instead).
    audio.analysisInterval = std::max(audio.analysisInterval, 0.001);
    audio.callbackInterval = std::max(audio.callbackInterval, 0.001);
    player.is_playing = true;  // what the bridge asks before it lets the music act
    return true;
}

void analyzeUntil(OfflineAudio& audio, double seconds) {
    for (;;) {
        // The analysis thread's first frame comes at once, the monitoring thread's first
        // round one interval after the start.
        const double frameDue = audio.analysisFramesRun * audio.analysisInterval;
        const double roundDue = (audio.callbackRoundsRun + 1) * audio.callbackInterval;
        const bool frameFirst = frameDue <= roundDue;
        const double due = frameFirst ? frameDue : roundDue;
        if (due > seconds + 1e-9) {  // a tick's own instant counts as reached
            // Beats of the map fire on the first tick at or after their time.
            audio.player->fire_map_beats_until(trackPositionAt(audio, seconds));
            return;
        }
        if (frameFirst) {
            audio.player->analyze_frame_at(trackPositionAt(audio, due));
            ++audio.analysisFramesRun;
        } else {
            audio.player->current_position = trackPositionAt(audio, due);
            audio.player->notify_continuous_callbacks();
            ++audio.callbackRoundsRun;
        }
    }
}

const std::vector<float>& takeSampleFramesUntil(OfflineAudio& audio, std::uint64_t until) {
    const std::uint64_t frames = until > audio.framesHandedOut ? until - audio.framesHandedOut : 0;
    audio.span.resize(frames * audio.channels);
    copyLoopedSamples(audio, audio.framesHandedOut, frames, audio.span.data());
    audio.framesHandedOut += frames;
    return audio.span;
}

void copyLoopedSamples(OfflineAudio& audio, std::uint64_t first, std::uint64_t frames, float* out) {
    const std::uint64_t channels = static_cast<std::uint64_t>(audio.channels);
    while (frames > 0) {
        const std::uint64_t at = first % audio.trackFrames;
        const std::uint64_t run = std::min(frames, audio.trackFrames - at);
        const size_t copied = audio.player->copy_samples(at * channels, run * channels, out);
        std::fill(out + copied, out + run * channels, 0.0f);  // a shorter buffer plays silence
        out += run * channels;
        first += run;
        frames -= run;
    }
}
