// The executable's command line: how the user wants the show played.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/terminal/colours.h"

namespace intro::host {

struct Options {
    std::optional<std::uint8_t> sound_answer;  // the prompt's key, '1' or '0', given in advance
    std::optional<ColourDepth> colours;        // else from the environment
    bool keep_palette = false;                 // at 16 colours, the terminal's own instead of the VGA's
    bool palette_chosen = false;               // --palette was given
    bool headless = false;
    bool window = false;  // an SDL window instead of the terminal
    // --start WHERE: the run from this tick of an uninterrupted run on (0:
    // from the beginning), and WHERE as given, for the messages that name it.
    std::uint64_t start_tick = 0;
    std::string start_where;
    std::optional<std::uint64_t> stop_after_tick;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> keys;    // (tick, character)
    std::vector<std::pair<std::uint64_t, std::string>> screens;  // (tick, file)
    std::string hashes_path;
    std::string wav_path;
    std::string capture_path;  // ends in .dro or .raw
    std::string video_path;    // a headless run into this file
    bool video_60_fps = false; // else a frame per tick
    int video_scale = 1;       // 1: 800x600, 2: 1600x1200
    bool video_tuned = false;  // a --video-... option was given
    bool paused = false;       // the window opens paused
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pauses;  // (tick, ticks held), headless
    bool help = false;
    bool version = false;
    bool list_scenes = false;  // --scenes
};

// What --help prints.
extern const std::string usage;

// Reads the arguments after the program's name into `options`. Returns false
// with a one-line complaint when they cannot be followed.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& complaint);

}  // namespace intro::host
