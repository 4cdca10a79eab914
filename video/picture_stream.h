// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: the picture stream, bottom-up RGBA in, H.264 or PNG pictures out through
// the muxer.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

#include "video/muxer.h"
#include "video/video.h"

enum class PictureCodec { H264, Png };  // yuv420p for films, rgb24 for image sequences

struct PictureStream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* picture = nullptr;
    std::int64_t nextPts = 0;  // frames, time base the inverse of the frame rate
};

bool addPictureStream(Muxer& muxer, PictureStream& picture, PictureCodec kind,
                      const VideoSettings& settings, std::string* error);
// `rgba` is width x height x 4 bytes, rows bottom-up.
bool encodePicture(Muxer& muxer, PictureStream& picture, const std::uint8_t* rgba,
                   std::string* error);
bool flushPictures(Muxer& muxer, PictureStream& picture, std::string* error);
void freePictureStream(PictureStream& picture);
