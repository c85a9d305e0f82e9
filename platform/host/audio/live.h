// The chip's sound on the speakers, through SDL's default audio device. The
// device's callback renders its own chip a fixed lag behind the show's clock
// and applies each register write at the sample of its tick, so every row
// lasts exactly its six ticks however the threads are scheduled.
#pragma once
#include <cstddef>
#include <cstdint>

namespace intro::host {

// Register writes waiting for the callback: the chip's reset (246 writes)
// and the song's busiest half second (the busiest tick writes 40), which is
// longer than any device takes to start; a fuller queue means the device has
// stalled, and the callback rebuilds the chip from the registers' values.
constexpr std::size_t live_write_queue_capacity = 1024;

// The speakers' samples as the device asks for them: `count` samples from
// where it has played to, while the show is at chip sample `show_sample`
// (its newest tick's, and the time since). Called on the device's thread.
using SpeakerRender = void (*)(std::int16_t* out, std::size_t count, std::uint64_t show_sample);

// What the speakers play on: SDL's default audio device, unless a test
// stands in for it and asks for the samples itself, on the show's virtual
// clock.
struct SpeakerDevice {
    // Opens it at the chip's rate, mono, 16-bit, and calls `render` for every
    // buffer of `buffer_samples` from then on. False, with nothing left open,
    // when there is none.
    bool (*open)(SpeakerRender render, std::uint32_t buffer_samples);
    // Closes it; once it returns, `render` runs no more.
    void (*close)();
    // While locked, `render` does not run: the speakers' state can change
    // under it.
    void (*lock)(bool locked);
};
// The device the speakers open from now on; nullptr for SDL's.
void use_speaker_device(const SpeakerDevice* device);
// SDL's default audio device, for a stand-in that watches it.
const SpeakerDevice& sdl_speaker_device();
// A device buffer; the speakers play two of them behind the show's clock.
constexpr std::uint32_t speaker_buffer_samples = 512;

// Opens the device now and adds the speakers' sink to the FM ports (attached
// first). Call it only while no interrupt can run, before the tick source
// starts: opening a device takes a long while and quiets stderr meanwhile,
// and the interrupt's writes must never wait for it. Returns false, adding
// nothing, when there is no device.
bool open_live_audio();
// Adds the speakers' sink now and opens the device, loading the sound
// libraries, at the chip's first register write: the reset the program makes
// only when music was chosen, before it hooks the timer. A show without
// music never loads them. `tell_missing` runs on that write when there is
// no device; the show then plays on without sound.
void open_live_audio_at_first_write(void (*tell_missing)());
// A run from a start point: the speakers stay silent while the show is
// played up to chip sample `first_sample` (chip_sample_of_show_tick), and
// their chip takes the writes meanwhile without making its samples, so
// that it reaches the start point in the state of a chip that played all
// of them (chip_samples.h). Call it before any write.
void live_audio_from(std::uint64_t first_sample);
// The show has reached the start point: the chip is brought there and the
// speakers play from it, never before it. Nothing without a device.
void join_live_audio();
// The player's pause: the speakers fade out within a few milliseconds and
// stay silent, their chip where it stopped; let go, they fade in and play on
// from there.
void hold_live_audio(bool held);
// The player sought another moment, and the show is played again from
// there in the same process, its timer from clock 0: the speakers fall
// silent at once and go as from a start point at chip sample `first_sample`
// (live_audio_from), joining there (join_live_audio).
void live_audio_again_from(std::uint64_t first_sample);
// Lets the device play up to the current tick (never waiting long for a
// stalled one) and closes it, and only then forgets the run's start point,
// which the device's thread reads; after the tick source has stopped.
void close_live_audio();

}  // namespace intro::host
