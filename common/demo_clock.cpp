// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's elapsed-time clock, set once by the loop that drives the phases.

#include <chrono>

#include "common/globals.h"

namespace {

const auto processStart = std::chrono::steady_clock::now();

double secondsSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

}  // namespace

double (*demoClock)() = secondsSinceStart;

double demoElapsedSeconds() {
    return demoClock();
}
