// SPDX-License-Identifier: GPL-3.0-or-later
// What to play: the FILE given, else the bundled track, looked for beside the program in its
// build folder or in the installed data folder, whatever the current directory.
#pragma once

#include <string>

struct CommandLine;

// The running program's own path, resolved from /proc/self/exe; "" when it cannot be read.
std::string executablePath();

// The bundled track for a program at `executable`: beside it when present (a build folder),
// else in the data folder an installation puts beside its bin folder. When neither holds the
// track, the path where it belongs, so that the load failure names the place to look:
// beside the program in a build folder (one holding CMakeCache.txt), else the installed one.
// With no known executable, the track's bare name in the current directory.
std::string defaultTrackPath(const std::string& executable);

// The music to play: the FILE given, else the bundled track; prints which one it is.
std::string chooseMusicPath(const CommandLine& commandLine);
