// SPDX-License-Identifier: GPL-3.0-or-later
// The output file around the picture and sound streams: opening it, the trailer that makes an
// interrupted recording playable, and clean-up after a failure.

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

#include "video/part_file.h"
#include "video/video_container.h"

// Formats flagged AVFMT_NOFILE, such as the image muxer, open their own files. Only the other
// formats get a part file beside the destination and an AVIO handle on it.
static bool writeHeader(VideoEncoding& encoding, std::string* error) {
    AVFormatContext* container = encoding.muxer.container;
    if (!(container->oformat->flags & AVFMT_NOFILE)) {
        if (!createPartFile(encoding.destination, encoding.muxer.path, &encoding.partPath, error))
            return false;
        const int opened = avio_open(&container->pb, encoding.partPath.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = "Cannot create '" + encoding.muxer.path + "': " + describeAvError(opened);
            return false;
        }
    }
    // This is set before the header is written, so a failing header, or files an image muxer has
    // started, are still removed by removeVideoOutput.
    encoding.fileOpened = true;
    AVDictionary* options = nullptr;
    // A PNG sequence numbers its files by frame, from 0; each appears once it is whole.
    if (encoding.target.kind == VideoOutputKind::PngSequence) {
        av_dict_set(&options, "start_number", "0", 0);
        av_dict_set(&options, "atomic_writing", "1", 0);
    }
    // The muxer consumes the options it knows; av_dict_free releases whatever is left over.
    const int written = avformat_write_header(container, &options);
    av_dict_free(&options);
    if (written < 0) {
        *error =
            "Cannot write the header of '" + encoding.muxer.path + "': " + describeAvError(written);
        return false;
    }
    return true;
}

// MP4 keeps free-form tags only when asked to.
static void addTags(Muxer& muxer, const VideoSettings& settings) {
    for (const auto& [key, value] : settings.tags)
        av_dict_set(&muxer.container->metadata, key.c_str(), value.c_str(), 0);
    // The movflags option is set only when there are tags and the muxer is the one named mp4;
    // other containers keep metadata as it is.
    if (!settings.tags.empty() && std::strcmp(muxer.container->oformat->name, "mp4") == 0)
        av_opt_set(muxer.container->priv_data, "movflags", "use_metadata_tags", 0);
}

bool openVideoEncoding(const VideoSettings& settings, const VideoTarget& target,
                       VideoEncoding* encoding, std::string* error) {
    // Each step runs only while `ready` holds, so *error keeps the reason of the first step that
    // failed.
    Muxer& muxer = encoding->muxer;
    muxer.path = settings.path;
    encoding->destination = movieDestination(settings.path);
    encoding->replace = settings.replace;
    encoding->target = target;
    const int allocated = avformat_alloc_output_context2(&muxer.container, nullptr, target.muxer,
                                                         settings.path.c_str());
    muxer.packet = av_packet_alloc();
    bool ready = allocated >= 0 && muxer.container && muxer.packet;
    if (!ready) *error = "Cannot set up the " + std::string(target.muxer) + " output";
    // A movie gets H.264 and, when asked for, AAC. A PNG sequence gets PNG pictures and never a
    // sound stream, so its sound.codec stays null.
    const bool film = target.kind == VideoOutputKind::Movie;
    ready =
        ready && addPictureStream(muxer, encoding->picture,
                                  film ? PictureCodec::H264 : PictureCodec::Png, settings, error);
    if (ready && film && settings.sound)
        ready = addSoundStream(muxer, encoding->sound, settings, error);
    // Tags must be in the container's metadata before the header, because the header is where they
    // are written.
    if (ready) addTags(muxer, settings);
    ready = ready && writeHeader(*encoding, error);
    if (!ready) {
        // Freeing first closes the AVIO handle, so the part file is closed before
        // removeVideoOutput deletes it.
        freeVideoEncoding(*encoding);
        removeVideoOutput(*encoding);
    }
    return ready;
}

bool encodeVideoPicture(VideoEncoding& encoding, const std::uint8_t* rgba, std::string* error) {
    return encodePicture(encoding.muxer, encoding.picture, rgba, error);
}

bool encodeVideoSound(VideoEncoding& encoding, const float* interleaved, std::size_t sampleFrames,
                      std::string* error) {
    // A null codec means no sound stream was added (a PNG sequence, or sound turned off), and the
    // samples are dropped.
    if (!encoding.sound.codec) return true;
    return encodeSound(encoding.muxer, encoding.sound, interleaved, sampleFrames, error);
}

bool finishVideoEncoding(VideoEncoding& encoding, std::string* error) {
    Muxer& muxer = encoding.muxer;
    // Both encoders are drained before the trailer, because packets written after the trailer
    // would not be part of the file.
    if (!flushPictures(muxer, encoding.picture, error)) return false;
    if (encoding.sound.codec && !flushSound(muxer, encoding.sound, error)) return false;
    const int trailer = av_write_trailer(muxer.container);
    if (trailer < 0) {
        *error = "Cannot finish '" + muxer.path + "': " + describeAvError(trailer);
        return false;
    }
    // pb is null for formats that open their own files, so there is nothing to close for them.
    if (muxer.container->pb) {
        const int closed = avio_closep(&muxer.container->pb);
        if (closed < 0) {
            *error = "Cannot finish '" + muxer.path + "': " + describeAvError(closed);
            return false;
        }
    }
    // Only a movie has a part file. It takes its destination's name now, and until then an earlier
    // file of that name is left as it was.
    return encoding.partPath.empty() || claimDestination(&encoding.partPath, encoding.destination,
                                                         encoding.replace, muxer.path, error);
}

// The streams are freed before the container. On a failure path the AVIO handle may still be open
// and is closed here; after finishVideoEncoding, avio_closep has already nulled it.
void freeVideoEncoding(VideoEncoding& encoding) {
    freePictureStream(encoding.picture);
    freeSoundStream(encoding.sound);
    Muxer& muxer = encoding.muxer;
    if (muxer.container) {
        if (muxer.container->pb) avio_closep(&muxer.container->pb);
        avformat_free_context(muxer.container);
        muxer.container = nullptr;
    }
    av_packet_free(&muxer.packet);
}

void removeVideoOutput(const VideoEncoding& encoding) {
    // Nothing was created on disk before writeHeader set fileOpened, so there is nothing to
    // remove.
    if (!encoding.fileOpened) return;
    if (encoding.target.kind != VideoOutputKind::PngSequence) {
        // For a movie only the part file goes; a file already at the destination is left
        // untouched.
        if (!encoding.partPath.empty()) std::remove(encoding.partPath.c_str());
        return;
    }
    // The image muxer may have started the file after the last counted frame; each is
    // written as NAME.tmp and renamed once whole.
    for (std::int64_t frame = 0; frame <= encoding.picture.nextPts; ++frame) {
        const std::string name = pngFrameFile(encoding.muxer.path, frame);
        if (name.empty()) continue;
        std::remove(name.c_str());
        std::remove((name + ".tmp").c_str());
    }
}
