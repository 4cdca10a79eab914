// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/, and its bottom: the container every stream writes into, and the helpers
// the streams share to add themselves and hand over their packets. Calls nothing else in video/.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct Muxer {
    std::string path;                      // the file or PNG pattern asked for, for messages
    AVFormatContext* container = nullptr;  // FFmpeg's muxer and its output
    AVPacket* packet = nullptr;            // every encoded packet passes through it
};

// FFmpeg's text for an error code.
std::string describeAvError(int code);

// A new stream with a fresh codec context for `encoder`, to be described by the caller and then
// opened with openStreamEncoder.
bool addEncodedStream(Muxer& muxer, const AVCodec* encoder, AVStream** stream,
                      AVCodecContext** codec, std::string* error);
// Opens the described codec and gives the muxer its parameters; `what` ends the failure reason.
bool openStreamEncoder(Muxer& muxer, AVStream* stream, AVCodecContext* codec,
                       const std::string& what, std::string* error);
// Takes every packet the codec has ready and hands it to the muxer.
bool drainEncodedPackets(Muxer& muxer, AVCodecContext* codec, AVStream* stream, std::string* error);
