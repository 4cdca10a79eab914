// The engine's analysis and the played samples, driven by the render's tick clock.

#include "app/offline_audio.h"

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
    audio.analysisInterval = player.analysis_interval_seconds();
    audio.callbackInterval = player.continuous_interval_seconds();
    // The analysis thread's first frame comes at once, the monitoring thread's first round
    // one interval later.
    audio.nextCallbackTime = audio.callbackInterval;
    player.is_playing = true;  // what the bridge asks before it lets the music act
    return true;
}

void analyzeUntil(OfflineAudio& audio, double seconds) {
    for (;;) {
        const bool analysisFirst = audio.nextAnalysisTime <= audio.nextCallbackTime;
        const double due = analysisFirst ? audio.nextAnalysisTime : audio.nextCallbackTime;
        if (due > seconds) return;
        if (analysisFirst) {
            audio.player->analyze_frame_at(trackPositionAt(audio, due));
            // A zero interval would never let time pass; the thread would then spin.
            audio.nextAnalysisTime += std::max(audio.analysisInterval, 0.001);
        } else {
            audio.player->current_position = trackPositionAt(audio, due);
            audio.player->notify_continuous_callbacks();
            audio.nextCallbackTime += audio.callbackInterval;
        }
    }
}

const std::vector<float>& takeSamplesUntil(OfflineAudio& audio, double seconds) {
    const std::uint64_t until =
        static_cast<std::uint64_t>(std::llround(seconds * audio.sampleRate));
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
