#include "platform/host/audio/live.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/opl_chip.h"
#include "platform/host/quiet_stderr.h"
#include "platform/host/sdl_library.h"
#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

constexpr auto finish_wait_limit = std::chrono::milliseconds(250);
// A pause's sound goes down, and comes up again, over 5 ms.
constexpr int ramp_samples = 256;

// The interrupt's writes go through a queue to the audio callback, which
// applies each at its stamped sample while it renders.
struct PendingWrite {
    std::uint64_t sample;
    std::uint8_t reg;
    std::uint8_t value;
};
constexpr std::size_t queue_size = live_write_queue_capacity;

// Closed, or waiting for the chip's first write to open the device, or open,
// or found missing at that write.
enum class Speakers { closed, opening_at_first_write, open, missing };

struct LiveOutput {
    Speakers state = Speakers::closed;
    void (*tell_missing)() = nullptr;
    // The callback's own chip, fed by the producer only on the way to a
    // start point, while the callback leaves it alone.
    ChipSamples sound{};
    bool from_start_point = false;
    std::uint64_t first_sample = 0;  // of a run from a start point
    std::atomic<bool> joined{true};  // the callback plays the chip
    std::array<PendingWrite, queue_size> queue{};
    std::atomic<std::size_t> queued{0};   // written by the producer
    std::atomic<std::size_t> applied{0};  // written by the callback
    // Every register's newest value, to rebuild the chip after an overflow.
    std::array<std::atomic<std::uint8_t>, 256> image;
    std::atomic<bool> overflowed{false};
    std::uint64_t lag_samples = 0;
    std::atomic<std::uint64_t> position{0};  // next sample the callback renders
    bool started = false;
    std::atomic<bool> held{false};  // the player's pause
    // The device's own: the gain its last sample was played at, out of
    // ramp_samples.
    int gain = ramp_samples;
} live;

std::uint64_t current_sample() { return chip_sample_at(fm_clock_now(), Rounding::down); }

void apply_queued_up_to(std::uint64_t sample) {
    std::size_t next = live.applied.load(std::memory_order_relaxed);
    const std::size_t end = live.queued.load(std::memory_order_acquire);
    while (next != end && live.queue[next % queue_size].sample <= sample) {
        const PendingWrite& write = live.queue[next % queue_size];
        opl_chip_write(live.sound.chip, write.reg, write.value);
        ++next;
    }
    live.applied.store(next, std::memory_order_release);
}

std::uint64_t next_queued_sample() {
    const std::size_t next = live.applied.load(std::memory_order_relaxed);
    if (next == live.queued.load(std::memory_order_acquire)) return UINT64_MAX;
    return live.queue[next % queue_size].sample;
}

// The sample the show has reached now: the newest tick's, plus the time
// since that tick (at most one tick, in case the next one is late).
std::uint64_t show_sample_now() {
    const auto now_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    const std::uint64_t since_ns = now_ns - std::min(now_ns, steady_ns_at_last_interrupt());
    const std::uint64_t since_clocks =
        std::min<std::uint64_t>(ns_to_timer_clocks(since_ns, Rounding::down), timer_divisor());
    return chip_sample_at(fm_clock_now() + since_clocks, Rounding::down);
}

// The chip's samples, from where it has played to, applying each queued
// write at its sample.
void render_chip(std::int16_t* out, std::size_t count, std::uint64_t position, std::uint64_t done) {
    while (done < count) {
        apply_queued_up_to(position + done);
        const std::uint64_t next = next_queued_sample();
        const std::uint64_t until = next < position + count ? next : position + count;
        const std::uint64_t run = until > position + done ? until - (position + done) : 1;
        opl_chip_render(live.sound.chip, out + done, static_cast<std::uint32_t>(run));
        done += run;
    }
}

// Held: the sound goes down to silence over ramp_samples and the chip stops
// there; let go, it comes up again over as many, so neither is a click.
void render_held(std::int16_t* out, std::size_t count) {
    std::size_t made = 0;
    if (live.gain > 0) {
        made = std::min<std::size_t>(count, static_cast<std::size_t>(live.gain));
        const std::uint64_t position = live.position.load(std::memory_order_relaxed);
        render_chip(out, made, position, 0);
        for (std::size_t i = 0; i < made; ++i) out[i] = static_cast<std::int16_t>(out[i] * --live.gain / ramp_samples);
        live.position.store(position + made, std::memory_order_relaxed);
    }
    std::fill(out + made, out + count, std::int16_t{0});
}

void fade_in(std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count && live.gain < ramp_samples; ++i)
        out[i] = static_cast<std::int16_t>(out[i] * ++live.gain / ramp_samples);
}

void render_speakers(std::int16_t* out, std::size_t count, std::uint64_t now) {
    if (!live.joined.load(std::memory_order_acquire)) {
        // The show is on its way to its start point.
        std::fill(out, out + count, std::int16_t{0});
        return;
    }
    if (live.held.load(std::memory_order_acquire)) {
        render_held(out, count);
        return;
    }
    std::uint64_t position = live.position.load(std::memory_order_relaxed);
    // The first call, or a device that stalled: join the show a lag behind.
    if (!live.started || now > position + 2 * live.lag_samples) {
        position = now > live.lag_samples ? now - live.lag_samples : 0;
        // From a start point the chip is there and goes on from there: a
        // late first call starts a little further behind instead.
        if (!live.started && live.from_start_point) position = std::min(position, live.first_sample);
        live.started = true;
    }
    // Before the start point: silence.
    std::uint64_t done = 0;
    if (live.from_start_point && position < live.first_sample) {
        done = std::min(count, live.first_sample - position);
        std::fill(out, out + done, std::int16_t{0});
    }
    if (live.overflowed.exchange(false)) {
        apply_queued_up_to(UINT64_MAX);
        for (unsigned reg = 0; reg < live.image.size(); ++reg)
            opl_chip_write(live.sound.chip, static_cast<std::uint8_t>(reg), live.image[reg].load());
    }
    render_chip(out, count, position, done);
    fade_in(out + done, count - done);
    live.position.store(position + count, std::memory_order_relaxed);
}

// SDL's default device, loaded with the library when the speakers first open.
namespace sdl_speakers {

const SdlLibrary* sdl = nullptr;
SDL_AudioDeviceID device = 0;
SpeakerRender render = nullptr;

void callback(void*, Uint8* stream, int length_bytes) {
    render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t),
           show_sample_now());
}

bool open(SpeakerRender render_buffer, std::uint32_t buffer_samples) {
    const QuietStderr quiet;
    std::string reason;
    sdl = sdl_library(reason);
    if (!sdl || sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    render = render_buffer;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(opl_sample_rate_hz);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(buffer_samples);
    wanted.callback = callback;
    // No changes allowed: SDL converts the chip's rate to the device's, and
    // calls back for buffers of the size asked.
    SDL_AudioSpec obtained{};
    device = sdl->SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sdl->SDL_PauseAudioDevice(device, 0);
    return true;
}

// SDL's own thread runs the callback; closing the device ends it.
void close() {
    sdl->SDL_CloseAudioDevice(device);
    sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
}

void lock(bool locked) {
    if (locked) sdl->SDL_LockAudioDevice(device);
    else sdl->SDL_UnlockAudioDevice(device);
}

constexpr SpeakerDevice default_device{open, close, lock};

}  // namespace sdl_speakers

const SpeakerDevice* speaker_device = &sdl_speakers::default_device;

// Opens the device and starts its calls; false, with nothing left open,
// when there is none.
// The state of a device that starts, or starts again, at the start point.
void reset_speakers() {
    chip_samples_reset(live.sound, live.first_sample);
    live.joined.store(!live.from_start_point);
    for (auto& value : live.image) value.store(0);
    live.queued.store(0);
    live.applied.store(0);
    live.position.store(0);
    live.overflowed.store(false);
    live.started = false;
    live.gain = ramp_samples;
}

bool start_device() {
    reset_speakers();
    // Writes come only on ticks, and a tick's writes are queued when it is
    // raised; so rendering two buffers behind the show's clock finds every
    // write of a sample already queued, with a buffer to spare for an
    // uneven device.
    live.lag_samples = 2 * std::uint64_t{speaker_buffer_samples};
    return speaker_device->open(render_speakers, speaker_buffer_samples);
}

void live_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    if (live.state == Speakers::opening_at_first_write) {
        live.state = start_device() ? Speakers::open : Speakers::missing;
        if (live.state == Speakers::missing && live.tell_missing) live.tell_missing();
    }
    if (live.state != Speakers::open) return;
    live.image[reg].store(value, std::memory_order_relaxed);
    if (!live.joined.load(std::memory_order_relaxed)) {
        // On the way to the start point: into the chip, unmade.
        chip_samples_write(live.sound, timer_clock, reg, value, nullptr);
        return;
    }
    const std::size_t end = live.queued.load(std::memory_order_relaxed);
    if (end - live.applied.load(std::memory_order_acquire) == queue_size) {
        // The device has stopped taking sound: never wait for it.
        live.overflowed.store(true);
        return;
    }
    live.queue[end % queue_size] = {chip_sample_at(timer_clock, Rounding::down), reg, value};
    live.queued.store(end + 1, std::memory_order_release);
}

}  // namespace

void use_speaker_device(const SpeakerDevice* device) {
    speaker_device = device ? device : &sdl_speakers::default_device;
}

const SpeakerDevice& sdl_speaker_device() { return sdl_speakers::default_device; }

bool open_live_audio() {
    if (!start_device()) return false;
    live.state = Speakers::open;
    add_fm_sink({live_write});
    return true;
}

void open_live_audio_at_first_write(void (*tell_missing)()) {
    live.state = Speakers::opening_at_first_write;
    live.tell_missing = tell_missing;
    add_fm_sink({live_write});
}

void live_audio_from(std::uint64_t first_sample) {
    live.from_start_point = true;
    live.first_sample = first_sample;
}

void join_live_audio() {
    if (live.state != Speakers::open || live.joined.load()) return;
    chip_samples_render_to(live.sound, live.first_sample, nullptr);
    live.joined.store(true, std::memory_order_release);
}

void hold_live_audio(bool held) { live.held.store(held, std::memory_order_release); }

void live_audio_again_from(std::uint64_t first_sample) {
    live_audio_from(first_sample);
    if (live.state != Speakers::open) return;
    speaker_device->lock(true);
    reset_speakers();
    speaker_device->lock(false);
}

void close_live_audio() {
    if (live.state == Speakers::open) {
        const std::uint64_t end_sample = current_sample();
        // Let the device play up to the end, but never wait on a stalled one.
        const auto give_up = std::chrono::steady_clock::now() + finish_wait_limit;
        while (live.position.load() < end_sample && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        speaker_device->close();
    }
    // The device's thread reads these until it is closed.
    live.state = Speakers::closed;
    live.from_start_point = false;
    live.first_sample = 0;
}

}  // namespace intro::host
