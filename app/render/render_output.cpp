// SPDX-License-Identifier: GPL-3.0-or-later
// What a render may do to the files at OUT: refused before any work when it cannot or may not
// write them, and the earlier PNG frames a replacing render leaves behind cleared after it.

#include "app/render/render_output.h"

#include <sys/stat.h>

#include <string>

#include "app/options/command_line.h"
#include "common/log.h"
#include "video/video.h"

namespace {

bool isTheMusicFile(const std::string& file, const std::string& musicPath) {
    struct stat output {
    }, music{};
    return stat(file.c_str(), &output) == 0 && stat(musicPath.c_str(), &music) == 0 &&
           output.st_dev == music.st_dev && output.st_ino == music.st_ino;
}

}  // namespace

bool outputMayBeWritten(const CommandLine& commandLine, long frames) {
    const std::string& path = commandLine.renderPath;
    // No path is the null writer the benchmarks render into: nothing reaches the disk. The
    // command line never opens a render without one.
    if (path.empty()) return true;
    std::string error;
    if (!checkVideoOutputPath(path, &error)) {
        logError("Error: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    const std::string existing = firstExistingVideoOutput(path, frames);
    if (existing.empty()) return true;
    if (isTheMusicFile(existing, commandLine.musicPath)) {
        logError("Error: %s is the music file itself; choose another output\n", existing.c_str());
        return false;
    }
    if (commandLine.overwrite) return true;
    logError("Error: %s already exists; add --overwrite (-y) to replace it\n", existing.c_str());
    return false;
}

void removeEarlierFramesBeyond(const CommandLine& commandLine, long framesWritten) {
    if (!commandLine.overwrite) return;
    const long removed = removeVideoOutputFramesFrom(commandLine.renderPath, framesWritten);
    if (removed == 0) return;
    logInfo("Removed %ld frame%s of an earlier sequence after the new last one\n", removed,
            removed == 1 ? "" : "s");
}
