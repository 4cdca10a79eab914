// SPDX-License-Identifier: GPL-3.0-or-later
// How far a capture device's newest sample runs ahead of what the listener hears, as the
// sound server reports it.
#pragma once

#include <string>

namespace AudioAnalysis {

// For a PulseAudio source named (or described) `device`: a monitor's sample is heard once its
// output has played what it still holds, so the lead is the output's latency less the
// source's; an input's sample was heard before it was captured, so the lead is minus the
// source's latency. False, within about half a second, when no such server or source answers.
bool sound_server_capture_lead(const std::string& device, double* seconds);

}  // namespace AudioAnalysis
