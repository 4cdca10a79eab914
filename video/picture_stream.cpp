// SPDX-License-Identifier: GPL-3.0-or-later
// The picture stream: bottom-up RGBA from the renderer, turned upright and converted during
// the colour conversion, encoded as H.264 (yuv420p) for films or PNG (rgb24) for sequences.

extern "C" {
#include <libavutil/opt.h>
}

#include "video/picture_stream.h"

// The renderer keeps both cores busy, so every millisecond of encoder CPU shows up in render
// time. Measured with video_bench at 1280 x 720 (demo-like grid of changing 4 x 4 cells, CPU per
// frame): ultrafast 11-13 ms, superfast 21-23 ms, veryfast 36 ms. Only ultrafast leaves render
// time within reach of its budget; CRF still sets the quality, the files are just larger.
static const char* const kX264Preset = "ultrafast";
// Fixed rather than one per core: x264's output depends on its thread count, and the same
// frames must give the same file on every machine. Two: one costs less CPU on the cube's simple
// frames but lets the grid's busy frames fall behind (render_bench: 20.3 against 17.8 fps).
constexpr int kX264Threads = 2;

static const AVCodec* findPictureEncoder(PictureCodec kind, std::string* error) {
    const bool film = kind == PictureCodec::H264;
    const AVCodec* encoder =
        film ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!encoder)
        *error = film ? "The H.264 encoder (libx264) is not available in this FFmpeg"
                      : "The PNG encoder is not available in this FFmpeg";
    return encoder;
}

static void describeH264(AVCodecContext* codec, int crf) {
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->thread_count = kX264Threads;
    av_opt_set(codec->priv_data, "preset", kX264Preset, 0);
    av_opt_set_int(codec->priv_data, "crf", crf, 0);
}

static bool createConverter(PictureStream& picture, std::string* error) {
    AVCodecContext* codec = picture.codec;
    const auto format = static_cast<AVPixelFormat>(codec->pix_fmt);
    picture.convert =
        sws_getContext(codec->width, codec->height, AV_PIX_FMT_RGBA, codec->width, codec->height,
                       format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    picture.picture = av_frame_alloc();
    if (!picture.convert || !picture.picture) {
        *error = "Cannot set up the colour conversion";
        return false;
    }
    if (format == AV_PIX_FMT_YUV420P) {
        // Full-range RGB in, studio-range BT.709 out, matching what the stream is tagged with.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(picture.convert, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    picture.picture->format = format;
    picture.picture->width = codec->width;
    picture.picture->height = codec->height;
    const int allocated = av_frame_get_buffer(picture.picture, 0);
    if (allocated < 0) {
        *error = "Cannot allocate a picture: " + describeAvError(allocated);
        return false;
    }
    return true;
}

bool addPictureStream(Muxer& muxer, PictureStream& picture, PictureCodec kind,
                      const VideoSettings& settings, std::string* error) {
    const AVCodec* encoder = findPictureEncoder(kind, error);
    if (!encoder) return false;
    if (!addEncodedStream(muxer, encoder, &picture.stream, &picture.codec, error)) return false;
    AVCodecContext* codec = picture.codec;
    codec->width = settings.width;
    codec->height = settings.height;
    codec->time_base = {settings.frameRateDenominator, settings.frameRateNumerator};
    codec->framerate = {settings.frameRateNumerator, settings.frameRateDenominator};
    if (kind == PictureCodec::H264)
        describeH264(codec, settings.crf);
    else
        codec->pix_fmt = AV_PIX_FMT_RGB24;
    const std::string what =
        "for " + std::to_string(settings.width) + "x" + std::to_string(settings.height);
    if (!openStreamEncoder(muxer, picture.stream, codec, what, error)) return false;
    return createConverter(picture, error);
}

bool encodePicture(Muxer& muxer, PictureStream& picture, const std::uint8_t* rgba,
                   std::string* error) {
    // The encoder may still hold the previous picture.
    const int writable = av_frame_make_writable(picture.picture);
    if (writable < 0) {
        *error = "Cannot allocate a picture: " + describeAvError(writable);
        return false;
    }
    // Start at the last row and step backwards: GL's bottom row becomes the picture's last.
    const int rowBytes = picture.codec->width * 4;
    const std::uint8_t* lastRow[1] = {rgba + static_cast<std::size_t>(rowBytes) *
                                                 (picture.codec->height - 1)};
    const int backwards[1] = {-rowBytes};
    sws_scale(picture.convert, lastRow, backwards, 0, picture.codec->height, picture.picture->data,
              picture.picture->linesize);
    picture.picture->pts = picture.nextPts++;
    const int sent = avcodec_send_frame(picture.codec, picture.picture);
    if (sent < 0) {
        *error = "Encoding a picture failed: " + describeAvError(sent);
        return false;
    }
    return drainEncodedPackets(muxer, picture.codec, picture.stream, error);
}

bool flushPictures(Muxer& muxer, PictureStream& picture, std::string* error) {
    const int sent = avcodec_send_frame(picture.codec, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) {
        *error = "Flushing the picture encoder failed: " + describeAvError(sent);
        return false;
    }
    return drainEncodedPackets(muxer, picture.codec, picture.stream, error);
}

void freePictureStream(PictureStream& picture) {
    avcodec_free_context(&picture.codec);
    av_frame_free(&picture.picture);
    sws_freeContext(picture.convert);
    picture.convert = nullptr;
}
