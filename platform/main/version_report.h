// What --version prints: the program's name and version, the FM chip's core
// linked into it, and for each library the version built against and the
// version loaded now, as `ffmpeg -version` shows its own.
#pragma once
#include <string>

namespace intro::host {

// Loads SDL and FFmpeg to ask them (a run that asks for the version does
// nothing else, so no show maps more for it). A library that cannot be
// loaded is named with the loader's reason instead of a version.
std::string version_report();

}  // namespace intro::host
