// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: what kind of output a path asks for, decided before anything is opened.
#pragma once

#include <cstdint>
#include <string>

#include "video/video.h"

enum class VideoOutputKind { Discard, Movie, PngSequence };

struct VideoTarget {
    VideoOutputKind kind = VideoOutputKind::Discard;
    const char* muxer = nullptr;  // FFmpeg muxer name: "mp4", "matroska", "image2"
};

// By the path's extension; Discard for an extension no output has.
VideoOutputKind videoOutputKind(const std::string& path);

// The file frame `frame` of a PNG pattern such as frames/%05d.png lands in; empty when the
// pattern has not exactly one frame-number field.
std::string pngFrameFile(const std::string& pattern, std::int64_t frame);

// The file a movie at `path` ends up in: the path itself, or the file a symbolic link there
// points to.
std::string movieDestination(const std::string& path);

// Checks the settings and the place the output goes; false with a user-facing reason.
bool resolveVideoTarget(const VideoSettings& settings, VideoTarget* target, std::string* error);
