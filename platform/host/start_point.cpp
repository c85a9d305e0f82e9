/*
 * Fast-forwards a backend to its start tick by replacing only its key_pending: calls after the
 * first each raise one timer interrupt and report no key, until hand_over reinstalls the backend's
 * own table and calls `reached`.
 */
#include "platform/host/start_point.h"

namespace intro::host {

namespace {

struct OnTheWay {
    Backend backend;
    std::uint64_t start_tick = 0;
    void (*reached)() = nullptr;
    bool first_pass_started = false;
    bool on_its_way = false;
} on_the_way;

void hand_over() {
    on_the_way.on_its_way = false;
    install_backend(on_the_way.backend);
    on_the_way.reached();
}

bool key_pending_before_start() {
    // The first pass draws tick 0's frame, before any tick.
    if (!on_the_way.first_pass_started) {
        on_the_way.first_pass_started = true;
        return false;
    }
    if (timer_interrupts_taken() < on_the_way.start_tick) {
        raise_timer_interrupt();
        return false;
    }
    hand_over();
    return on_the_way.backend.key_pending();
}

}  // namespace

void install_from_start_point(const Backend& backend, std::uint64_t start_tick, void (*reached)()) {
    on_the_way = {backend, start_tick, reached, false, true};
    Backend on_its_way = backend;
    on_its_way.key_pending = key_pending_before_start;
    install_backend(on_its_way);
}

void reach_start_point_at_end() {
    // Handing over clears on_its_way, so `reached` cannot run twice; a show that stopped before
    // the start tick is not handed over.
    if (on_the_way.on_its_way && on_the_way.first_pass_started && timer_interrupts_taken() == on_the_way.start_tick)
        hand_over();
}

}  // namespace intro::host
