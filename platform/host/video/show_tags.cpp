/*
 * Builds the title, year and comment tags from the program's name and version and a time the
 * environment may replace.
 */
#include "platform/host/video/show_tags.h"

#include <cstdlib>
#include <string>

#include "platform/version.h"

namespace intro::host {

MediaTags show_media_tags(std::time_t made) {
    if (const char* pinned = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(pinned, &end, 10);
        // Text after the number, as in "12x", leaves `made` as it was.
        if (end != pinned && *end == '\0') made = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    gmtime_r(&made, &utc);
    return {.title = program_name,
            .year = std::to_string(utc.tm_year + 1900),
            .comment = std::string("made by ") + program_name + " " + program_version + " from the show's own code"};
}

}  // namespace intro::host
