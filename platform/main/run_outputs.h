// The files a run writes (--hashes, --wav, --opl-capture, --video, --audio,
// --subtitles and every --screen-at), through the run's outline, which every way of playing the
// show follows:
//
//   1. create()        before anything plays: a name that cannot be created
//                      is refused (status 2) and nothing is left behind;
//   2. start_sound()   the FM chip on its ports and the sound's files on it,
//                      from the start point;
//   3. the show plays, each file written as it goes;
//   4. finish_sound()  the sound's files ended, the chip off its ports;
//   5. commit()        every file whole under its own name, or removed with
//                      one line saying why. A run cut short (a file that
//                      failed ended it) keeps only the pages taken before:
//                      the other files would pass for records of a whole run.
//   discard()          instead of 5 for a run that gave nothing (no answer).
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/host/output_file.h"
#include "platform/main/options.h"

namespace intro::host {

class RunOutputs {
public:
    // False with `complaint` when a name cannot be created.
    bool create(const Options& options, std::string& complaint);

    // `last_tick`: the run's, when it is known before it plays (a WAV that
    // cannot be rewound gets its lengths up front).
    void start_sound(const Options& options, std::optional<std::uint64_t> last_tick);
    static void finish_sound();

    std::vector<std::string> commit(bool cut_short);
    void discard();

    static bool wants(const OutputFile& file) { return file.stream() != nullptr; }
    // An output on standard output itself (--wav /dev/stdout) has it to
    // itself: the console text would fall among its bytes.
    bool on_standard_output() const;
    // Nothing records one uninterrupted run: the player may seek.
    bool none() const;

    OutputFile hashes, wav, capture, video, audio, subtitles;
    std::deque<OutputFile> screens;
    std::vector<ScreenShot> shots;

private:
    std::vector<OutputFile*> whole_run_files();
};

}  // namespace intro::host
