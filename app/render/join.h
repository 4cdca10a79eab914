// SPDX-License-Identifier: GPL-3.0-or-later
// --join: the segments of one render, made on one machine or many, put together as one movie.
#pragma once

struct CommandLine;

// Checks that the segments make one whole render from the music file, copies their pictures
// and encodes the music as the whole render would; returns the exit code (0 done, 1 refused
// or failed, 128 + the signal's number when stopped: nothing is left at OUT then).
int runJoin(const CommandLine& commandLine);
