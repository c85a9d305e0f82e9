// The first fault of a video encoder, met on whichever of its threads, kept
// as one line for the file until those threads have stopped.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace intro::host {

// FFmpeg's words for an error code.
std::string av_error_text(int code);

class EncoderFault {
public:
    // `stop` runs on every fault, on the thread that met it: it wakes and
    // stops the other threads.
    explicit EncoderFault(std::function<void()> stop) : stop_(std::move(stop)) {}

    // Records `reason` unless a fault came first, and stops. Always false,
    // for `return fault.record(...)` in a step that failed.
    bool record(const std::string& reason);
    // "doing: FFmpeg's words for code".
    bool record(const std::string& doing, int code) { return record(doing + ": " + av_error_text(code)); }

    bool happened() const { return happened_; }
    // The first fault's line; read once the threads have stopped.
    std::string reason() const;

private:
    mutable std::mutex lock_;
    std::string reason_;
    std::atomic<bool> happened_{false};
    std::function<void()> stop_;
};

}  // namespace intro::host
