// SPDX-License-Identifier: GPL-3.0-or-later
// --list-devices: the playback and capture devices SDL reports, one per line.

#include <cstdio>
#include <string>
#include <vector>

#include "app/bridge/audio_bridge.h"
#include "common/log.h"

namespace {

// `marked`: index of the device --capture alone takes, or none.
void printDeviceGroup(const char* heading, const std::vector<std::string>& names,
                      int marked = AudioAnalysis::kNoDevice) {
    std::printf("%s\n", heading);
    if (names.empty()) std::printf("  (none reported)\n");
    for (size_t i = 0; i < names.size(); ++i) {
        std::printf("  %s%s\n", names[i].c_str(),
                    static_cast<int>(i) == marked ? "   <- --capture alone takes this one" : "");
    }
}

}  // namespace

int printAudioDevices() {
    const AudioAnalysis::AudioDeviceList list = AudioAnalysis::list_audio_devices();
    if (!list.ok) {
        logError("Error: no audio system: %s\n", list.error.c_str());
        return 1;
    }
    std::printf("Audio driver: %s\n", list.driver.c_str());
    printDeviceGroup("Playback devices:", list.playback);
    printDeviceGroup("Capture devices:", list.capture, list.followed.index);
    if (list.followed.index == AudioAnalysis::kNoDevice) {
        std::printf("--capture alone takes the system's default input\n");
    }
    return 0;
}
