#include "platform/main/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/host/show_clock.h"

namespace intro::host {

const char* const usage =
    "usage: intro [options]\n"
    "Plays the show in this terminal; ESC ends it, any other key skips ahead.\n"
    "Files are written under a temporary name beside them and named when whole. Exit\n"
    "status 2: the command line cannot be followed, a file cannot be created, nothing was\n"
    "played; 1: an output or the terminal failed.\n"
    "\n"
    "  --sound on|off         answer the sound question in advance\n"
    "  --colors 24bit|256|16  colour depth of the terminal (default: from COLORTERM and TERM)\n"
    "  --window               play in a window instead (F11 or Alt+Enter: full screen)\n"
    "  --start WHERE          after the sound question, the show from WHERE on, every\n"
    "                         picture and the music as in a run from the beginning: a time\n"
    "                         (1:42, 102.5: seconds from the first frame), a tick (t7000) or\n"
    "                         a scene with a beat (scene3, the scene's first frame;\n"
    "                         scene3:420, its beat 420, four ticks a beat). Headless and\n"
    "                         --video: the passes before it are played, not recorded: the\n"
    "                         hashes, screens, frames, WAV and capture begin there, and\n"
    "                         --key and --ticks lie after it\n"
    "  --scenes               where each scene starts, as a time and a tick\n"
    "  --headless             no terminal: run on a virtual clock, one frame per tick, as fast\n"
    "                         as possible (needs --sound)\n"
    "  --ticks N              stop after the pass that follows tick N (headless)\n"
    "  --key TICK:CHAR        press CHAR (a character, esc or nul) before the pass after TICK\n"
    "                         (headless, repeatable)\n"
    "  --hashes FILE          one line per pass: tick timer_ticks scene_index scene_beat hash\n"
    "                         (headless)\n"
    "  --screen-at TICK:FILE  after the pass of TICK write FILE.png as the VGA shows it (720x400),\n"
    "                         any other name the 4000-byte text page (headless, repeatable)\n"
    "  --wav FILE             the music as 16-bit PCM WAV at 49716 Hz\n"
    "  --opl-capture FILE     every FM register write, as .dro or .raw by the file's extension\n"
    "  --video FILE           the show as a video file with its sound: .mp4 (H.264, AAC), .webm\n"
    "                         (VP9, Opus) or .mkv (lossless FFV1, FLAC); a frame per tick at\n"
    "                         800x600, a chapter per scene, progress on stderr. Runs headless,\n"
    "                         --sound on unless told otherwise; --ticks and --key apply.\n"
    "                         .gif, .apng or .webp: a looping clip of at most 30 s, silent, in\n"
    "                         the text colours (a GIF at 50 frames a second)\n"
    "  --audio FILE           the music alone, headless, from the start point, as fast as the\n"
    "                         chip goes: .flac or .wav (the chip's samples at its 49716 Hz),\n"
    "                         .ogg (Vorbis), .opus or .mp3 (48 kHz), with the show's tags\n"
    "  --subtitles FILE       the words the show types, timed, in Finnish and English, as\n"
    "                         .vtt or .srt; alone it writes the file and exits, with\n"
    "                         --headless or --video that of the run (keys and all)\n"
    "  --video-format F       mp4, webm or mkv whatever the name says; --video - writes to\n"
    "                         standard output (mp4 as fragments, Matroska with its chapters)\n"
    "  --video-fps N          N frames a second (24 to 120, or N/D as 30000/1001) instead of\n"
    "                         the show's 72.8, each frame the screen shown at its time\n"
    "  --video-scale N        the picture N times 800x600: 1 (800x600), 2 (1600x1200),\n"
    "                         3 (2400x1800) or 4 (3200x2400)\n"
    "  --video-chroma 420|444 colour samples of .mp4 and .webm: 420 (default, what phones\n"
    "                         play) or 444, one per pixel (H.264 High 4:4:4, VP9 profile 1)\n"
    "  --help                 this text\n";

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

// Whole decimal digits; a number too long for the count stays larger than
// any tick. Nothing for text that is empty or has anything else.
std::optional<std::uint64_t> digits_value(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                        : a * b;
}

// [MINUTES:]SECONDS[.FRACTION] as show time in nanoseconds.
std::optional<std::uint64_t> time_ns(std::string_view text) {
    std::optional<std::uint64_t> minutes;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        minutes = digits_value(text.substr(0, colon));
        if (!minutes) return std::nullopt;
        text = text.substr(colon + 1);
    }
    const auto point = text.find('.');
    const auto seconds = digits_value(text.substr(0, point));
    if (!seconds || (minutes && *seconds >= 60)) return std::nullopt;
    std::uint64_t fraction_ns = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (!digits_value(fraction)) return std::nullopt;
        // Digits finer than a nanosecond change no tick.
        std::uint64_t place_ns = ns_per_second;
        for (const char digit : fraction) fraction_ns += static_cast<std::uint64_t>(digit - '0') * (place_ns /= 10);
    }
    const std::uint64_t whole_s = saturating_add(saturating_multiply(minutes.value_or(0), 60), *seconds);
    return saturating_add(saturating_multiply(whole_s, ns_per_second), fraction_ns);
}

// WHERE of --start as a tick of an uninterrupted run, refused when it is
// malformed or past the show's last frame.
std::uint64_t parse_start_point(std::string_view where) {
    const std::string named = "--start " + std::string(where);
    std::optional<std::uint64_t> tick;
    if (where.starts_with("scene")) {
        const std::string_view scene_and_beat = where.substr(5);
        const auto colon = scene_and_beat.find(':');
        const auto scene = digits_value(scene_and_beat.substr(0, colon));
        const auto beat = colon == std::string_view::npos ? std::optional<std::uint64_t>{0}
                                                          : digits_value(scene_and_beat.substr(colon + 1));
        if (scene && beat) {
            if (*scene >= show_scene_count)
                throw Refusal{named + ": the scenes are scene0 to scene" + std::to_string(show_scene_count - 1)};
            const int number = static_cast<int>(*scene);
            const std::uint16_t end_beat = scene_ticks(number).end_beat;
            if (*beat > end_beat)
                throw Refusal{named + ": scene " + std::to_string(number) + " has beats 0 to " +
                              std::to_string(end_beat)};
            tick = scene_beat_tick(number, static_cast<std::uint16_t>(*beat));
        }
    } else if (where.starts_with("t")) {
        tick = digits_value(where.substr(1));
    } else if (const auto ns = time_ns(where)) {
        tick = show_tick_at_ns(*ns);
    }
    if (!tick)
        throw Refusal{"--start: '" + std::string(where) +
                      "' is not a time (1:42, 102.5), a tick (t7000) or a scene (scene3, scene3:420)"};
    if (*tick > show_last_tick())
        throw Refusal{named + ": past the end of the show, whose last frame is tick " +
                      std::to_string(show_last_tick()) + " at " + show_time_text(show_last_tick())};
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
    const auto seconds = slash == std::string_view::npos ? std::optional<std::uint64_t>{1} : digits_value(text.substr(slash + 1));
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

void read_options(int argc, const char* const* argv, Options& options) {
    bool video_tuned = false, video_rate_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw Refusal{std::string(option) + " needs a value"};
            return argv[++i];
        };
        if (option == "--help") {
            options.help = true;
        } else if (option == "--scenes") {
            options.list_scenes = true;
        } else if (option == "--start") {
            options.start_where = value();
            options.start_tick = parse_start_point(options.start_where);
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--window") {
            options.window = true;
        } else if (option == "--sound") {
            const std::string_view choice = value();
            if (choice == "on") options.sound_answer = '1';
            else if (choice == "off") options.sound_answer = '0';
            else throw Refusal{"--sound takes on or off, not '" + std::string(choice) + "'"};
        } else if (option == "--colors") {
            const std::string_view depth = value();
            if (depth == "24bit") options.colours = ColourDepth::truecolour;
            else if (depth == "256") options.colours = ColourDepth::cube256;
            else if (depth == "16") options.colours = ColourDepth::ansi16;
            else throw Refusal{"--colors takes 24bit, 256 or 16, not '" + std::string(depth) + "'"};
        } else if (option == "--ticks") {
            options.stop_after_tick = parse_tick(value(), option);
        } else if (option == "--key") {
            const auto [tick, key] = split_tick(value(), option);
            options.keys.emplace_back(tick, parse_key(key));
        } else if (option == "--screen-at") {
            const auto [tick, file] = split_tick(value(), option);
            if (file.empty()) throw Refusal{"--screen-at needs a file name after the tick"};
            options.screens.emplace_back(tick, std::string(file));
        } else if (option == "--hashes") {
            options.hashes_path = value();
        } else if (option == "--wav") {
            options.wav_path = value();
        } else if (option == "--opl-capture") {
            options.capture_path = value();
            if (!options.capture_path.ends_with(".dro") && !options.capture_path.ends_with(".raw"))
                throw Refusal{"--opl-capture: the file name must end in .dro or .raw"};
        } else if (option == "--video") {
            options.video_path = value();
            if (options.video_path.empty()) throw Refusal{"--video needs a file name"};
        } else if (option == "--audio") {
            options.audio_path = value();
            if (options.audio_path.empty()) throw Refusal{"--audio needs a file name"};
        } else if (option == "--subtitles") {
            options.subtitles_path = value();
            if (!ends_with_ignoring_case(options.subtitles_path, ".vtt") &&
                !ends_with_ignoring_case(options.subtitles_path, ".srt"))
                throw Refusal{"--subtitles: the file name must end in .vtt or .srt"};
        } else if (option == "--video-format") {
            options.video_format = parse_video_format(value());
            video_tuned = true;
        } else if (option == "--video-fps") {
            options.video_frame_rate = parse_video_frame_rate(value());
            video_tuned = video_rate_given = true;
        } else if (option == "--video-scale") {
            options.video_scale = parse_video_scale(value());
            video_tuned = true;
        } else if (option == "--video-chroma") {
            options.video_chroma = parse_video_chroma(value());
            video_tuned = true;
        } else {
            throw Refusal{"unknown option '" + std::string(option) + "'"};
        }
    }
    if (video_tuned && options.video_path.empty())
        throw Refusal{"--video-fps, --video-scale, --video-chroma and --video-format need --video"};
    check_clip(options, video_rate_given);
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
    const bool virtual_clock_only = options.stop_after_tick || !options.keys.empty() ||
                                    !options.screens.empty() || !options.hashes_path.empty();
    if (virtual_clock_only && !options.headless) throw Refusal{"--ticks, --key, --hashes and --screen-at need --headless"};
    if (options.window && (options.headless || options.colours))
        throw Refusal{"--window cannot be combined with --headless or --colors"};
    if (options.headless && !options.sound_answer) throw Refusal{"--headless needs --sound on or --sound off"};
    check_against_start_point(options);
    for (const auto& [tick, file] : options.screens)
        if (options.stop_after_tick && tick > *options.stop_after_tick)
            throw Refusal{"--screen-at " + std::to_string(tick) + " comes after --ticks " +
                          std::to_string(*options.stop_after_tick) + ": '" + file + "' would never be written"};
}

}  // namespace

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
