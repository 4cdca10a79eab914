// SPDX-License-Identifier: GPL-3.0-or-later
// The sample rates the program works with, telephone to studio master: the engine refuses a
// file outside them (its header is more likely damaged than real) and the video writer takes
// any rate within them, so that whatever plays can be written.
#pragma once

constexpr long kLowestSampleRate = 8000;     // Hz
constexpr long kHighestSampleRate = 384000;  // Hz
