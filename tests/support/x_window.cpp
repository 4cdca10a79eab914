// Window lookup by owner process and a polite close request over X11.

#include "tests/support/x_window.h"

// Before Xlib: its None and Bool macros break the test framework's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/process.h"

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

bool requestWindowClose(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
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
    const size_t before = program.output().size();
    ASSERT_TRUE(requestWindowClose(window));
    const ProcessResult result = program.finish(30);
    const std::string afterClose = result.output.substr(std::min(before, result.output.size()));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << afterClose;
    EXPECT_NE(afterClose.find("Rubik's Cube Program start\n"), std::string::npos) << afterClose;
    EXPECT_EQ(afterClose.find("Error:"), std::string::npos) << afterClose;
}
