// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: the output file around the picture and sound streams. Everything here
// runs on the writer's encoding thread (or before it starts/after it ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "video/muxer.h"
#include "video/picture_stream.h"
#include "video/sound_stream.h"
#include "video/video.h"
#include "video/video_target.h"

struct VideoEncoding {
    Muxer muxer;              // its path is the file or PNG pattern asked for
    std::string partPath;     // a movie is written here, beside its destination, until finished
    std::string destination;  // the file a finished movie becomes (a symbolic link's target)
    bool replace = false;     // a file already at the destination may be replaced
    VideoTarget target;
    PictureStream picture;
    SoundStream sound;
    bool fileOpened = false;  // something may exist on disk that a failure must remove
};

// Opens the muxer, adds the streams, writes the header. On failure everything is freed and
// whatever was created on disk is removed.
bool openVideoEncoding(const VideoSettings& settings, const VideoTarget& target,
                       VideoEncoding* encoding, std::string* error);
// One picture, rows bottom-up; the next frame of the video.
bool encodeVideoPicture(VideoEncoding& encoding, const std::uint8_t* rgba, std::string* error);
// Interleaved samples; nothing happens when the output has no sound.
bool encodeVideoSound(VideoEncoding& encoding, const float* interleaved, std::size_t sampleFrames,
                      std::string* error);
// Flushes both encoders and writes the trailer: the file becomes playable.
bool finishVideoEncoding(VideoEncoding& encoding, std::string* error);
void freeVideoEncoding(VideoEncoding& encoding);
// Deletes the unfinished movie, or the PNG files written so far.
void removeVideoOutput(const VideoEncoding& encoding);
