// SPDX-License-Identifier: GPL-3.0-or-later
// --analyze: the beats the demo would use for a file, as one JSON object on standard output,
// for beat markers in a video editor.
#pragma once

#include <string>
#include <vector>

struct CommandLine;

struct ExportedBeat {
    double time;      // seconds into the track
    double strength;  // 0..1
};

struct BeatExport {
    std::string file;
    double duration = 0.0;  // seconds
    double tempo = 0.0;     // BPM
    std::vector<ExportedBeat> beats;
};

// {"file": ..., "duration": ..., "tempo": ..., "beats": [{"time": ..., "strength": ...}, ...]};
// a file name that is not UTF-8 shows U+FFFD for its bad bytes in "file", and all its bytes
// escaped in "file_bytes", which comes right after it.
std::string beatExportJson(const BeatExport& beats);

// Loads --analyze's FILE with the live program's messages (on standard error), finds its
// beats with the chosen source and prints the JSON. Exit code: 0, or 1 when the file could
// not be loaded or the JSON not written (standard output closed, a full disk).
int printBeatsAsJson(const CommandLine& commandLine);
