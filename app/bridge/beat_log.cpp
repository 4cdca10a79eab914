// SPDX-License-Identifier: GPL-3.0-or-later
// The beat line of --verbose.

#include "app/bridge/beat_log.h"

#include "common/log.h"

void logBeatEvent(const AudioAnalysis::AudioEvent& event) {
    logDebug("Beat at %.3f s (%s), heard %.3f s, strength %.2f\n", event.timestamp, event.source,
             event.heard, event.intensity);
}
