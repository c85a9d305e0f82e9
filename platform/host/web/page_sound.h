// The FM chip's sound for the page: a chip of its own behind the FM ports,
// rendered up to each tick and handed to the page, which plays it through
// Web Audio (or, on the virtual clock, checks it). From a start point the
// chip takes every write from the show's start but makes only the samples
// from there on, so that the first one handed over is the one a whole run
// has there.
#pragma once
#include <cstdint>

namespace intro::host {

// Adds the page's sink to the FM ports (attached first), for a run whose
// first frame is tick `start_tick`. The chip starts with the first register
// write, so a silent show renders nothing.
void start_page_sound(std::uint64_t start_tick);
// At the start point's frame: the chip brought there, without its samples.
void join_page_sound();
// Renders up to the latest tick and hands the samples to the page.
void flush_page_sound();

}  // namespace intro::host
