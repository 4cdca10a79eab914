// SPDX-License-Identifier: GPL-3.0-or-later
// Render progress: frames done of all, frames per second and time left, in place on a
// terminal and as a plain line every few seconds into a pipe or a log.

#include "app/render/render_progress.h"

#include <unistd.h>

#include "common/log.h"

namespace {

using Clock = std::chrono::steady_clock;

// A terminal is redrawn four times a second, since each redraw replaces the last; a pipe or log
// gets a new line only every ten seconds, so it does not fill with lines.
constexpr auto kInPlacePeriod = std::chrono::milliseconds(250);
constexpr auto kPlainLinePeriod = std::chrono::seconds(10);

// The percent is whole-number division of ticks by total, so 37 of 200 ticks shows 18 %.
// "\r\033[K" returns to the start of the line and clears it before the redraw.
void printRunUpLine(const RenderProgress& progress, long ticksDone) {
    logProgress(progress.out, "%sRunning up to %.1f s: %ld %%%s",
                progress.inPlace ? "\r\033[K" : "", progress.runUpTo,
                100 * ticksDone / progress.totalFrames, progress.inPlace ? "" : "\n");
}

void printLine(const RenderProgress& progress, long framesDone) {
    // While running up to a later start, the count is ticks rather than frames, so the run-up line
    // is shown instead.
    if (progress.runUpTo >= 0.0) return printRunUpLine(progress, framesDone);
    const double elapsed = secondsSince(progress.start);
    // The rate is averaged over everything since the start, not the last period. Zero elapsed time
    // gives 0 fps, and the time left then stays "?".
    const double fps = elapsed > 0.0 ? framesDone / elapsed : 0.0;
    char left[32] = "?";
    // For example, 600 frames left at 30 fps is 20 seconds, shown as "0:20".
    if (fps > 0.0) formatDuration((progress.totalFrames - framesDone) / fps, left, sizeof left);
    const double percent = 100.0 * framesDone / progress.totalFrames;
    logProgress(progress.out, "%s%s: %ld/%ld frames (%.1f %%), %.1f fps, %s left%s",
                progress.inPlace ? "\r\033[K" : "", progress.activity, framesDone,
                progress.totalFrames, percent, fps, left, progress.inPlace ? "" : "\n");
}

}  // namespace

RenderProgress startRenderProgress(long totalFrames, std::FILE* out) {
    RenderProgress progress;
    progress.totalFrames = totalFrames;
    progress.out = out;
    progress.inPlace = isatty(fileno(out)) == 1;
    progress.start = progress.lastShown = Clock::now();
    return progress;
}

RenderProgress startRunUpProgress(long totalTicks, double startSeconds, std::FILE* out) {
    RenderProgress progress = startRenderProgress(totalTicks, out);
    progress.runUpTo = startSeconds;
    printRunUpLine(progress, 0);
    return progress;
}

void showRenderProgress(RenderProgress& progress, long framesDone) {
    const auto now = Clock::now();
    const auto period =
        progress.inPlace ? Clock::duration(kInPlacePeriod) : Clock::duration(kPlainLinePeriod);
    // Once every frame is done it prints regardless of the period, so the final count is always
    // shown.
    if (now - progress.lastShown < period && framesDone < progress.totalFrames) return;
    progress.lastShown = now;
    printLine(progress, framesDone);
}

void endRenderProgress(RenderProgress& progress, long framesDone) {
    // Plain lines already end in a newline, so only the in-place line needs its final count
    // redrawn and closed.
    if (!progress.inPlace) return;
    printLine(progress, framesDone);
    logProgress(progress.out, "\n");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void formatDuration(double seconds, char* text, int size) {
    // This rounds to the nearest second, so 59.6 becomes 60 and shows "1:00", and 3725 shows
    // "1:02:05".
    const long total = static_cast<long>(seconds + 0.5);
    if (total >= 3600) {
        std::snprintf(text, size, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, size, "%ld:%02ld", total / 60, total % 60);
    }
}
