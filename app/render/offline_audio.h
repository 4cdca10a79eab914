// SPDX-License-Identifier: GPL-3.0-or-later
// The music in render mode: the engine's analysis run in step with the ticks instead of on
// its threads, and the played samples handed out span by span, looping as playback does.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/mp3_player.h"

struct OfflineAudio {
    AudioAnalysis::MP3Player* player = nullptr;
    int sampleRate = 0;  // Hz
    int channels = 0;
    std::uint64_t trackFrames = 0;  // sample frames in the decoded track
    // Counted, not summed, so that the n-th frame lands at exactly n intervals.
    std::uint64_t analysisFramesRun = 0;  // the next one is due at this many intervals
    std::uint64_t callbackRoundsRun = 0;  // the next one is due one interval later than that
    double analysisInterval = 0.0;        // seconds, as the analysis thread paces itself
    double callbackInterval = 0.0;        // seconds, as the monitoring thread paces itself
    std::uint64_t framesHandedOut = 0;    // sample frames handed out so far (or skipped)
    std::vector<float> span;              // the last span, interleaved
};

// Takes over a loaded player that is not playing: it counts as playing (the bridge's
// modulation acts) but runs no threads. False when it holds no samples.
bool startOfflineAudio(OfflineAudio& audio, AudioAnalysis::MP3Player& player);

// Runs, in time order, every analysis frame and continuous callback round due at or before
// `seconds` of demo time, each at the music position of its own time.
void analyzeUntil(OfflineAudio& audio, double seconds);

// The samples from where the last call ended up to sample frame `until` (from the track's
// start, counting its loops), in audio.span.
const std::vector<float>& takeSampleFramesUntil(OfflineAudio& audio, std::uint64_t until);

// Interleaved samples of the track from sample frame `first` on, wrapping at its end.
void copyLoopedSamples(OfflineAudio& audio, std::uint64_t first, std::uint64_t frames, float* out);
