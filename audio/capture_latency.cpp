// SPDX-License-Identifier: GPL-3.0-or-later
// The capture path's delay from the sound server: one short-lived connection of its own,
// asked for the source's and its output's latencies.

#include "audio/capture_latency.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <thread>

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;

// The server is local: an answer takes milliseconds, so this only bounds a server that hangs.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(500);
// Sleep between non-blocking loop passes, so waiting costs little CPU while an answer is still
// picked up within about a millisecond.
constexpr auto kPollStep = std::chrono::milliseconds(1);

// Shared with the callbacks through userdata: the source callback fills the first three fields and
// the sink callback the last two. monitored_sink stays PA_INVALID_INDEX for a source that is not a
// monitor, and then no sink is asked for.
struct LatencyQuery {
    std::string device;
    bool found_source = false;
    uint32_t monitored_sink = PA_INVALID_INDEX;
    pa_usec_t source_latency = 0;
    bool found_sink = false;
    pa_usec_t sink_latency = 0;
};

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<LatencyQuery*>(userdata);
    // The list ends with a call whose eol is nonzero. Only the first matching source counts, so a
    // later source with the same name cannot overwrite it.
    if (eol != 0 || !info || query->found_source) return;
    // Either the server's name or its description matches, compared exactly.
    const bool named = (info->name && query->device == info->name) ||
                       (info->description && query->device == info->description);
    if (!named) return;
    query->found_source = true;
    query->monitored_sink = info->monitor_of_sink;
    query->source_latency = info->latency;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<LatencyQuery*>(userdata);
    if (eol != 0 || !info) return;
    query->found_sink = true;
    query->sink_latency = info->latency;
}

// Runs the loop until `done` or the deadline; false at the deadline. The loop never blocks,
// so a server that does not answer cannot hold the caller beyond the deadline.
template <typename Done>
bool runUntil(pa_mainloop* loop, Clock::time_point deadline, Done done) {
    while (!done()) {
        // A zero timeout makes each iteration return at once; a negative result means the loop
        // failed or quit, which counts as no answer.
        if (Clock::now() > deadline || pa_mainloop_iterate(loop, 0, nullptr) < 0) return false;
        // No sleep once done, so an answer costs no extra millisecond.
        if (!done()) std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

bool finished(pa_operation* operation) {
    return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
}

bool askServer(pa_mainloop* loop, pa_context* context, LatencyQuery& query,
               Clock::time_point deadline) {
    // NOAUTOSPAWN: no server is started just to answer this question.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const auto settled = [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        // A failed or terminated state also settles the wait, so a refused connection ends it at
        // once instead of at the deadline.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    if (!runUntil(loop, deadline, settled) || pa_context_get_state(context) != PA_CONTEXT_READY) {
        return false;
    }
    pa_operation* sources = pa_context_get_source_info_list(context, onSourceInfo, &query);
    if (!sources) return false;
    const bool listed = runUntil(loop, deadline, [sources] { return finished(sources); });
    pa_operation_unref(sources);
    // A source that was not found, or is not a monitor, stops here. `listed` tells whether the
    // server answered, and the caller checks found_source itself.
    if (!listed || !query.found_source || query.monitored_sink == PA_INVALID_INDEX) return listed;
    pa_operation* sink =
        pa_context_get_sink_info_by_index(context, query.monitored_sink, onSinkInfo, &query);
    if (!sink) return false;
    const bool answered = runUntil(loop, deadline, [sink] { return finished(sink); });
    pa_operation_unref(sink);
    return answered;
}

}  // namespace

bool sound_server_capture_lead(const std::string& device, double* seconds) {
    LatencyQuery query;
    query.device = device;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Tavorine capture latency");
    bool answered = false;
    if (context) {
        answered = askServer(loop, context, query, Clock::now() + kAnswerDeadline);
        // Disconnect and unref on every way out of askServer, a failed connect included.
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    if (!answered || !query.found_source) return false;
    // A monitor whose sink gave no latency leaves the lead unknown.
    if (query.monitored_sink != PA_INVALID_INDEX && !query.found_sink) return false;
    // pa_usec_t counts microseconds.
    const double source = static_cast<double>(query.source_latency) * 1e-6;
    const double sink = static_cast<double>(query.sink_latency) * 1e-6;
    *seconds = query.monitored_sink != PA_INVALID_INDEX ? sink - source : -source;
    return true;
}

}  // namespace AudioAnalysis
