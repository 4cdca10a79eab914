// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's keys: transport, help and information about the music.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/bridge/audio_bridge.h"
#include "common/audio_levels.h"
#include "common/window_mode.h"

namespace {

// The ASCII code of the Escape key, as the keyboard callback receives it.
constexpr unsigned char kEscapeKey = 27;

// This is printed before the player check in keyboard, so h works even when no file has been
// loaded.
void printAudioHelp() {
    std::printf("Audio Visualizer Controls:\n");
    std::printf("  SPACE - Play/Pause\n");
    std::printf("  S     - Stop\n");
    std::printf("  R     - Restart\n");
    std::printf("  I     - Show audio info\n");
    std::printf("  H     - Show this help\n");
    std::printf("  ESC   - Exit\n");
}

// The bridge's values, read together under their lock.
struct AudioLevels {
    // Plain floats copied out of the shared audio values, so the info printers work on a snapshot
    // and do not hold the lock while printing.
    float tempo, energy, bass, mid, treble;
};

// All five values are copied under audio_features_mutex in a single step, so the printed lines
// come from one read rather than five separate ones.
AudioLevels readAudioLevels() {
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    return {audio_tempo, audio_energy_level, audio_bass_intensity, audio_mid_intensity,
            audio_treble_intensity};
}

// The level before the gain stage and the gain it applied, when there is one.
void printGain(const AudioAnalysis::GainStage& gain) {
    using AudioAnalysis::GainMode;
    if (gain.settings().mode == GainMode::OFF) return;
    // Clamping to kQuietestLevel keeps log10 finite: a level of 0 prints -100.0 dBFS, and 0.01 RMS
    // prints 20·log10(0.01) = -40.0 dBFS.
    constexpr double kQuietestLevel = 1e-5;  // -100 dBFS stands for silence
    const double level = gain.input_level();
    std::printf("  Level: %.4f RMS (%.1f dBFS) before the gain\n", level,
                20.0 * std::log10(std::max(level, kQuietestLevel)));
    std::printf("  Gain: %+.1f dB (%s)\n", gain.gain_db(),
                gain.settings().mode == GainMode::FIXED ? "fixed" : "automatic");
}

// This dereferences audio_player; keyboard calls it only after its null check and only when no
// capture is running.
void printAudioInfo() {
    const AudioLevels levels = readAudioLevels();
    std::printf("Audio Info:\n");
    std::printf("  File: %s\n", current_mp3_file.c_str());
    std::printf("  Position: %.2f / %.2f seconds\n", audio_player->current_position.load(),
                audio_player->duration.load());
    std::printf("  Tempo: %.1f BPM\n", levels.tempo);
    printGain(audio_player->gain());
    std::printf("  Energy: %.2f\n", levels.energy);
    std::printf("  Bass: %.2f, Mid: %.2f, Treble: %.2f\n", levels.bass, levels.mid, levels.treble);
}

// A capture has no track, so instead of a file and a duration this shows the device, its format
// and the number of seconds captured so far.
void printCaptureInfo() {
    const AudioLevels levels = readAudioLevels();
    // The status is copied once into a local, so the device, lost flag and format lines all
    // describe the same status.
    const AudioAnalysis::CaptureStatus capture = audio_player->capture_status();
    std::printf("Audio Info:\n");
    std::printf("  Capturing: %s%s\n", capture.device.c_str(),
                capture.lost ? " (device lost: silent)" : "");
    std::printf("  Format: %d Hz, %u channels\n", capture.sample_rate,
                static_cast<unsigned>(capture.channels));
    std::printf("  Captured: %.2f seconds\n", audio_player->current_position.load());
    printGain(audio_player->gain());
    std::printf("  Energy: %.2f\n", levels.energy);
    std::printf("  Tempo: %.1f BPM\n", levels.tempo);
    std::printf("  Bass: %.2f, Mid: %.2f, Treble: %.2f\n", levels.bass, levels.mid, levels.treble);
}

// Live audio has no transport: the keys say so instead of acting.
void refuseTransportWhileCapturing(unsigned char key) {
    // Only space, s and r map to a verb; for any other key what stays null and nothing is printed.
    const char* what = key == ' '   ? "pause"
                       : key == 's' ? "stop"
                       : key == 'r' ? "restart"
                                    : nullptr;
    if (what != nullptr) std::printf("Capturing live audio: nothing to %s\n", what);
}

void togglePlayback() {
    // A paused player still has is_playing set, so is_paused must also be checked; a paused player
    // falls through to play and resumes.
    if (audio_player->is_playing && !audio_player->is_paused) {
        audio_player->pause();
        std::printf("Audio paused\n");
    } else if (audio_player->play()) {
        std::printf("Audio playing\n");
    } else {
        std::printf("No audio loaded\n");  // play refuses without decoded samples
    }
}

}  // namespace

// Keys are handled in a fixed order: Escape and h work with or without a player, every other key
// needs a player, and while capturing only i acts.
void keyboard(unsigned char key, int, int) {
    if (key == kEscapeKey) {
        std::printf("ESC pressed - exiting program\n");
        cleanupAudio();  // joins the engine's threads before the process ends
        std::exit(0);
    }
    if (key == 'h') {
        printAudioHelp();
        return;
    }
    // Without a player every remaining key is ignored silently, because the helpers below all
    // dereference audio_player.
    if (!audio_player) return;
    // Capture is tested before the switch, so space, s and r never reach pause, stop or seek on a
    // live device.
    if (audioIsCapturing()) {
        if (key == 'i') printCaptureInfo();
        refuseTransportWhileCapturing(key);
        return;
    }
    switch (key) {
        case ' ':
            togglePlayback();
            break;
        case 'i':
            printAudioInfo();
            break;
        case 'r':
            // Rewinding before play makes r start from 0 whether the player was playing, paused or
            // stopped; play's result chooses the message.
            audio_player->seek(0.0);
            std::printf(audio_player->play() ? "Audio restarted\n" : "No audio loaded\n");
            break;
        case 's':
            audio_player->stop();
            std::printf("Audio stopped\n");
            break;
        default:
            break;
    }
}

// Every special key is handed to toggleFullScreenOnF11; the mouse coordinates are ignored.
void specialKeyboardGrid(int key, int, int) {
    toggleFullScreenOnF11(key);
}
