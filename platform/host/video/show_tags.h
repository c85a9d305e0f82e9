// What a file of the show says about itself to players and file managers:
// its title, the year it was made and the program that made it.
#pragma once
#include <ctime>

#include "platform/host/video/video_settings.h"

namespace intro::host {

// The year is that of `made` (UTC), or of SOURCE_DATE_EPOCH when the
// environment sets it, so that a build that pins its time pins the files.
MediaTags show_media_tags(std::time_t made = std::time(nullptr));

}  // namespace intro::host
