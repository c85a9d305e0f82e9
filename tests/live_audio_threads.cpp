// The speakers with every thread they have in a live run: the timer's
// ticks from the wall clock's thread, the device's calls from SDL's own
// thread (its dummy driver, which plays to nowhere at the device's pace),
// the start point joined and the speakers closed from the main thread.
// Built with ThreadSanitizer (live_audio_threads.cmake), which fails the
// run on any access the threads make to the same state unordered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/live.h"
#include "platform/host/wall_clock.h"
#include "platform/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/ports.h"

namespace {

using namespace intro;

// What the device's thread has done, for the main thread to wait on.
struct Watched {
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    std::atomic<bool> joined{false};
    int asked_since_joined = 0;
} watched;

host::SpeakerRender render_for_device = nullptr;

void watching_render(std::int16_t* out, std::size_t count, std::uint64_t show_sample) {
    render_for_device(out, count, show_sample);
    if (!watched.joined.load()) return;
    {
        std::lock_guard<std::mutex> lock(watched.mutex);
        ++watched.asked_since_joined;
    }
    watched.changed.notify_all();
}

// SDL's device, with its calls counted.
bool open_watched(host::SpeakerRender render, std::uint32_t buffer_samples) {
    render_for_device = render;
    watched.opened = host::sdl_speaker_device().open(watching_render, buffer_samples);
    return watched.opened;
}
void close_watched() { host::sdl_speaker_device().close(); }
void lock_watched(bool locked) { host::sdl_speaker_device().lock(locked); }
constexpr host::SpeakerDevice watched_device{open_watched, close_watched, lock_watched};

void tell_missing() { std::abort(); }

// A note keyed on and off on alternate ticks: writes on every tick.
std::uint64_t handler_ticks = 0;
void note_every_tick() {
    port_write(fm_address_port, 0xB0);
    port_write(fm_data_port, ++handler_ticks % 2 ? 0x31 : 0x11);
    port_write(pic_command_port, pic_end_of_interrupt);
}

void note_interrupt() {
    { std::lock_guard<std::mutex> lock(watched.mutex); }
    watched.changed.notify_all();
}

TEST(LiveAudioThreads, FromAStartPointToTheCloseWithTheDevicePlaying) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    constexpr std::uint64_t start_tick = 200, live_ticks = 40;
    host::reset_machine();
    host::attach_fm_ports();
    host::use_speaker_device(&watched_device);
    host::live_audio_from(host::chip_sample_of_show_tick(start_tick));
    host::open_live_audio_at_first_write(tell_missing);
    // The chip's first write opens the device, before the timer is hooked.
    port_write(fm_address_port, 0x20);
    port_write(fm_data_port, 0x21);
    ASSERT_TRUE(watched.opened);

    disable_interrupts();
    const InterruptHandler bios_timer = get_vector(timer_vector);
    set_vector(timer_vector, note_every_tick);
    port_write(pit_control_port, 0x36);
    port_write(pit_channel0_port, 0x00);
    port_write(pit_channel0_port, 0x40);
    enable_interrupts();
    // On the way to the start point, on the virtual clock, the device asking meanwhile.
    for (std::uint64_t tick = 0; tick < start_tick; ++tick) host::raise_timer_interrupt();
    host::join_live_audio();
    watched.joined.store(true);
    host::on_timer_interrupt(note_interrupt);
    host::start_wall_clock();
    {
        std::unique_lock<std::mutex> lock(watched.mutex);
        // A guard against a device that never plays, not a measure of time.
        EXPECT_TRUE(watched.changed.wait_for(lock, std::chrono::seconds(60), [] {
            return watched.asked_since_joined >= 10 && host::timer_interrupts_taken() >= start_tick + live_ticks;
        }));
    }
    host::stop_wall_clock();
    host::on_timer_interrupt(nullptr);
    disable_interrupts();
    set_vector(timer_vector, bios_timer);
    enable_interrupts();
    host::close_live_audio();
    host::use_speaker_device(nullptr);
    host::detach_fm_ports();
}

}  // namespace
