// A headless run played once beforehand, with no output, in a copy of this
// process so that the show's state here stays untouched: what the run will
// show is then known before its first frame. A tenth of a second, and exact
// whatever the tick limit and the keys. The video needs its length (the
// progress line's total), where each scene comes on the page (its chapters,
// which a pipe can only take in the header) and when each beat falls (the
// subtitles' times).
//
// Call it before any thread starts (the copy has only the calling thread).
// The copy leaves the outputs to this process (output_file.h) and ends with
// _exit(); what their streams buffer is written out first, so that the copy
// holds none of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/host/typed_text.h"

namespace intro::host {

struct Rehearsal {
    // What the main loop's state was after each pass.
    struct Pass {
        std::uint64_t tick;
        std::uint64_t ticks_done;  // the scenes' tick count, skips included
        int scene;                 // scene_index
        std::uint16_t beat;        // scene_beat
    };
    struct SceneStart {
        std::uint64_t tick;  // the first pass whose frame is the scene's
        int scene;
    };

    std::uint64_t last_tick = 0;  // of the run's last pass
    std::vector<Pass> passes;
    std::vector<SceneStart> scenes;

    // The pass of this run that reaches the moment of the uninterrupted
    // show's tick `tick`: the same tick of the same scene's count (a
    // skip moves the scenes' count on; beats are never dropped, only
    // frames). Past the run's end: the tick after its last pass.
    std::uint64_t tick_for_show_tick(std::uint64_t tick) const;
};

// The run `run` asks for (its sound answer, tick limit and keys; its
// outputs are not written). False, with `why`, when the copy failed.
bool rehearse(const HeadlessSetup& run, Rehearsal& rehearsal, std::string& why);

// The rows of letters the uninterrupted show types, in its ticks, read off
// a run of it in a copy of this process (typed_text.h).
bool typed_rows_of_the_show(std::vector<TypedRow>& rows, std::string& why);

}  // namespace intro::host
