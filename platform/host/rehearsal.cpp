#include "platform/host/rehearsal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/scene_clock.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/show_clock.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

// What the copy says back: words and strings in a byte string.
struct Answer {
    std::string bytes;
    std::size_t read_at = 0;

    void put(std::uint64_t word) { bytes.append(reinterpret_cast<const char*>(&word), sizeof word); }
    void put(const std::string& text) {
        put(text.size());
        bytes += text;
    }
    bool get(std::uint64_t& word) {
        if (bytes.size() - read_at < sizeof word) return false;
        std::memcpy(&word, bytes.data() + read_at, sizeof word);
        read_at += sizeof word;
        return true;
    }
    bool get(std::string& text) {
        std::uint64_t size = 0;
        if (!get(size) || bytes.size() - read_at < size) return false;
        text = bytes.substr(read_at, size);
        read_at += size;
        return true;
    }
};

// Runs `work` in a copy of this process and gives back what it answered.
bool answer_from_copy(const std::function<Answer()>& work, Answer& answer, std::string& why) {
    int ends[2];
    if (::pipe(ends) != 0) {
        why = std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (child == 0) {
        ::close(ends[0]);
        const Answer said = work();
        std::size_t written = 0;
        while (written < said.bytes.size()) {
            const ssize_t now = ::write(ends[1], said.bytes.data() + written, said.bytes.size() - written);
            if (now <= 0) ::_exit(1);
            written += static_cast<std::size_t>(now);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    char buffer[1 << 16];
    for (ssize_t got = 0; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        answer.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.bytes.empty()) {
        why = "it ended without an answer";
        return false;
    }
    return true;
}

// The copy's run: each pass's state, from the headless frame_done.
std::vector<Rehearsal::Pass>* passes_seen = nullptr;
std::uint64_t ticks_done_unwrapped = 0;
TypedTextWatcher* watcher = nullptr;

void record_pass(std::uint64_t tick) {
    // The count is 16 bits; a long run of skips could wrap it.
    ticks_done_unwrapped += static_cast<std::uint16_t>(ticks_done - static_cast<std::uint16_t>(ticks_done_unwrapped));
    passes_seen->push_back({tick, ticks_done_unwrapped, scene_index, scene_beat});
}

void watch_pass(std::uint64_t tick) { watcher->after_pass(tick, writer_view_now()); }

void play(HeadlessSetup setup, void (*frame_done)(std::uint64_t)) {
    detach_fm_ports();
    setup.screens.clear();
    setup.hashes = nullptr;
    setup.console = nullptr;
    setup.start_tick = 0;
    setup.frame_done = frame_done;
    run_headless(setup);
}

}  // namespace

bool rehearse(const HeadlessSetup& run, Rehearsal& rehearsal, std::string& why) {
    Answer answer;
    const bool answered = answer_from_copy(
        [&run] {
            std::vector<Rehearsal::Pass> passes;
            passes_seen = &passes;
            play(run, record_pass);
            Answer said;
            said.put(timer_interrupts_taken());
            said.put(passes.size());
            for (const Rehearsal::Pass& pass : passes) {
                said.put(pass.tick);
                said.put(pass.ticks_done);
                said.put(static_cast<std::uint64_t>(pass.scene));
                said.put(pass.beat);
            }
            return said;
        },
        answer, why);
    if (!answered) return false;
    std::uint64_t count = 0;
    bool whole = answer.get(rehearsal.last_tick) && answer.get(count);
    rehearsal.passes.clear();
    for (std::uint64_t i = 0; whole && i < count; ++i) {
        std::uint64_t tick = 0, done = 0, scene = 0, beat = 0;
        whole = answer.get(tick) && answer.get(done) && answer.get(scene) && answer.get(beat);
        rehearsal.passes.push_back({tick, done, static_cast<int>(scene), static_cast<std::uint16_t>(beat)});
    }
    if (!whole) {
        why = "its answer was cut short";
        return false;
    }
    // The page shows the scene that ran when the pass began, except in the
    // pass that ends scene 1, where the main loop calls scene 2 right after
    // it and scene 2's first frame is the one left.
    rehearsal.scenes.clear();
    int running = 0;
    for (const Rehearsal::Pass& pass : rehearsal.passes) {
        const int on_page = running == 1 && pass.scene == 2 ? 2 : running;
        if (on_page < show_scene_count && (rehearsal.scenes.empty() || rehearsal.scenes.back().scene != on_page))
            rehearsal.scenes.push_back({pass.tick, on_page});
        running = pass.scene;
    }
    return true;
}

std::uint64_t Rehearsal::tick_for_show_tick(std::uint64_t tick) const {
    const int scene = scene_on_page_at(tick);
    const SceneTicks scene_ticks_shown = scene_ticks(scene);
    // Where the scene's first beat fell in this run's count: from the first
    // pass that ran one of its beats.
    const auto in_scene = std::find_if(passes.begin(), passes.end(), [&](const Pass& pass) {
        return pass.scene == scene && pass.beat >= 1 && pass.beat < beat_marker_4096;
    });
    if (in_scene == passes.end()) {
        // No pass ran inside the scene: the frame where it began or, past
        // the run's end, none.
        const auto start =
            std::find_if(scenes.begin(), scenes.end(), [&](const SceneStart& s) { return s.scene == scene; });
        return start != scenes.end() ? start->tick : last_tick + 1;
    }
    const std::uint64_t phase = scene_clocks[scene].beat_phase;
    const std::uint64_t beat_tick = in_scene->ticks_done - ((in_scene->ticks_done - phase) & 3);
    const std::uint64_t first_beat = beat_tick - 4 * (in_scene->beat - 1u);
    // The uninterrupted show's count is its tick.
    const std::int64_t offset =
        static_cast<std::int64_t>(tick) - static_cast<std::int64_t>(scene_ticks_shown.first_beat_tick);
    const std::int64_t wanted = static_cast<std::int64_t>(first_beat) + offset;
    const auto reached = std::find_if(passes.begin(), passes.end(), [&](const Pass& pass) {
        return static_cast<std::int64_t>(pass.ticks_done) >= wanted && pass.scene >= scene;
    });
    return reached != passes.end() ? reached->tick : last_tick + 1;
}

bool typed_rows_of_the_show(std::vector<TypedRow>& rows, std::string& why) {
    Answer answer;
    const bool answered = answer_from_copy(
        [] {
            TypedTextWatcher watching;
            watcher = &watching;
            HeadlessSetup uninterrupted;
            play(uninterrupted, watch_pass);
            const std::vector<TypedRow> typed = watching.finish(show_last_tick() + 1);
            Answer said;
            said.put(typed.size());
            for (const TypedRow& row : typed) {
                said.put(static_cast<std::uint64_t>(row.scene));
                said.put(row.first_tick);
                said.put(row.end_tick);
                said.put(row.text);
            }
            return said;
        },
        answer, why);
    if (!answered) return false;
    std::uint64_t count = 0;
    bool whole = answer.get(count);
    rows.clear();
    for (std::uint64_t i = 0; whole && i < count; ++i) {
        TypedRow row;
        std::uint64_t scene = 0;
        whole = answer.get(scene) && answer.get(row.first_tick) && answer.get(row.end_tick) && answer.get(row.text);
        row.scene = static_cast<int>(scene);
        rows.push_back(row);
    }
    if (!whole) why = "its answer was cut short";
    return whole;
}

}  // namespace intro::host
