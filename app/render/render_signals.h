// SPDX-License-Identifier: GPL-3.0-or-later
// How a render answers signals: Ctrl+C, SIGTERM and a closed terminal (SIGHUP) let it finish
// what it has; a second one ends the program at once, leaving no half file behind.
#pragma once

#include <string>

void installRenderSignalHandlers();
// The signal that asked the render to stop; 0 while none has.
int renderInterruptSignal();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* renderInterruptName();
// 128 + the stopping signal's number (SIGINT's when none came).
int renderInterruptExitCode();
// The unfinished file a second signal removes before the program ends; empty for none.
void setFileToRemoveOnAbort(const std::string& path);
