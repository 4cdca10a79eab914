// SPDX-License-Identifier: GPL-3.0-or-later
// --analyze: the file decoded without a sound device, its beats found as the demo would find
// them, printed as JSON.

#include "app/analyze/beat_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bridge/audio_bridge.h"
#include "app/options/command_line.h"
#include "app/analyze/json_text.h"
#include "app/render/offline_audio.h"
#include "app/standard_output.h"
#include "app/stdout_redirect.h"
#include "common/log.h"

namespace {

// The energy detector's beats over one pass of the track, frame by frame as render mode
// runs it.
void collectEnergyBeats(BeatExport& out) {
    AudioAnalysis::MP3Player& player = *audio_player;
    player.add_specific_event_callback([&out](const AudioAnalysis::AudioEvent& event) {
        if (event.type == AudioAnalysis::BEAT)
            out.beats.push_back({event.timestamp, event.intensity});
    });
    OfflineAudio audio;
    if (!startOfflineAudio(audio, player)) return;
    const double length = static_cast<double>(audio.trackFrames) / audio.sampleRate;
    analyzeUntil(audio, length - audio.analysisInterval);
    out.tempo = player.get_current_features().tempo;
}

void collectMapBeats(BeatExport& out) {
    const auto map = audio_player->wait_for_beat_map();
    if (!map) return;
    out.tempo = map->tempo;
    for (const AudioAnalysis::MapBeat& beat : map->beats) {
        out.beats.push_back({beat.time, beat.strength});
    }
}

}  // namespace

std::string beatExportJson(const BeatExport& beats) {
    char number[64];
    std::string json = "{\"file\": " + jsonString(beats.file);
    // The name as valid UTF-8 loses the bytes it could not show; they come next to it.
    if (!isUtf8(beats.file)) json += ", \"file_bytes\": " + jsonString(escapedBytes(beats.file));
    std::snprintf(number, sizeof number, ", \"duration\": %.3f, \"tempo\": %.2f, \"beats\": [",
                  beats.duration, beats.tempo);
    json += number;
    for (size_t i = 0; i < beats.beats.size(); ++i) {
        std::snprintf(number, sizeof number, "%s{\"time\": %.3f, \"strength\": %.3f}",
                      i == 0 ? "" : ", ", beats.beats[i].time, beats.beats[i].strength);
        json += number;
    }
    return json + "]}";
}

int printBeatsAsJson(const CommandLine& commandLine) {
    // Checked before anything else: the file's analysis would be wasted.
    if (standardOutputWasClosed()) {
        logError("Error: standard output is closed: --analyze prints its JSON there\n");
        return 1;
    }
    // Nothing is played: the dummy driver keeps SDL from looking for a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    BeatExport beats;
    beats.file = commandLine.analyzePath;
    {
        // Standard output carries the JSON alone: the engine's lines go to standard error.
        StdoutRedirect toStandardError(STDERR_FILENO);
        if (!initAudio(commandLine.analyzePath)) {
            cleanupAudio();
            return 1;
        }
        if (commandLine.energyBeats) {
            collectEnergyBeats(beats);
        } else {
            collectMapBeats(beats);
        }
        beats.duration = audio_player->duration;  // known for sure once the file is read
        cleanupAudio();
    }
    if (!writeStandardOutput(beatExportJson(beats) + "\n")) {
        logError("Error: could not write the beats of %s to standard output: %s\n",
                 commandLine.analyzePath.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
