#include "platform/main/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/host/show_clock.h"

namespace intro::host {

namespace {

constexpr std::uint32_t gif_fps_max = 50;
constexpr std::uint64_t clip_seconds_max = 30;

// Thrown by the readers below and caught in parse_options: the complaint.
struct Refusal {
    std::string complaint;
};

std::uint64_t parse_tick(std::string_view text, std::string_view option) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        throw Refusal{std::string(option) + ": '" + std::string(text) + "' is not a tick number"};
    return value;
}

std::pair<std::uint64_t, std::string_view> split_tick(std::string_view value, std::string_view option) {
    const auto colon = value.find(':');
    if (colon == std::string_view::npos)
        throw Refusal{std::string(option) + " takes TICK:VALUE, not '" + std::string(value) + "'"};
    return {parse_tick(value.substr(0, colon), option), value.substr(colon + 1)};
}

// WHERE of --start as a tick of an uninterrupted run, refused when it is
// malformed or past the show's last frame.
std::uint64_t parse_start_point(std::string_view where) {
    std::string complaint;
    const std::optional<std::uint64_t> tick = start_point_tick(where, complaint);
    if (!tick) throw Refusal{complaint};
    return *tick;
}

std::uint8_t parse_key(std::string_view text) {
    if (text == "esc") return key_escape;
    if (text == "nul") return 0;
    if (text.size() == 1) return static_cast<std::uint8_t>(text[0]);
    throw Refusal{"--key: '" + std::string(text) + "' is not one character, esc or nul"};
}

// N or N/D frames a second, from 24 to 120: 30, or 30000/1001 for 29.97.
VideoFrameRate parse_video_frame_rate(std::string_view text) {
    const auto slash = text.find('/');
    const auto frames = digits_value(text.substr(0, slash));
    const auto seconds =
        slash == std::string_view::npos ? std::optional<std::uint64_t>{1} : digits_value(text.substr(slash + 1));
    const bool fits = frames && seconds && *seconds > 0 && *frames <= std::numeric_limits<std::uint32_t>::max() &&
                      *seconds <= std::numeric_limits<std::uint32_t>::max() && *frames >= video_fps_min * *seconds &&
                      *frames <= video_fps_max * *seconds;
    if (!fits)
        throw Refusal{"--video-fps takes a rate from " + std::to_string(video_fps_min) + " to " +
                      std::to_string(video_fps_max) + " frames a second (30, or 30000/1001), not '" +
                      std::string(text) + "'"};
    return {static_cast<std::uint32_t>(*frames), static_cast<std::uint32_t>(*seconds)};
}

int parse_video_scale(std::string_view text) {
    const auto scale = digits_value(text);
    if (!scale || *scale < 1 || *scale > video_scale_max)
        throw Refusal{"--video-scale takes 1 to " + std::to_string(video_scale_max) + ", not '" + std::string(text) +
                      "'"};
    return static_cast<int>(*scale);
}

std::string parse_video_format(std::string_view text) {
    if (text == "mp4" || text == "webm" || text == "mkv") return std::string(text);
    throw Refusal{"--video-format takes mp4, webm or mkv, not '" + std::string(text) + "'"};
}

VideoChroma parse_video_chroma(std::string_view text) {
    if (text == "420") return VideoChroma::subsampled_420;
    if (text == "444") return VideoChroma::full_444;
    throw Refusal{"--video-chroma takes 420 or 444, not '" + std::string(text) + "'"};
}

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A short clip (.gif, .apng, .webp) of the stretch asked for: at most half
// a minute, silent, and a GIF at 50 frames a second at most, since players
// hold a frame shorter than two hundredths for a tenth of a second.
void check_clip(Options& options, bool rate_given) {
    const std::string& path = options.video_path;
    const bool gif = ends_with_ignoring_case(path, ".gif");
    if (!gif && !ends_with_ignoring_case(path, ".apng") && !ends_with_ignoring_case(path, ".webp")) {
        if (options.video_chroma == VideoChroma::full_444 && ends_with_ignoring_case(path, ".mkv"))
            throw Refusal{"--video-chroma: an .mkv keeps every pixel as RGB; 444 is for .mp4 and .webm"};
        return;
    }
    if (options.video_chroma == VideoChroma::full_444)
        throw Refusal{"--video-chroma: a clip keeps the text colours themselves; 444 is for .mp4 and .webm"};
    if (gif && !rate_given) options.video_frame_rate = {gif_fps_max};
    if (gif && static_cast<std::uint64_t>(options.video_frame_rate.frames) >
                   std::uint64_t{gif_fps_max} * options.video_frame_rate.seconds)
        throw Refusal{"--video-fps: a GIF plays at most " + std::to_string(gif_fps_max) +
                      " frames a second (players hold shorter frames for a tenth of a second)"};
    const std::uint64_t last = std::min(options.stop_after_tick.value_or(show_last_tick()), show_last_tick());
    const std::uint64_t ticks = last + 1 - std::min(last + 1, options.start_tick);
    const std::uint64_t most = convert_events(length_at_rate(1), clip_seconds_max, show_tick, Rounding::down);
    if (ticks > most)
        throw Refusal{"--video " + path + ": a clip lasts at most " + std::to_string(clip_seconds_max) +
                      " s and this stretch lasts " + show_time_text(ticks) + "; choose its end with --ticks (" +
                      std::to_string(most) + " ticks from the start at most)"};
    if (!options.sound_answer) options.sound_answer = '0';
}

// The run is played to its start point without keys and records nothing
// before it: a key (handled in the pass of its tick), a screen or the tick
// limit before it could not be followed.
void check_against_start_point(const Options& options) {
    if (options.start_tick == 0) return;
    const std::string start = "--start " + options.start_where + " (tick " + std::to_string(options.start_tick) + ")";
    for (const auto& [tick, key] : options.keys)
        if (tick <= options.start_tick)
            throw Refusal{"--key " + std::to_string(tick) + " is not after " + start +
                          ": the run is played to its start point without keys"};
    for (const auto& [tick, file] : options.screens)
        if (tick < options.start_tick)
            throw Refusal{"--screen-at " + std::to_string(tick) + " comes before " + start + ": '" + file +
                          "' would never be written"};
    if (options.stop_after_tick && *options.stop_after_tick < options.start_tick)
        throw Refusal{"--ticks " + std::to_string(*options.stop_after_tick) + " comes before " + start};
}

// An empty name is no file: taken as no option, a run would quietly write
// nothing.
std::string file_name(std::string_view option, std::string_view name) {
    if (name.empty()) throw Refusal{"--" + std::string(option) + " needs a file name"};
    return std::string(name);
}

// One option: its name, what it takes (nullptr: nothing), its lines in
// --help, and what it sets. --help and the parser are both made from this
// table, so they cannot tell different stories.
struct OptionRule {
    const char* name;
    const char* argument;
    const char* help;
    void (*read)(Options& options, std::string_view value);
};

const OptionRule option_rules[] = {
    {"sound", "on|off", "answer the sound question in advance",
     [](Options& o, std::string_view choice) {
         if (choice == "on") o.sound_answer = '1';
         else if (choice == "off") o.sound_answer = '0';
         else throw Refusal{"--sound takes on or off, not '" + std::string(choice) + "'"};
     }},
    {"colors", "24bit|256|16", "colour depth of the terminal (default: from COLORTERM and TERM)",
     [](Options& o, std::string_view depth) {
         if (depth == "24bit") o.colours = ColourDepth::truecolour;
         else if (depth == "256") o.colours = ColourDepth::cube256;
         else if (depth == "16") o.colours = ColourDepth::ansi16;
         else throw Refusal{"--colors takes 24bit, 256 or 16, not '" + std::string(depth) + "'"};
     }},
    {"palette", "vga|keep",
     "at 16 colours, show them in the VGA's own, set in the terminal's\n"
     "palette and given back at the end (default: vga), or keep the\n"
     "terminal's",
     [](Options& o, std::string_view choice) {
         if (choice == "vga") o.keep_palette = false;
         else if (choice == "keep") o.keep_palette = true;
         else throw Refusal{"--palette takes vga or keep, not '" + std::string(choice) + "'"};
         o.palette_chosen = true;
     }},
    {"window", nullptr, "play in a window instead (F11 or Alt+Enter: full screen; Pause pauses)",
     [](Options& o, std::string_view) { o.window = true; }},
    {"paused", nullptr, "open the window paused at the first frame (or at --start's)",
     [](Options& o, std::string_view) { o.paused = true; }},
    {"start", "WHERE",
     "after the sound question, the show from WHERE on, every\n"
     "picture and the music as in a run from the beginning: a time\n"
     "(1:42, 102.5: seconds from the first frame), a tick (t7000) or\n"
     "a scene with a beat (scene3, the scene's first frame;\n"
     "scene3:420, its beat 420, four ticks a beat). Headless and\n"
     "--video: the passes before it are played, not recorded: the\n"
     "hashes, screens, frames, WAV and capture begin there, and\n"
     "--key and --ticks lie after it",
     [](Options& o, std::string_view where) {
         o.start_where = where;
         o.start_tick = parse_start_point(where);
     }},
    {"scenes", nullptr, "where each scene starts, as a time and a tick",
     [](Options& o, std::string_view) { o.list_scenes = true; }},
    {"headless", nullptr,
     "no terminal: run on a virtual clock, one frame per tick, as fast\n"
     "as possible (needs --sound)",
     [](Options& o, std::string_view) { o.headless = true; }},
    {"ticks", "N", "stop after the pass that follows tick N (headless)",
     [](Options& o, std::string_view n) { o.stop_after_tick = parse_tick(n, "--ticks"); }},
    {"key", "TICK:CHAR",
     "press CHAR (a character, esc or nul) before the pass after TICK\n"
     "(headless, repeatable)",
     [](Options& o, std::string_view value) {
         const auto [tick, key] = split_tick(value, "--key");
         o.keys.emplace_back(tick, parse_key(key));
     }},
    {"pause", "TICK:TICKS",
     "the player's pause after the pass of TICK, held for TICKS ticks'\n"
     "time (headless, repeatable): the show goes on as if never paused",
     [](Options& o, std::string_view value) {
         const auto [tick, held] = split_tick(value, "--pause");
         o.pauses.emplace_back(tick, parse_tick(held, "--pause"));
     }},
    {"hashes", "FILE",
     "one line per pass: tick timer_ticks scene_index scene_beat hash\n"
     "(headless)",
     [](Options& o, std::string_view name) { o.hashes_path = file_name("hashes", name); }},
    {"screen-at", "TICK:FILE",
     "after the pass of TICK write FILE.png as the VGA shows it (720x400),\n"
     "any other name the 4000-byte text page (headless, repeatable)",
     [](Options& o, std::string_view value) {
         const auto [tick, file] = split_tick(value, "--screen-at");
         if (file.empty()) throw Refusal{"--screen-at needs a file name after the tick"};
         o.screens.emplace_back(tick, std::string(file));
     }},
    {"wav", "FILE", "the music as 16-bit PCM WAV at 49716 Hz",
     [](Options& o, std::string_view name) { o.wav_path = file_name("wav", name); }},
    {"opl-capture", "FILE", "every FM register write, as .dro or .raw by the file's extension",
     [](Options& o, std::string_view name) {
         o.capture_path = file_name("opl-capture", name);
         if (!o.capture_path.ends_with(".dro") && !o.capture_path.ends_with(".raw"))
             throw Refusal{"--opl-capture: the file name must end in .dro or .raw"};
     }},
    {"video", "FILE",
     "the show as a video file with its sound: .mp4 (H.264, AAC), .webm\n"
     "(VP9, Opus) or .mkv (lossless FFV1, FLAC); a frame per tick at\n"
     "800x600, a chapter per scene, progress on stderr. Runs headless,\n"
     "--sound on unless told otherwise; --ticks and --key apply.\n"
     ".gif, .apng or .webp: a looping clip of at most 30 s, silent, in\n"
     "the text colours (a GIF at 50 frames a second); - (with\n"
     "--video-format): standard output",
     [](Options& o, std::string_view name) { o.video_path = file_name("video", name); }},
    {"video-format", "F",
     "mp4, webm or mkv whatever the name says; --video - writes to\n"
     "standard output (mp4 as fragments, Matroska with its chapters)",
     [](Options& o, std::string_view name) {
         o.video_format = parse_video_format(name);
         o.video_tuned = true;
     }},
    {"video-fps", "N",
     "N frames a second (24 to 120, or N/D as 30000/1001) instead of\n"
     "the show's 72.8, each frame the screen shown at its time",
     [](Options& o, std::string_view rate) {
         o.video_frame_rate = parse_video_frame_rate(rate);
         o.video_tuned = o.video_rate_given = true;
     }},
    {"video-scale", "N",
     "the picture N times 800x600: 1 (800x600), 2 (1600x1200),\n"
     "3 (2400x1800) or 4 (3200x2400)",
     [](Options& o, std::string_view scale) {
         o.video_scale = parse_video_scale(scale);
         o.video_tuned = true;
     }},
    {"video-chroma", "420|444",
     "colour samples of .mp4 and .webm: 420 (default, what phones\n"
     "play) or 444, one per pixel (H.264 High 4:4:4, VP9 profile 1)",
     [](Options& o, std::string_view chroma) {
         o.video_chroma = parse_video_chroma(chroma);
         o.video_tuned = true;
     }},
    {"audio", "FILE",
     "the music alone, headless, from the start point, as fast as the\n"
     "chip goes: .flac or .wav (the chip's samples at its 49716 Hz),\n"
     ".ogg (Vorbis), .opus or .mp3 (48 kHz), with the show's tags",
     [](Options& o, std::string_view name) { o.audio_path = file_name("audio", name); }},
    {"subtitles", "FILE",
     "the words the show types, timed, in Finnish and English, as\n"
     ".vtt or .srt; alone it writes the file and exits, with\n"
     "--headless or --video that of the run (keys and all)",
     [](Options& o, std::string_view name) {
         o.subtitles_path = file_name("subtitles", name);
         if (!ends_with_ignoring_case(o.subtitles_path, ".vtt") && !ends_with_ignoring_case(o.subtitles_path, ".srt"))
             throw Refusal{"--subtitles: the file name must end in .vtt or .srt"};
     }},
    {"version", nullptr, "the program's version, and its libraries' as built and as loaded",
     [](Options& o, std::string_view) { o.version = true; }},
    {"help", nullptr, "this text", [](Options& o, std::string_view) { o.help = true; }},
};

constexpr std::size_t help_column = 25;

std::string help_text() {
    std::string text =
        "usage: intro [options]\n"
        "Plays the show in this terminal; ESC ends it, any other key skips ahead.\n"
        "Files are written under a temporary name beside them and named when whole. Exit\n"
        "status 2: the command line cannot be followed, a file cannot be created, nothing was\n"
        "played; 1: an output or the terminal failed. An option may be shortened to any\n"
        "prefix that names it alone, and take its value as --option=VALUE.\n"
        "\n";
    for (const OptionRule& rule : option_rules) {
        std::string lead = std::string("  --") + rule.name + (rule.argument ? std::string(" ") + rule.argument : "");
        lead.resize(std::max(lead.size() + 1, help_column), ' ');
        std::string_view help = rule.help;
        for (bool first = true; !help.empty(); first = false) {
            const auto line_end = help.find('\n');
            text += (first ? lead : std::string(help_column, ' ')) + std::string(help.substr(0, line_end)) + "\n";
            help = line_end == std::string_view::npos ? std::string_view{} : help.substr(line_end + 1);
        }
    }
    return text;
}

// The options a long-option name given on the command line may stand for.
std::vector<const OptionRule*> rules_named(std::string_view given) {
    const std::string_view name = given.substr(0, given.find('='));
    std::vector<const OptionRule*> found;
    for (const OptionRule& rule : option_rules) {
        if (name == rule.name) return {&rule};
        if (std::string_view(rule.name).starts_with(name)) found.push_back(&rule);
    }
    return found;
}

// What getopt_long could not take, said in one line.
Refusal refusal_for(std::string_view given, bool value_missing) {
    if (!given.starts_with("--")) return {"unknown option '" + std::string(given) + "' (options are long: --name)"};
    const std::vector<const OptionRule*> rules = rules_named(given.substr(2));
    if (rules.empty()) return {"unknown option '" + std::string(given) + "'"};
    if (rules.size() > 1) {
        std::string names;
        for (const OptionRule* rule : rules) names += std::string(names.empty() ? "" : ", ") + "--" + rule->name;
        return {"'" + std::string(given) + "' could be " + names};
    }
    if (value_missing) return {std::string("--") + rules.front()->name + " needs a value"};
    return {std::string("--") + rules.front()->name + " takes no value"};
}

void read_options(int argc, const char* const* argv, Options& options) {
    std::vector<option> long_options;
    for (const OptionRule& rule : option_rules)
        long_options.push_back({rule.name, rule.argument ? required_argument : no_argument, nullptr,
                                static_cast<int>(&rule - option_rules)});
    long_options.push_back({nullptr, 0, nullptr, 0});
    std::vector<char*> arguments;
    arguments.reserve(static_cast<std::size_t>(argc) + 1);
    for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
    arguments.push_back(nullptr);
    // Messages are ours; "+": the first word that is no option ends them, as
    // "--" does.
    opterr = 0;
    optind = 0;
    for (;;) {
        int index = -1;
        const int found = ::getopt_long(argc, arguments.data(), "+:", long_options.data(), &index);
        if (found == -1) break;
        if (found == '?' || found == ':')
            throw refusal_for(arguments[static_cast<std::size_t>(optind - 1)], found == ':');
        const OptionRule& rule = option_rules[found];
        rule.read(options, rule.argument ? std::string_view(optarg) : std::string_view{});
    }
    if (optind < argc) throw Refusal{"unexpected argument '" + std::string(argv[optind]) + "'"};
    if (options.video_tuned && options.video_path.empty())
        throw Refusal{"--video-fps, --video-scale, --video-chroma and --video-format need --video"};
    check_clip(options, options.video_rate_given);
    // "-" is standard output, where a pipe cannot say what it wants.
    if (options.video_path == "-") {
        if (options.video_format.empty())
            throw Refusal{"--video - (standard output) needs --video-format mkv, webm or mp4"};
        options.video_path = "/dev/stdout";
    }
    // A video or a sound file is made on the virtual clock, and with the
    // music unless told.
    if (!options.video_path.empty() || !options.audio_path.empty()) {
        options.headless = true;
        if (!options.sound_answer) options.sound_answer = '1';
    }
    const bool virtual_clock_only = options.stop_after_tick || !options.keys.empty() || !options.pauses.empty() ||
                                    !options.screens.empty() || !options.hashes_path.empty();
    if (virtual_clock_only && !options.headless)
        throw Refusal{"--ticks, --key, --pause, --hashes and --screen-at need --headless"};
    if (options.paused && !options.window) throw Refusal{"--paused needs --window"};
    if (options.window && (options.headless || options.colours || options.palette_chosen))
        throw Refusal{"--window cannot be combined with --headless, --colors or --palette"};
    if (options.headless && !options.sound_answer) throw Refusal{"--headless needs --sound on or --sound off"};
    check_against_start_point(options);
    for (const auto& [tick, file] : options.screens)
        if (options.stop_after_tick && tick > *options.stop_after_tick)
            throw Refusal{"--screen-at " + std::to_string(tick) + " comes after --ticks " +
                          std::to_string(*options.stop_after_tick) + ": '" + file + "' would never be written"};
}

}  // namespace

const std::string usage = help_text();

bool parse_options(int argc, const char* const* argv, Options& options, std::string& complaint) {
    options = Options{};
    try {
        read_options(argc, argv, options);
        return true;
    } catch (const Refusal& refusal) {
        complaint = refusal.complaint;
        return false;
    }
}

}  // namespace intro::host
