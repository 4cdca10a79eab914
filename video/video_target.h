// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: what kind of output a path asks for, decided before anything is opened.
#pragma once

#include <string>

#include "video/video.h"

enum class VideoOutputKind { Discard, Movie, PngSequence };

struct VideoTarget {
    VideoOutputKind kind = VideoOutputKind::Discard;
    const char* muxer = nullptr;  // FFmpeg muxer name: "mp4", "matroska", "image2"
};

// Checks the settings and the place the output goes; false with a user-facing reason.
bool resolveVideoTarget(const VideoSettings& settings, VideoTarget* target, std::string* error);
