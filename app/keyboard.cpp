// The first phase's keys: transport, help and information about the music.

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/audio_bridge.h"
#include "common/audio_levels.h"

namespace {

// The code 27 that the toolkit passes for the Escape key; keys are compared as the toolkit gives
// them.
constexpr unsigned char kEscapeKey = 27;

void printAudioHelp() {
    std::printf("Audio Visualizer Controls:\n");
    std::printf("  SPACE - Play/Pause\n");
    std::printf("  S     - Stop\n");
    std::printf("  R     - Restart\n");
    std::printf("  I     - Show audio info\n");
    std::printf("  H     - Show this help\n");
    std::printf("  ESC   - Exit\n");
}

// The five analysis values are copied together under audio_features_mutex, so they print as one
// consistent set and the lock is not held while printing; the position and duration are read
// through their atomic load() instead.
void printAudioInfo() {
    float tempo, energy, bass, mid, treble;
    {
        std::lock_guard<std::mutex> lock(audio_features_mutex);
        tempo = audio_tempo;
        energy = audio_energy_level;
        bass = audio_bass_intensity;
        mid = audio_mid_intensity;
        treble = audio_treble_intensity;
    }
    std::printf("Audio Info:\n");
    std::printf("  File: %s\n", current_mp3_file.c_str());
    std::printf("  Position: %.2f / %.2f seconds\n", audio_player->current_position.load(),
                audio_player->duration.load());
    std::printf("  Tempo: %.1f BPM\n", tempo);
    std::printf("  Energy: %.2f\n", energy);
    std::printf("  Bass: %.2f, Mid: %.2f, Treble: %.2f\n", bass, mid, treble);
}

// Only a player that is playing and not paused gets paused; a stopped or paused one goes to
// play(), and play's false result is what reports that nothing is loaded.
void togglePlayback() {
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

// Escape and 'h' are handled before the audio_player null check, so they work without a player;
// every other key is ignored when there is none. Letters match only in lower case, and the two
// ints, the pointer position, are unused.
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
    if (!audio_player) return;
    switch (key) {
        case ' ':
            togglePlayback();
            break;
        case 'i':
            printAudioInfo();
            break;
        case 'r':
            audio_player->seek(0.0);
            // Seeking first means play() starts from zero whether the track was playing, paused or
            // stopped.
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
