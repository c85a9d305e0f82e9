/*
 * Turns FFmpeg error codes into text and keeps the first fault's reason under a mutex; later
 * faults only repeat the stop.
 */
#include "platform/host/video/encoder_fault.h"

#include "platform/host/video/ffmpeg_library.h"

namespace intro::host {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

bool EncoderFault::record(const std::string& reason) {
    {
        std::lock_guard lock(lock_);
        if (!happened_) reason_ = reason;
        happened_ = true;
    }
    // Runs after the lock is released: a callback that called back into this object would
    // otherwise deadlock.
    stop_();
    return false;
}

std::string EncoderFault::reason() const {
    std::lock_guard lock(lock_);
    return reason_;
}

}  // namespace intro::host
