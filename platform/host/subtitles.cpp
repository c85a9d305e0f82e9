/*
 * Turns the rows the show types into timed subtitle cues, and the cues into the text of a WebVTT
 * or SubRip file. subtitle_cues moves each row from show ticks to the ticks of the rehearsed run,
 * cuts it to the part that is played and looks up its English. subtitle_file_text then numbers the
 * cues and writes their times relative to the start tick. The format, picked from the path's
 * ending, changes only the header and the decimal sign.
 */
#include "platform/host/subtitles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "platform/host/show_clock.h"

namespace intro::host {

namespace {

// Our translation, row by row as the show types them: plain English, line
// for line with the Finnish where a sentence runs over several rows.
const std::map<std::string, std::string>& translations() {
    // Built on the first call. A key has to equal the typed row byte for byte, down to the letter
    // O in "8O88"; a row that differs gets no English.
    static const std::map<std::string, std::string> table = {
        // The tunnel: the opening words, then the story.
        {"TÄMÄN PÄIVÄN", "Today's"},
        {"MULTIMEDIANUORI", "multimedia youth"},
        {"KÄYTTÄÄ HYVÄKSEEN", "takes advantage of"},
        {"PENTIUM-POHJAISEN", "the Pentium-based"},
        {"TIETOKONESUKUPOLVEN", "computer generation's"},
        {"UUSIA RAJATTOMIA", "new, boundless"},
        {"MAHDOLLISUUKSIA", "possibilities"},
        {"TÄMÄ TARINA KERTOO", "This story tells"},
        {"NUOREN ELÄMÄSTÄ", "of a young one's life"},
        {"JA KUOLEMASTA", "and death"},
        {"NYKYISESSÄ", "in today's"},
        {"PIMEYDEN MAAILMASSA", "world of darkness"},
        // The helmet at the door, and the figure.
        {"KUKA SINÄ OLET", "Who are you?"},
        {"SORVAL KAUTTA QEB", "Sorval, by way of QEB"},
        {"SORI MUTTA", "Sorry, but"},
        {"TÄNNE EI PÄÄSE", "there's no getting in here"},
        {"FAKE-NIMELLÄ", "with a fake name"},
        // The head, then the boxed words.
        {"LUULETKO MUKA ETTÄ", "Do you really think"},
        {"PÄÄSISIT TÄNNE", "you'd get in here"},
        {"KUN OLET TUOMMONEN", "the way you are,"},
        {"ASCII-PASKA !!!", "ASCII crap !!!"},
        {"MENE TAKASIN", "Go back"},
        {"MAAN PÄÄLLE !!!", "up to the surface !!!"},
        {"JURY", "The jury"},
        {"ON", "is"},
        {"YSTÄVÄSI", "your friend"},
        {"LAMEUS", "Lameness"},
        {"EI", "never"},
        {"KOSKAAN", "ever"},
        {"KUOLE", "dies"},
        // The closing note, the credits and the greetings (names stay).
        {"HUOM!", "Note!"},
        {"TÄMÄ \"INTRO\"", "This \"intro\""},
        {"\"KOODATTIIN\"", "was \"coded\""},
        {"LAADUKKAALLA", "on a quality"},
        {"MERKKIMIKROLLA", "brand-name micro:"},
        {"INTEL INSIDE", "Intel Inside,"},
        {"8O88 PROCESSOR", "8088 processor"},
        {"KOODI HELMOR", "Code: Helmor"},
        {"MUSA KLA", "Music: KLA"},
        {"GREETS HOPRAK MURVA", "Greetings: HOPRAK MURVA"},
        {"NTELI QOS TUK DRUV", "NTELI QOS TUK DRUV"},
        {"YFNO PELMOK SIRUT", "YFNO PELMOK SIRUT"},
        {"HEB KANTELOR RAVOS", "HEB KANTELOR RAVOS"},
        {"FENTUK GLIP WUB XO", "FENTUK GLIP WUB XO"},
        {"TARMOLINI VELKOSTA", "TARMOLINI VELKOSTA"},
        {"JORPAS NUPPA ZIRKO", "JORPAS NUPPA ZIRKO"},
    };
    return table;
}

// Only `text` is lowered, so `ending` must be given in lower case. The size test comes first
// because stepping back further than the text is long would leave the string.
bool ends_with_ignoring_case(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string timestamp(std::uint64_t ms, char decimal) {
    char text[32];
    // 3,723,004 ms with a point gives 01:02:03.004. Hours are not wrapped and simply grow wider
    // past 99.
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu%c%03llu", static_cast<unsigned long long>(ms / 3'600'000),
                  static_cast<unsigned long long>(ms / 60'000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                  decimal, static_cast<unsigned long long>(ms % 1000));
    return text;
}

}  // namespace

std::string english_of(const std::string& finnish) {
    const auto found = translations().find(finnish);
    // An empty result means no translation, and subtitle_file_text then writes the Finnish alone.
    return found == translations().end() ? std::string{} : found->second;
}

std::vector<SubtitleCue> subtitle_cues(const std::vector<TypedRow>& rows, const Rehearsal& run,
                                       std::uint64_t start_tick) {
    std::vector<SubtitleCue> cues;
    // Cue ends are exclusive, so one past the last tick lets a cue cover the last frame.
    const std::uint64_t run_end = run.last_tick + 1;
    for (const TypedRow& row : rows) {
        // A row already on the page at the start is cut, not dropped: ticks 90 to 120 with a start
        // at 100 become 100 to 120.
        const std::uint64_t first = std::max(run.tick_for_show_tick(row.first_tick), start_tick);
        const std::uint64_t end = std::min(run.tick_for_show_tick(row.end_tick), run_end);
        // Drops rows that are over before the start, begin after the run, or shrink to no ticks in
        // it.
        if (first >= end) continue;
        cues.push_back({first, end, row.text, english_of(row.text)});
    }
    // Several rows cut to the start tick begin together; a stable sort keeps them in the order
    // they were given.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a.first_tick < b.first_tick; });
    return cues;
}

// `format` is left untouched when the ending is neither of the two.
bool subtitle_format_for(const std::string& path, SubtitleFormat& format) {
    if (ends_with_ignoring_case(path, ".vtt")) format = SubtitleFormat::webvtt;
    else if (ends_with_ignoring_case(path, ".srt")) format = SubtitleFormat::subrip;
    else return false;
    return true;
}

std::string subtitle_file_text(const std::vector<SubtitleCue>& cues, std::uint64_t start_tick, SubtitleFormat format) {
    const bool vtt = format == SubtitleFormat::webvtt;
    // WebVTT requires this first line and a blank one after it; SubRip begins straight with its
    // first cue.
    std::string text = vtt ? "WEBVTT\n\n" : "";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const SubtitleCue& cue = cues[i];
        text += std::to_string(i + 1) + "\n";
        text += timestamp(cue_ms(cue.first_tick, start_tick), vtt ? '.' : ',') + " --> " +
                timestamp(cue_ms(cue.end_tick, start_tick), vtt ? '.' : ',') + "\n";
        text += cue.finnish + "\n";
        if (!cue.english.empty()) text += "<i>" + cue.english + "</i>\n";
        // The blank line ends the cue in both formats, so a cue's own text must not contain one.
        text += "\n";
    }
    return text;
}

}  // namespace intro::host
