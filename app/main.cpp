// SPDX-License-Identifier: GPL-3.0-or-later
// Process entry: the command line, the banner, the music, then the live window or a render.

#include <malloc.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/analyze/beat_export.h"
#include "app/bridge/audio_bridge.h"
#include "app/live/live_window.h"
#include "app/options/command_line.h"
#include "app/options/default_track.h"
#include "app/render/join.h"
#include "app/render/render.h"
#include "app/standard_output.h"
#include "common/globals.h"
#include "common/log.h"

namespace {

void printBanner() {
    logInfo("🎵 Tavorine Visualizer\n");
    logInfo("%s\n", std::string(39, '=').c_str());
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardOutput();  // before any file is opened
    // Lines reach a pipe or a log file as they are printed, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A closed pipe or terminal is no reason to lose a render or a show: lines written to it
    // are lost quietly instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The software renderer allocates and frees large buffers every frame; keeping them in
    // the heap instead of handing them back to the system saves thousands of page faults.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    CommandLine commandLine;
    const int parseExit = parseCommandLine(argc, argv, commandLine);
    if (parseExit >= 0) return parseExit;
    setLogLevel(commandLine.logLevel);
    // Only a live window has someone watching its set-up lines.
    const bool live = commandLine.analyzePath.empty() && commandLine.renderPath.empty();
    setSetupDetailsLive(live);
    if (commandLine.listDevices) return printAudioDevices();
    setBeatOptions(beatSourceOf(commandLine), commandLine.avOffsetMs);
    if (!commandLine.analyzePath.empty()) return printBeatsAsJson(commandLine);
    if (commandLine.hasSeed) seedRandomSources(commandLine.seed);
    printBanner();
    setAnalysisGain(commandLine);
    // A capture device that cannot be opened ends the program before any window appears.
    if (commandLine.capture && !initCapture(commandLine.captureDevice)) return 1;
    const std::string mp3Path = commandLine.capture ? "" : chooseMusicPath(commandLine);
    if (!commandLine.joinPath.empty()) {
        CommandLine join = commandLine;
        join.musicPath = mp3Path;
        return runJoin(join);
    }
    if (!commandLine.renderPath.empty()) {
        CommandLine render = commandLine;
        render.musicPath = mp3Path;
        return runRender(render);
    }
    return runLiveWindow(argc, argv, commandLine, mp3Path);
}
