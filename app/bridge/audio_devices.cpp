// SPDX-License-Identifier: GPL-3.0-or-later
// --list-devices: the playback and capture devices SDL reports, one per line.

#include <cstdio>
#include <string>
#include <vector>

#include "app/bridge/audio_bridge.h"

namespace {

void printDeviceGroup(const char* heading, const std::vector<std::string>& names) {
    std::printf("%s\n", heading);
    if (names.empty()) std::printf("  (none reported)\n");
    for (const std::string& name : names) std::printf("  %s\n", name.c_str());
}

}  // namespace

int printAudioDevices() {
    const AudioAnalysis::AudioDeviceList list = AudioAnalysis::list_audio_devices();
    if (!list.ok) {
        std::fprintf(stderr, "Error: no audio system: %s\n", list.error.c_str());
        return 1;
    }
    std::printf("Audio driver: %s\n", list.driver.c_str());
    printDeviceGroup("Playback devices:", list.playback);
    printDeviceGroup("Capture devices:", list.capture);
    return 0;
}
