// SPDX-License-Identifier: GPL-3.0-or-later
// Talking to the program's window the way a window manager would.
#pragma once

#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

// Id of the window titled exactly `title` that belongs to process `pid` (as xdotool prints
// it), or "" when none appeared within the time.
std::string findProgramWindow(pid_t pid, const std::string& title, double timeoutSeconds);

// Asks the window to close (WM_DELETE_WINDOW), like a window manager's close button.
bool requestWindowClose(const std::string& windowId);

class RunningProcess;
// Closes the program's window that way and expects (as test failures) what the user should
// see: the program ends by itself with code 0 through its second path and, from the close
// on, prints no error.
void expectCleanEndOnClose(RunningProcess& program);

// (width, height) of the window as X reports it; (-1, -1) when it cannot tell.
std::pair<int, int> windowSize(const std::string& windowId);

// (width, height) of the X screen.
std::pair<int, int> screenSize();

// Focuses the window and types one key (an xdotool key name: "i", "space", "F11").
void pressKey(const std::string& windowId, const std::string& key);

// The window's current picture in grey levels, top row first; the file at `pgmPath` keeps it.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<unsigned char> level;
};
GreyImage grabWindow(const std::string& windowId, const std::string& pgmPath);
