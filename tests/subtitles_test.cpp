// The subtitles. The watcher reads letters off a canvas and a page made
// here; the program's files are held against the texts the scenes' sources
// type (read from the sources, not from the watcher) and the beats they
// type them on; the video's streams against the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/scene_clock.h"
#include "platform/host/show_clock.h"
#include "platform/host/subtitles.h"
#include "platform/host/typed_text.h"
#include "screen/canvas.h"
#include "test_paths.h"
#include "writer/writer.h"

namespace {

using namespace intro::host;
using intro::testing::temp_path;
namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run_intro(const std::string& arguments) {
    const int status = std::system((std::string(INTRO_BINARY) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- The watcher, on a canvas and a page of this test's own.

// The page as the tunnel shows the overlay: every cell the half block, its
// attribute the canvas byte of row `window_top` + r ORed over `ground`.
void show_canvas(int window_top, std::uint8_t ground) {
    for (int r = 0; r < intro::text_rows; ++r)
        for (int x = 0; x < intro::text_columns; ++x)
            intro::text_memory[r * intro::text_columns + x] = {
                intro::half_block,
                static_cast<std::uint8_t>(ground | intro::canvas[(window_top + r) * intro::canvas_columns + x])};
}

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(intro::canvas), std::end(intro::canvas), std::uint8_t{0});
        intro::pen_x = 2;
        intro::pen_y = 2;
        intro::pen_blink = 0;
        intro::overlay_row = 0;
        intro::scene_index = 0;
    }
    // A pass as a scene makes it: the frame from the canvas and the window
    // as the pass before left them, then the beat, which types the letter
    // of `text` typed from beat 1, then does `also`.
    void pass(const char* text, std::uint16_t beat, void (*also)() = nullptr) {
        show_canvas(intro::overlay_row, 0x11);
        intro::scene_beat = beat;
        intro::write_letters(1, static_cast<std::uint8_t>(std::char_traits<char>::length(text)), text);
        if (also) also();
        watcher.after_pass(tick++, writer_view_now());
    }
    TypedTextWatcher watcher;
    std::uint64_t tick = 10;
};

TEST_F(WatcherTest, ARowRunsFromItsFirstLetterOnScreenToTheFrameAfterItIsLastWhole) {
    const char* text = "oN@`A_";  // Ö N, a blank, the dots alone ("), A, 1
    for (std::uint16_t beat = 1; beat <= 8; ++beat) pass(text, beat);
    // Cleared on beat 9: the next frame shows it no longer.
    pass(text, 9, [] { intro::clear_canvas(4000); });
    pass(text, 10);
    const std::vector<TypedRow> rows = watcher.finish(100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "\u00D6N \"A1");
    EXPECT_EQ(rows[0].first_tick, 11u);  // typed in the pass of tick 10, shown from the next
    EXPECT_EQ(rows[0].end_tick, 19u);    // shown whole on the frames of ticks 11 to 18
}

TEST_F(WatcherTest, AWrapStartsARowAndAWindowThatScrollsPastEndsOne) {
    // 19 letters fill a row from column 2; the 20th wraps below.
    const char* text = "ABCDEFGHIJKLMNOPQRSTU";
    for (std::uint16_t beat = 1; beat <= 21; ++beat) pass(text, beat);
    // On beat 30 the window moves down past the first row (canvas rows 1
    // to 4).
    pass(text, 30, [] { intro::overlay_row = 5; });
    pass(text, 31);
    const std::vector<TypedRow> rows = watcher.finish(100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(rows[1].text, "TU");
    EXPECT_EQ(rows[1].first_tick, 10u + 20);
    EXPECT_EQ(rows[0].end_tick, 10u + 22);  // the frame after the beat that moved it no longer shows it
    EXPECT_EQ(rows[1].end_tick, 100u);      // still on screen at the end
}

TEST_F(WatcherTest, LettersUnderAPictureAreNotShown) {
    for (std::uint16_t beat = 1; beat <= 3; ++beat) pass("OK", beat);
    // A crunched picture over the letters' cells: other characters there.
    for (int i = 0; i < 4 * intro::text_columns; ++i) intro::text_memory[i] = {'#', 0xFF};
    watcher.after_pass(tick++, writer_view_now());
    const std::vector<TypedRow> rows = watcher.finish(100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end_tick, 13u);
}

// ---- The program's subtitles, against the scenes' sources.

// A typed text as the scenes write it: typed_line(BEAT, "LETTERS"...).
struct SourceText {
    int scene;
    int first_beat;
    std::string text;  // as a subtitle reads it
};

// The letter codes of the writer: @ blank, a Ä, o Ö, \ dash, ] !, ^ 8, _ 1,
// ` the dots alone, a quotation mark; words one space apart.
std::string as_read(const std::string& codes) {
    std::string text;
    for (const char c : codes) {
        std::string letter;
        switch (c) {
            case '@': letter = " "; break;
            case 'a': letter = "\u00C4"; break;
            case 'o': letter = "\u00D6"; break;
            case '\\': letter = "-"; break;
            case ']': letter = "!"; break;
            case '^': letter = "8"; break;
            case '_': letter = "1"; break;
            case '`': letter = "\""; break;
            default: letter = std::string(1, c);
        }
        if (letter == " " && (text.empty() || text.back() == ' ')) continue;
        text += letter;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<SourceText> scene_texts() {
    std::vector<SourceText> texts;
    const std::regex typed(R"re(typed_line(?:_and_terminator)?\(\s*(\d+),\s*"((?:[^"\\]|\\.)*)")re");
    for (int scene = 0; scene < show_scene_count; ++scene) {
        const std::string source = read_text(std::string(SCENES_DIR) + "/scene_" + std::to_string(scene) + ".cpp");
        for (std::sregex_iterator it(source.begin(), source.end(), typed), end; it != end; ++it) {
            std::string codes;
            const std::string literal = (*it)[2];
            for (std::size_t i = 0; i < literal.size(); ++i) codes += literal[i] == '\\' ? literal[++i] : literal[i];
            texts.push_back({scene, std::stoi((*it)[1]), as_read(codes)});
        }
    }
    return texts;
}

struct Cue {
    std::uint64_t first_ms, end_ms;
    std::string finnish, english;
};

// A WebVTT or SubRip file's cues.
std::vector<Cue> read_cues(const std::string& text) {
    std::vector<Cue> cues;
    const std::regex timing(R"((\d\d):(\d\d):(\d\d)[.,](\d\d\d) --> (\d\d):(\d\d):(\d\d)[.,](\d\d\d))");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch t;
        if (!std::regex_match(line, t, timing)) continue;
        const auto ms = [&](std::size_t at) {
            return std::stoull(t[at]) * 3'600'000 + std::stoull(t[at + 1]) * 60'000 + std::stoull(t[at + 2]) * 1000 +
                   std::stoull(t[at + 3]);
        };
        Cue cue{ms(1), ms(5), {}, {}};
        std::getline(lines, cue.finnish);
        std::getline(lines, line);
        if (line.starts_with("<i>") && line.ends_with("</i>")) cue.english = line.substr(3, line.size() - 7);
        cues.push_back(cue);
    }
    return cues;
}

// Every text the scenes type is in the file, as one cue or as the cues of
// the rows it wraps into, from the frame after the beat of its first letter.
TEST(SubtitlesTest, AloneTheFileHoldsEveryTypedLineFromItsBeat) {
    const std::string path = temp_path("show.vtt");
    ASSERT_EQ(run_intro("--subtitles " + quoted(path)), 0);
    const std::string text = read_text(path);
    fs::remove(path);
    ASSERT_TRUE(text.starts_with("WEBVTT\n\n")) << text.substr(0, 40);
    const std::vector<Cue> cues = read_cues(text);
    const std::vector<SourceText> texts = scene_texts();
    ASSERT_EQ(texts.size(), 39u);
    for (const SourceText& typed : texts) {
        // Its first row: the cue that starts with it, where it was typed.
        const std::uint64_t shown_ms =
            cue_ms(scene_beat_tick(typed.scene, static_cast<std::uint16_t>(typed.first_beat)) + 1, 0);
        const auto first = std::find_if(cues.begin(), cues.end(), [&](const Cue& cue) {
            return cue.first_ms == shown_ms && typed.text.starts_with(cue.finnish);
        });
        ASSERT_NE(first, cues.end()) << typed.text << " at " << shown_ms << " ms";
        // The rows it wraps into follow, and together they read as the text.
        std::string rows = first->finnish;
        for (auto row = first + 1; rows.size() < typed.text.size() && row != cues.end(); ++row)
            rows += (typed.text[rows.size()] == ' ' ? " " : "") + row->finnish;
        EXPECT_EQ(rows, typed.text);
    }
    for (const Cue& cue : cues) {
        EXPECT_LT(cue.first_ms, cue.end_ms) << cue.finnish;
        EXPECT_FALSE(cue.english.empty()) << cue.finnish << " has no translation";
        EXPECT_EQ(cue.english, english_of(cue.finnish));
    }
}

// A run with a key: the show moves on 96 ticks there, and so does every
// cue after it. SubRip counts and times as it does.
TEST(SubtitlesTest, AKeyMovesTheCuesAsItMovesTheShow) {
    const std::string alone = temp_path("alone.vtt"), keyed = temp_path("keyed.srt");
    ASSERT_EQ(run_intro("--subtitles " + quoted(alone)), 0);
    ASSERT_EQ(run_intro("--headless --sound off --ticks 2000 --key 500:x --subtitles " + quoted(keyed)), 0);
    const std::string srt = read_text(keyed);
    const std::vector<Cue> uninterrupted = read_cues(read_text(alone)), moved = read_cues(srt);
    fs::remove(alone);
    fs::remove(keyed);
    EXPECT_TRUE(srt.starts_with("1\n00:00:")) << srt.substr(0, 40);
    EXPECT_NE(srt.find(" --> "), std::string::npos);
    EXPECT_EQ(srt.find('.'), srt.find("..."));  // SubRip's times have commas
    ASSERT_GE(moved.size(), 10u);
    // The first cue of the show, typed on scene 0's beat 192 (tick 765).
    const std::uint64_t first_tick = scene_beat_tick(0, 192) + 1;
    EXPECT_EQ(uninterrupted[0].first_ms, cue_ms(first_tick, 0));
    EXPECT_EQ(moved[0].first_ms, cue_ms(first_tick - intro::ticks_per_skip, 0));
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].finnish, uninterrupted[i].finnish);
        // Cut at the run's end, tick 2000.
        EXPECT_LE(moved[i].end_ms, cue_ms(2001, 0));
    }
}

// ---- The video's subtitle streams.

struct Stream {
    std::string codec, language;
    bool on_by_default = false;
    std::vector<std::pair<std::uint64_t, std::string>> packets;  // (ms, text)
};

std::vector<Stream> subtitle_streams(const std::string& path) {
    std::vector<Stream> streams;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return streams;
    avformat_find_stream_info(format, nullptr);
    std::vector<int> index_of(format->nb_streams, -1);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0);
        index_of[i] = static_cast<int>(streams.size());
        streams.push_back({avcodec_get_name(stream.codecpar->codec_id),
                           language ? language->value : "",
                           (stream.disposition & AV_DISPOSITION_DEFAULT) != 0,
                           {}});
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const int which = index_of[static_cast<std::size_t>(packet->stream_index)];
        if (which >= 0) {
            std::string text(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
            // MP4's timed text: its length first.
            if (streams[static_cast<std::size_t>(which)].codec == "mov_text") text = text.substr(2);
            const AVRational base = format->streams[packet->stream_index]->time_base;
            streams[static_cast<std::size_t>(which)].packets.emplace_back(
                static_cast<std::uint64_t>(av_rescale_q(packet->pts, base, {1, 1000})), text);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return streams;
}

// Matroska and WebM carry the cues as they are (WebM the English only),
// MP4 one sample after another, each every row on the screen then; none of
// Matroska's is on by default.
TEST(SubtitlesTest, EveryVideoCarriesTheCuesAsStreams) {
    const std::string run = "--ticks 1900";
    const std::string vtt = temp_path("run.vtt");
    ASSERT_EQ(run_intro("--headless --sound off " + run + " --subtitles " + quoted(vtt)), 0);
    const std::vector<Cue> cues = read_cues(read_text(vtt));
    fs::remove(vtt);
    ASSERT_GE(cues.size(), 12u);
    for (const char* name : {"subs.mkv", "subs.webm", "subs.mp4"}) {
        const std::string path = temp_path(name);
        ASSERT_EQ(run_intro("--video " + quoted(path) + " --sound off " + run), 0) << name;
        const std::vector<Stream> streams = subtitle_streams(path);
        fs::remove(path);
        const std::string format = fs::path(name).extension();
        if (format == ".webm") {
            ASSERT_EQ(streams.size(), 1u);
            EXPECT_EQ(streams[0].language, "eng");
        } else {
            ASSERT_EQ(streams.size(), 2u) << name;
            EXPECT_EQ(streams[0].language, "fin");
            EXPECT_EQ(streams[1].language, "eng");
        }
        for (const Stream& stream : streams) {
            const bool english = stream.language == "eng";
            if (format != ".mp4") {
                EXPECT_FALSE(stream.on_by_default) << name;
                ASSERT_EQ(stream.packets.size(), cues.size()) << name;
                for (std::size_t i = 0; i < cues.size(); ++i) {
                    EXPECT_EQ(stream.packets[i].first, cues[i].first_ms) << name;
                    EXPECT_EQ(stream.packets[i].second, english ? cues[i].english : cues[i].finnish) << name;
                }
                continue;
            }
            // At each cue's start the sample that begins there holds it.
            for (const Cue& cue : cues) {
                const auto sample = std::find_if(stream.packets.begin(), stream.packets.end(),
                                                 [&](const auto& p) { return p.first == cue.first_ms; });
                ASSERT_NE(sample, stream.packets.end()) << cue.finnish;
                EXPECT_NE(sample->second.find(english ? cue.english : cue.finnish), std::string::npos)
                    << sample->second;
            }
        }
    }
}

}  // namespace
