// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the bundled track from the program's own location, and chooses what to play.

#include "app/options/default_track.h"

#include <filesystem>
#include <system_error>

#include "app/options/command_line.h"
#include "audio/mp3_player.h"
#include "common/log.h"

#ifndef TAVORINE_TRACK_FROM_BIN
// Where an installation keeps the track, relative to the program's own folder; a build can define
// its own path before this point.
#define TAVORINE_TRACK_FROM_BIN "../share/tavorine"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kTrackName = "velquor.mp3";
const char* const kBuildTreeMarker = "CMakeCache.txt";  // what every CMake build folder holds

// The error_code overload never throws, so a missing or unreadable path simply counts as not a
// file.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::string executablePath() {
    std::error_code error;
    // On Linux /proc/self/exe links to the running binary; on failure the empty result makes
    // defaultTrackPath fall back to the bare track name.
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string defaultTrackPath(const std::string& executable) {
    if (executable.empty()) return kTrackName;
    const fs::path folder = fs::path(executable).parent_path();
    const fs::path besideProgram = folder / kTrackName;
    // lexically_normal folds the "..", so /opt/x/bin/../share/tavorine/velquor.mp3 becomes
    // /opt/x/share/tavorine/velquor.mp3 without touching the disk.
    const fs::path installed = (folder / TAVORINE_TRACK_FROM_BIN / kTrackName).lexically_normal();
    if (isFile(besideProgram)) return besideProgram.string();
    if (isFile(installed)) return installed.string();
    // Neither copy exists: a CMake build folder reports the path beside the program, anything else
    // the installed path.
    return isFile(folder / kBuildTreeMarker) ? besideProgram.string() : installed.string();
}

std::string chooseMusicPath(const CommandLine& commandLine) {
    if (!commandLine.musicPath.empty()) {
        // Named by what the file holds, as the load will read it.
        const std::string format = AudioAnalysis::guess_audio_format(commandLine.musicPath).name;
        logInfo("%s file specified: %s\n", format.c_str(), commandLine.musicPath.c_str());
        return commandLine.musicPath;
    }
    const std::string path = defaultTrackPath(executablePath());
    logInfo("No MP3 file specified, trying default: %s\n", path.c_str());
    return path;
}
