// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's keys: transport, help and information about the music. The cube's own
// keys live with the cube; [ and ] work in both phases (the bridge's nudgeAvOffsetByKey).

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/bridge/audio_bridge.h"
#include "common/keys.h"
#include "common/log.h"

namespace {

// Help goes through logReply like the info lines, and it is printed before transportKey's player
// check, so it works with no file loaded.
void printAudioHelp() {
    logReply("Audio Visualizer Controls:\n");
    logReply("  SPACE - Play/Pause\n");
    logReply("  S     - Stop\n");
    logReply("  R     - Restart\n");
    logReply("  I     - Show audio info\n");
    // The step shown here comes from kAvOffsetStepMs, the same constant nudgeAvOffsetByKey uses,
    // so the help always matches what [ and ] actually do.
    logReply("  [ ]   - Beats %.0f ms earlier / later\n", kAvOffsetStepMs);
    logReply("  H     - Show this help\n");
    logReply("  ESC   - Exit\n");
}

// The level before the gain stage and the gain it applied, when there is one.
void printGain(const AudioAnalysis::GainStage& gain) {
    using AudioAnalysis::GainMode;
    if (gain.settings().mode == GainMode::OFF) return;
    constexpr double kQuietestLevel = 1e-5;  // -100 dBFS stands for silence
    const double level = gain.input_level();
    // Clamping to kQuietestLevel keeps log10 finite: a level of 0 prints -100.0 dBFS, and 0.5 RMS
    // prints about -6.0 dBFS.
    logReply("  Level: %.4f RMS (%.1f dBFS) before the gain\n", level,
             20.0 * std::log10(std::max(level, kQuietestLevel)));
    logReply("  Gain: %+.1f dB (%s)\n", gain.gain_db(), gainModeName(gain.settings().mode));
}

void printAudioInfo() {
    // readAudioLevels takes the handover lock, and on_audio_event writes all five levels in one
    // locked block, so these values come from a single features update.
    const AudioLevels levels = readAudioLevels();
    logReply("Audio Info:\n");
    logReply("  File: %s\n", current_mp3_file.c_str());
    logReply("  Position: %.2f / %.2f seconds\n", audio_player->current_position.load(),
             audio_player->duration.load());
    logReply("  Tempo: %.1f BPM (%s)\n", levels.tempo, audio_player->beat_source_name());
    printGain(audio_player->gain());
    logReply("  Energy: %.2f\n", levels.energy);
    logReply("  Bass: %.2f, Mid: %.2f, Treble: %.2f\n", levels.bass, levels.mid, levels.treble);
}

void printCaptureInfo() {
    const AudioLevels levels = readAudioLevels();
    // The status is copied once into a local, so the device, lost flag and format lines all
    // describe the same status.
    const AudioAnalysis::CaptureStatus capture = audio_player->capture_status();
    logReply("Audio Info:\n");
    logReply("  Capturing: %s%s\n", capture.device.c_str(),
             capture.lost ? " (device lost: silent)" : "");
    logReply("  Format: %d Hz, %u channels\n", capture.sample_rate,
             static_cast<unsigned>(capture.channels));
    // While capturing, current_position is printed as the number of seconds captured; a capture
    // has no duration to show next to it.
    logReply("  Captured: %.2f seconds\n", audio_player->current_position.load());
    printGain(audio_player->gain());
    logReply("  Energy: %.2f\n", levels.energy);
    logReply("  Tempo: %.1f BPM (%s)\n", levels.tempo, audio_player->beat_source_name());
    logReply("  Bass: %.2f, Mid: %.2f, Treble: %.2f\n", levels.bass, levels.mid, levels.treble);
}

// Live audio has no transport: the keys say so instead of acting.
void refuseTransportWhileCapturing(unsigned char key) {
    // Only space, s and r map to a verb; for any other key what stays null and nothing is printed.
    const char* what = key == ' '   ? "pause"
                       : key == 's' ? "stop"
                       : key == 'r' ? "restart"
                                    : nullptr;
    if (what != nullptr) logInfo("Capturing live audio: nothing to %s\n", what);
}

void togglePlayback() {
    // is_playing stays set while paused, so is_paused must also be checked; a paused player falls
    // through to play and resumes.
    if (audio_player->is_playing && !audio_player->is_paused) {
        audio_player->pause();
        logInfo("Audio paused\n");
    } else if (audio_player->play()) {
        logInfo("Audio playing\n");
    } else {
        logInfo("No audio loaded\n");  // play refuses without decoded samples
    }
}

}  // namespace

// The order matters: Escape and h come before the player check so they work with no player, only i
// acts during a capture, and otherwise the transport switch runs.
void transportKey(unsigned char key) {
    if (key == ESCAPE_KEY) {
        logInfo("ESC pressed - exiting program\n");
        cleanupAudio();  // joins the engine's threads before the process ends
        std::exit(0);
    }
    if (key == 'h') {
        printAudioHelp();
        return;
    }
    // Every branch below this point dereferences audio_player.
    if (!audio_player) return;
    // Capture is tested before the switch, so space, s and r never pause, stop or seek a live
    // device.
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
            // Rewinding first makes r start from 0 in any state; play fails when nothing has been
            // decoded, and its result picks the message.
            audio_player->seek(0.0);
            // The message is passed as a %s argument rather than as the format string, so its text
            // is printed exactly as written.
            logInfo("%s", audio_player->play() ? "Audio restarted\n" : "No audio loaded\n");
            break;
        case 's':
            audio_player->stop();
            logInfo("Audio stopped\n");
            break;
        default:
            break;
    }
}
