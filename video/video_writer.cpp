// Placeholder until the encoder lands: every open fails with a clear reason.

#include "video/video.h"

struct VideoWriter {};

static void destroyVideoWriter(VideoWriter* writer) {
    delete writer;
}

VideoWriterPtr openVideoWriter(const VideoSettings&, std::string* error) {
    if (error) *error = "Video output is not available in this build";
    return VideoWriterPtr(nullptr, destroyVideoWriter);
}
bool writeVideoFrame(VideoWriter&, const std::uint8_t*) {
    return false;
}
bool writeVideoAudio(VideoWriter&, const float*, std::size_t) {
    return false;
}
bool closeVideoWriter(VideoWriter&, std::string* error) {
    if (error) *error = "Video output is not available in this build";
    return false;
}
std::string videoWriterError(const VideoWriter&) {
    return "Video output is not available";
}
