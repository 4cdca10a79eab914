// SPDX-License-Identifier: GPL-3.0-or-later
// The live window: its start-up and its event loop.
#pragma once

#include <string>

struct CommandLine;

// Opens the window the command line asks for, builds the grid programs, starts the music at
// `mp3Path` (unless capturing) and runs the event loop; returns the process exit code.
int runLiveWindow(int argc, char** argv, const CommandLine& commandLine,
                  const std::string& mp3Path);

// The demo clock becomes the toolkit's elapsed time (from glutInit).
void useToolkitClock();

// Registers the adapters for the current phase and runs the toolkit's event loop until the
// window closes. One tick per frame, or with `keepTime` the ticks that fell due while the
// last frame was drawn (app/live/tick_pacer.h).
void runLiveLoop(bool keepTime = false);
