// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's start-up: what the program runs when it neither renders nor analyses.
#pragma once

#include <string>

struct CommandLine;

// Opens the window the command line asks for, builds the grid programs, starts the music at
// `mp3Path` (unless capturing) and runs the event loop; returns the process exit code.
int runLiveWindow(int argc, char** argv, const CommandLine& commandLine,
                  const std::string& mp3Path);
