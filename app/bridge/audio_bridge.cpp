// SPDX-License-Identifier: GPL-3.0-or-later
// The audio bridge: creates and configures the one player and carries its features and
// beats to the pictures.

#include "app/bridge/audio_bridge.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "app/bridge/beat_log.h"
#include "common/log.h"

// ---- State ------------------------------------------------------------------
std::unique_ptr<AudioAnalysis::MP3Player> audio_player;
std::string current_mp3_file;

namespace {

// What the engine's threads hand to the main thread. The one crossing point between threads
// for the pictures: every field is read and written under `lock`, and nothing else is taken
// while it is held.
struct Handover {
    std::mutex lock;
    AudioLevels levels;               // from the newest features
    std::vector<float> pendingBeats;  // intensities of beats not yet taken by a tick
    bool beatHeard = false;           // a beat (event or features' flag) since the last take
};
Handover handover;
// A bound for a main thread that stops taking frames; past this many, newer beats are
// dropped.
constexpr size_t kMaxPendingBeats = 32;
AudioAnalysis::GainSettings analysisGain;  // from the command line

AudioAnalysis::BeatSource beatSource = AudioAnalysis::BeatSource::AUTO;
double avOffsetMs = 0.0;  // beats fire this much later than heard

const char* beatSourceName(AudioAnalysis::BeatSource source) {
    switch (source) {
        case AudioAnalysis::BeatSource::ENERGY:
            return "energy detector";
        case AudioAnalysis::BeatSource::LIVE:
            return "live beat tracker";
        case AudioAnalysis::BeatSource::AUTO:
            break;
    }
    return "auto";
}

AudioAnalysis::AnalysisParams bridgeAnalysisParams() {
    // The engine's defaults but for these; the thresholds are single precision on purpose.
    AudioAnalysis::AnalysisParams params;
    params.beat_detection.threshold = 0.4f;  // 0.4000000059604645
    params.beat_detection.max_bpm = 200.0;
    params.energy_threshold = 0.6f;  // 0.6000000238418579
    params.callback_interval_ms = 30;
    return params;
}

void createConfiguredPlayer() {
    auto player = std::make_unique<AudioAnalysis::MP3Player>();
    audio_player = std::move(player);
    audio_player->set_analysis_params(bridgeAnalysisParams());
    audio_player->set_gain(analysisGain);
    audio_player->set_beat_source(beatSource);
    audio_player->set_av_offset(avOffsetMs / 1000.0);
    audio_player->add_continuous_callback(on_audio_event);
    audio_player->add_specific_event_callback(on_beat_detected);
    logDebug("Beats: %s, A/V offset %+.0f ms; analysis gain %s\n", beatSourceName(beatSource),
             avOffsetMs, gainModeName(analysisGain.mode));
}

bool createAndLoadPlayer(const std::string& path, const std::string& format) {
    createConfiguredPlayer();
    if (path.empty()) {
        logInfo("Audio system initialized (no file loaded)\n");
        return true;
    }
    if (!audio_player->load(path)) {
        logErrorTo(stdout, "Failed to load %s file: %s\n", format.c_str(), path.c_str());
        return false;
    }
    current_mp3_file = path;
    logInfo("Loaded %s: %s (Duration: %.2fs)\n", format.c_str(), path.c_str(),
            audio_player->duration.load());
    return true;
}

}  // namespace

const char* gainModeName(AudioAnalysis::GainMode mode) {
    switch (mode) {
        case AudioAnalysis::GainMode::FIXED:
            return "fixed";
        case AudioAnalysis::GainMode::AUTOMATIC:
            return "automatic";
        case AudioAnalysis::GainMode::OFF:
            break;
    }
    return "off";
}

AudioAnalysis::BeatSource beatSourceOf(const CommandLine& commandLine) {
    using AudioAnalysis::BeatSource;
    if (commandLine.energyBeats) return BeatSource::ENERGY;
    return commandLine.liveBeats ? BeatSource::LIVE : BeatSource::AUTO;
}

void setBeatOptions(AudioAnalysis::BeatSource source, double offsetMs) {
    beatSource = source;
    avOffsetMs = offsetMs;
}

bool nudgeAvOffsetByKey(unsigned char key) {
    if (key != '[' && key != ']') return false;
    const double step = key == ']' ? kAvOffsetStepMs : -kAvOffsetStepMs;
    avOffsetMs = std::clamp(avOffsetMs + step, -kMaxAvOffsetMs, kMaxAvOffsetMs);
    if (audio_player) audio_player->set_av_offset(avOffsetMs / 1000.0);
    logInfo("A/V offset: %+.0f ms\n", avOffsetMs);
    return true;
}

void setAnalysisGain(const CommandLine& commandLine) {
    using AudioAnalysis::GainMode;
    analysisGain.fixed_db = commandLine.gainDb;
    analysisGain.mode = commandLine.hasGain                           ? GainMode::FIXED
                        : commandLine.autoGain || commandLine.capture ? GainMode::AUTOMATIC
                                                                      : GainMode::OFF;
}

bool initAudio(const std::string& path) {
    AudioAnalysis::AudioFormatGuess format;
    if (!path.empty()) format = AudioAnalysis::guess_audio_format(path);
    // What is no file at all gets its reason from the load, not a guess about its format.
    if (!path.empty() && format.readable && !format.named_so) {
        logWarningTo(stdout, "Warning: File might not be %s %s: %s\n", format.article.c_str(),
                     format.name.c_str(), path.c_str());
    }
    try {
        return createAndLoadPlayer(path, format.name);
    } catch (const std::exception& error) {
        logErrorTo(stdout, "Audio initialization failed: %s\n", error.what());
        return false;
    }
}

bool initCapture(const std::string& device) {
    logInfo("Initializing live capture...\n");
    try {
        createConfiguredPlayer();
        if (audio_player->start_capture(device)) return true;
    } catch (const std::exception& error) {
        logErrorTo(stdout, "Audio initialization failed: %s\n", error.what());
    }
    cleanupAudio();
    return false;
}

bool audioIsCapturing() {
    return audio_player && audio_player->capture_status().active;
}

void startAudioPlayback() {
    if (current_mp3_file.empty() || !audio_player) return;
    logInfo("Starting audio playback...\n");
    // The player has said why on stderr; the pictures run on without the music.
    if (!audio_player->play()) {
        logWarningTo(stdout, "Audio playback failed, continuing without audio\n");
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    logDebug("Audio driver: %s\n", driver ? driver : "none");
}

bool audioIsPlaying() {
    return audio_player && audio_player->is_playing;
}

void cleanupAudio() {
    if (!audio_player) return;
    audio_player->stop();
    audio_player.reset();
}

void on_audio_event(const AudioAnalysis::AudioFeatures& features, double) {
    std::lock_guard<std::mutex> lock(handover.lock);
    // Only beats latch the flag; the next frame's take clears it, so a beat between two
    // ticks is not lost.
    if (features.beat_detected) handover.beatHeard = true;
    handover.levels.bass = static_cast<float>(features.bands.bass);
    handover.levels.mid = static_cast<float>(features.bands.mid);
    handover.levels.treble = static_cast<float>(features.bands.treble);
    handover.levels.energy = static_cast<float>(features.energy);
    handover.levels.tempo = static_cast<float>(features.tempo);
}

// Analysis thread: the effect and particle lists belong to the main thread, so the beat
// is only queued here and applied by the next tick.
void on_beat_detected(const AudioAnalysis::AudioEvent& event) {
    if (event.type != AudioAnalysis::BEAT) return;
    logBeatEvent(event);
    std::lock_guard<std::mutex> lock(handover.lock);
    handover.beatHeard = true;
    if (handover.pendingBeats.size() < kMaxPendingBeats) {
        handover.pendingBeats.push_back(static_cast<float>(event.intensity));
    }
}

AudioFrame takeAudioFrame() {
    AudioFrame frame;
    frame.playing = audioIsPlaying();
    std::lock_guard<std::mutex> lock(handover.lock);
    frame.bass = handover.levels.bass;
    frame.mid = handover.levels.mid;
    frame.treble = handover.levels.treble;
    frame.energy = handover.levels.energy;
    frame.tempo = handover.levels.tempo;
    frame.beatHeard = std::exchange(handover.beatHeard, false);
    frame.beats.swap(handover.pendingBeats);
    return frame;
}

AudioLevels readAudioLevels() {
    std::lock_guard<std::mutex> lock(handover.lock);
    return handover.levels;
}
