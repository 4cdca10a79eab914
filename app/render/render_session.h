// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of a render, for runRender and the render benchmark.
#pragma once

#include <string>

#include "app/options/command_line.h"
#include "app/render/offline_audio.h"
#include "app/render/offscreen.h"
#include "video/video.h"

struct RenderSession {
    CommandLine commandLine;
    OfflineAudio audio;
    FrameTarget target;
    VideoWriterPtr writer{nullptr, nullptr};
    long frames = 0;  // the whole render's length
    // ---- Frame rate and start ----------------------------------------------------
    long firstFrame = 0;  // the video's first frame, counted from demo time 0 at its rate
    long framesDone = 0;  // frames drawn by earlier renderFrames calls
    // ---- Segment of a render farm -------------------------------------------------
    std::string segmentRecord;  // what a --segment file records about itself; empty otherwise
};

struct RenderRun {
    long framesWritten = 0;
    bool failed = false;  // a message has been printed
};

// Music, offscreen context, framebuffer, the grid phase and the writer, in that order;
// false after a message on stderr.
bool openRenderSession(RenderSession& session, const CommandLine& commandLine);
// Ticks, draws and writes `frames` frames, going on from where the last call stopped, with
// progress on stderr; stops early when interrupted. The ticks between frames, and before the
// first one of a later start, run without drawing.
RenderRun renderFrames(RenderSession& session, long frames);
// Releases what openRenderSession made (closing the writer if still open).
void closeRenderSession(RenderSession& session);
