// SPDX-License-Identifier: GPL-3.0-or-later
// Window lookup by owner process and a polite close request over X11.

#include "tests/support/x_window.h"

// Before Xlib: its None and Bool macros break the test framework's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

// Polls xdotool every 200 ms until it prints an id or the deadline passes. The title is anchored
// with ^ and $ so only an exact match counts, and head -n1 keeps the first of several matching
// windows.
std::string findProgramWindow(pid_t pid, const std::string& title, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    const std::string command = "xdotool search --pid " + std::to_string(pid) + " --name '^" +
                                title + "$' 2>/dev/null | head -n1";
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id = shellOutput(command);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

// Sends a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW straight to the window. The result
// is true when XSendEvent reports the event sent, which says nothing about whether the program
// acted on it.
bool requestWindowClose(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The id is parsed in base 10, the form findProgramWindow returns it in.
    const Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

void expectCleanEndOnClose(RunningProcess& program) {
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty()) << "no window titled Tavorine";
    // The output size before the request marks where the close begins. The result is cut there so
    // only output printed after the close is checked, and min guards against output shorter than
    // the mark.
    const size_t before = program.output().size();
    ASSERT_TRUE(requestWindowClose(window));
    const ProcessResult result = program.finish(30);
    const std::string afterClose = result.output.substr(std::min(before, result.output.size()));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << afterClose;
    EXPECT_NE(afterClose.find("Rubik's Cube Program start\n"), std::string::npos) << afterClose;
    EXPECT_EQ(afterClose.find("Error:"), std::string::npos) << afterClose;
}

// Parses the WIDTH= and HEIGHT= lines of xdotool's shell-format output; either value stays -1 when
// its line is missing.
std::pair<int, int> windowSize(const std::string& windowId) {
    std::istringstream geometry(shellOutput("xdotool getwindowgeometry --shell " + windowId));
    int width = -1, height = -1;
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    return {width, height};
}

std::pair<int, int> screenSize() {
    std::istringstream info(shellOutput("xdpyinfo | grep dimensions"));
    std::string word, size;
    info >> word >> size;  // "dimensions:" "1280x800"
    // The size word is split at the x into width and height.
    const auto x = size.find('x');
    return {std::stoi(size.substr(0, x)), std::stoi(size.substr(x + 1))};
}

void pressKey(const std::string& windowId, const std::string& key) {
    // --sync waits until the window really has focus before the key is sent, so the key reaches
    // this window.
    shellOutput("xdotool windowfocus --sync " + windowId + " key " + key);
}

// import writes an 8-bit binary PGM to pgmPath. Its header holds the P5 magic, width, height and
// maximum level, followed by width*height grey bytes.
GreyImage grabWindow(const std::string& windowId, const std::string& pgmPath) {
    shellOutput("import -window " + windowId + " -depth 8 'pgm:" + pgmPath + "'");
    std::ifstream in(pgmPath, std::ios::binary);
    GreyImage image;
    std::string magic;
    int maxLevel = 0;
    in >> magic >> image.width >> image.height >> maxLevel;
    in.get();  // the one whitespace byte before the pixels
    // Anything but an 8-bit P5 file with a positive size, or a short pixel read further on, yields
    // an empty image of width and height 0.
    if (magic != "P5" || maxLevel != 255 || image.width <= 0 || image.height <= 0) return {};
    image.level.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.level.data()), image.level.size());
    if (!in) return {};
    return image;
}
