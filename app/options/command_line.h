// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what the user asked for, parsed and checked before any window opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "video/video.h"

constexpr std::uint32_t kDefaultRenderSeed = 20261215;  // render mode's seed when none is given

struct CommandLine {
    std::string musicPath;  // FILE; empty when none was given (the bundled track is used)

    // ---- Render to video -------------------------------------------------------
    std::string renderPath;  // --render OUT; empty when running live
    int width = 1280;        // --size, pixels, even
    int height = 720;        // --size, pixels, even
    double seconds = 0.0;    // --seconds; meaningful only when hasSeconds
    bool hasSeconds = false;
    int crf = kDefaultCrf;                    // --crf, libx264 constant rate factor
    std::uint32_t seed = kDefaultRenderSeed;  // --seed; live runs use it only when hasSeed
    bool hasSeed = false;

    // ---- Render timing: frame rate and where the video begins ----------------------
    int fpsNumerator = 60;  // --fps as a fraction: N / 1, or the tick rate for "tick"
    int fpsDenominator = 1;
    double start = 0.0;  // --start, seconds of demo time at which the video begins

    // ---- Render farms: segments of one render, and their join ------------------------
    int segmentIndex = 0;                   // --segment K/N's K, from 1; 0 renders the whole video
    int segmentCount = 0;                   // its N
    std::string joinPath;                   // --join OUT; empty when not joining
    std::vector<std::string> joinSegments;  // the segment files --join is given

    // ---- Render output safety ------------------------------------------------
    bool overwrite = false;  // --overwrite, -y: an existing OUT may be replaced

    // ---- Live sources and window ---------------------------------------------
    bool capture = false;       // --capture [DEVICE]
    std::string captureDevice;  // empty: what is playing (the default output's monitor)
    bool listDevices = false;   // --list-devices
    bool windowed = false;      // --windowed [WxH]
    int windowWidth = 1280;     // pixels
    int windowHeight = 720;     // pixels
    bool keepTime = true;       // off with --no-keep-time: run the ticks a slow frame missed
                                // before the next, so the demo keeps pace with the music

    // ---- Sensitivity of the analysis -------------------------------------------
    bool autoGain = false;  // --auto-gain (always on for --capture unless --gain)
    bool hasGain = false;   // --gain DB given
    double gainDb = 0.0;    // --gain, dB, within +-kMaxGainDb

    // ---- Beats -------------------------------------------------------------------
    bool energyBeats = false;  // --beats energy; the default (auto) uses the beat map
    bool liveBeats = false;    // --beats live: the causal tracker, for files too
    double avOffsetMs = 0.0;   // --av-offset, signed milliseconds; beats fire this much later
    std::string analyzePath;   // --analyze FILE: prints the beats as JSON and exits

    // ---- Terminal ----------------------------------------------------------------
    LogLevel logLevel = LogLevel::Normal;  // --quiet, --verbose
};

constexpr double kMaxGainDb = 60.0;

constexpr double kMaxAvOffsetMs = 1000.0;  // --av-offset's range either way
constexpr double kAvOffsetStepMs = 10.0;   // one press of [ or ]

// Exit code of a usage error (unknown option, malformed or conflicting values).
constexpr int kUsageExitCode = 2;

// Parses argv into `out`. Returns -1 when the program should run, otherwise the exit code:
// 0 after --help or --version (printed on stdout), kUsageExitCode after a usage error
// (explained on stderr).
int parseCommandLine(int argc, char** argv, CommandLine& out);

// The lines --help prints, for the manual page's completeness check.
std::string commandLineHelp();
