// The show's typed words as subtitles: each row of big letters (typed_text.h)
// from the frame that shows its first letter to the first that no longer
// shows it whole, in Finnish as typed and in English, translated for this
// project. Written as a WebVTT or SubRip file, or carried in a video as
// streams of their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/rehearsal.h"
#include "platform/host/typed_text.h"
#include "platform/host/video/video_settings.h"

namespace intro::host {

// The show's rows placed on a run: its own ticks where a key moved the show
// on (the rehearsal's), from `start_tick` to the end of its last pass.
std::vector<SubtitleCue> subtitle_cues(const std::vector<TypedRow>& rows, const Rehearsal& run,
                                       std::uint64_t start_tick);

// The English of a typed row; empty for a row this table does not know.
std::string english_of(const std::string& finnish);

enum class SubtitleFormat { webvtt, subrip };

// FILE.vtt or FILE.srt; false for another ending.
bool subtitle_format_for(const std::string& path, SubtitleFormat& format);

// The file's text: each cue the Finnish line, then the English in italics;
// times from the start tick's frame, in milliseconds.
std::string subtitle_file_text(const std::vector<SubtitleCue>& cues, std::uint64_t start_tick, SubtitleFormat format);

}  // namespace intro::host
