// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: where the output goes and the FFmpeg state that writes it. Everything here
// except resolveVideoTarget runs on the writer's encoding thread (or before it starts/after it
// ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "video/video.h"

enum class VideoOutputKind { Discard, Movie, PngSequence };

struct VideoTarget {
    VideoOutputKind kind = VideoOutputKind::Discard;
    const char* muxer = nullptr;  // FFmpeg muxer name: "mp4", "matroska", "image2"
};

// Checks the settings and the place the output goes; false with a user-facing reason.
bool resolveVideoTarget(const VideoSettings& settings, VideoTarget* target, std::string* error);

// H.264 (yuv420p) or PNG (rgb24) pictures, converted from bottom-up RGBA.
struct PictureStream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* picture = nullptr;
    std::int64_t nextPts = 0;  // frames, time base the inverse of the frame rate
};

// AAC from interleaved float samples; the fifo cuts them into the encoder's frame size.
struct SoundStream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;  // nullptr: the output has no audio
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    std::vector<float> planar;  // resampler output staging, one plane per channel
    int inputRate = 0;
    std::int64_t nextPts = 0;  // samples at the encoder's rate
};

struct VideoEncoding {
    std::string path;      // the file or PNG pattern asked for
    std::string partPath;  // a movie is written here, beside path, and renamed once finished
    VideoTarget target;
    AVFormatContext* container = nullptr;
    AVPacket* packet = nullptr;
    PictureStream picture;
    SoundStream sound;
    bool fileOpened = false;  // something may exist on disk that a failure must remove
    bool trailerWritten = false;
};

// FFmpeg's text for an error code.
std::string describeAvError(int code);

// Container: opens the muxer, adds the streams, writes the header. On failure everything is
// freed and whatever was created on disk is removed.
bool openVideoEncoding(const VideoSettings& settings, const VideoTarget& target,
                       VideoEncoding* encoding, std::string* error);
// Takes every packet the codec has ready and hands it to the muxer.
bool drainEncodedPackets(VideoEncoding& encoding, AVCodecContext* codec, AVStream* stream,
                         std::string* error);
// A new stream with a fresh codec context for `encoder`, to be described by the caller and then
// opened with openStreamEncoder.
bool addEncodedStream(VideoEncoding& encoding, const AVCodec* encoder, AVStream** stream,
                      AVCodecContext** codec, std::string* error);
// Opens the described codec and gives the muxer its parameters; `what` ends the failure reason.
bool openStreamEncoder(VideoEncoding& encoding, AVStream* stream, AVCodecContext* codec,
                       const std::string& what, std::string* error);
// Flushes both encoders and writes the trailer: the file becomes playable.
bool finishVideoEncoding(VideoEncoding& encoding, std::string* error);
void freeVideoEncoding(VideoEncoding& encoding);
// Deletes the unfinished movie, or the PNG files written so far.
void removeVideoOutput(const VideoEncoding& encoding);

// Pictures (video/picture_stream.cpp).
bool addPictureStream(VideoEncoding& encoding, const VideoSettings& settings, std::string* error);
bool encodePicture(VideoEncoding& encoding, const std::uint8_t* rgba, std::string* error);
bool flushPictures(VideoEncoding& encoding, std::string* error);
void freePictureStream(PictureStream& picture);

// Sound (video/sound_stream.cpp).
bool addSoundStream(VideoEncoding& encoding, const VideoSettings& settings, std::string* error);
bool encodeSound(VideoEncoding& encoding, const float* interleaved, std::size_t sampleFrames,
                 std::string* error);
bool flushSound(VideoEncoding& encoding, std::string* error);
void freeSoundStream(SoundStream& sound);
