// SPDX-License-Identifier: GPL-3.0-or-later
// Render mode: the whole demo into a video file at the video's frame rate, with no display.
#pragma once

struct CommandLine;

// Renders what the command line asks for; returns the process exit code (0 done, 1 failure,
// or the interrupting signal's 128 + number after a cut-short file was finished).
int runRender(const CommandLine& commandLine);
