// Placeholder bridge until the audio engine lands: no player, so the grid runs silent.

#include "app/audio_bridge.h"

#include <cstdio>
#include <cstdlib>

bool initAudio(const std::string&) { return false; }
void startAudioPlayback() {}
bool audioIsPlaying() { return false; }
void deliverPendingBeats() {}
void cleanupAudio() {}

void keyboard(unsigned char key, int, int) {
    if (key == 27) {
        std::printf("ESC pressed - exiting program\n");
        std::exit(0);
    }
}
