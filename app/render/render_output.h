// SPDX-License-Identifier: GPL-3.0-or-later
// What a render may do to the files at OUT, decided before any work, and the earlier PNG
// frames a replacing render clears away after it.
#pragma once

struct CommandLine;

// False after a message when OUT cannot be written (a directory, a read-only directory, an
// unknown kind), is the music file, or exists without --overwrite: for a PNG pattern, any of
// the first `frames` frames' files.
bool outputMayBeWritten(const CommandLine& commandLine, long frames);
// After a replacing render of `framesWritten` PNG frames: removes the pattern's frames beyond
// them, so no earlier longer sequence runs on after the new one, and says how many.
void removeEarlierFramesBeyond(const CommandLine& commandLine, long framesWritten);
