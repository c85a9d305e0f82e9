/*
 * Fills one table of FFmpeg function pointers by name; a function-local static holds it, and both
 * accessors read that one table.
 */
#include "platform/host/video/ffmpeg_library.h"

#include <cstdlib>

#include "platform/host/shared_library.h"

namespace intro::host {

namespace {

bool look_up_all(SharedLibraries& from, FfmpegLibrary& table) {
// Each name expands to its own early return, so the first one not found leaves the later entries
// unset.
#define INTRO_FFMPEG_LOOK_UP(name) \
    if (!from.look_up(table.name, #name)) return false;
    INTRO_FFMPEG_FUNCTIONS(INTRO_FFMPEG_LOOK_UP)
#undef INTRO_FFMPEG_LOOK_UP
    return true;
}

}  // namespace

const FfmpegLibrary* ffmpeg_library(std::string& reason) {
    static const SharedLibraryTable<FfmpegLibrary> ffmpeg(ffmpeg_sonames, look_up_all);
    return ffmpeg.get(reason);
}

const FfmpegLibrary& ffmpeg() {
    std::string reason;
    const FfmpegLibrary* loaded = ffmpeg_library(reason);
    if (!loaded) std::abort();
    return *loaded;
}

}  // namespace intro::host
