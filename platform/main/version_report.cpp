#include "platform/main/version_report.h"

#include <adplug/version.h>
#include <png.h>

#include <cstdio>

#include "platform/host/sdl_library.h"
#include "platform/host/video/ffmpeg_library.h"
#include "platform/version.h"

namespace intro::host {

namespace {

std::string sdl_version_text(const SDL_version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

// FFmpeg's libraries each count their versions as major << 16 | minor << 8 | micro.
std::string ffmpeg_version_text(unsigned version) {
    return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

void add_row(std::string& text, const char* library, const std::string& built, const std::string& loaded) {
    char row[64];
    std::snprintf(row, sizeof row, "  %-14s %-12s ", library, built.c_str());
    text += row + loaded + "\n";
}

}  // namespace

std::string version_report() {
    std::string text = std::string(program_name) + " " + program_version + "\n";
    text += "FM chip core: Nuked OPL3 from AdPlug " ADPLUG_VERSION ", linked in\n";
    text += "libraries:       built with   loaded\n";

    std::string reason;
    const SdlLibrary* sdl = sdl_library(reason);
    SDL_version sdl_built;
    SDL_VERSION(&sdl_built);
    SDL_version sdl_loaded{};
    if (sdl) sdl->SDL_GetVersion(&sdl_loaded);
    add_row(text, "SDL", sdl_version_text(sdl_built), sdl ? sdl_version_text(sdl_loaded) : "not loaded: " + reason);

    add_row(text, "libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr));

    const FfmpegLibrary* ffmpeg = ffmpeg_library(reason);
    const struct {
        const char* library;
        unsigned built;
        unsigned (*FfmpegLibrary::*loaded)();
    } ffmpeg_rows[] = {
        {"libavutil", LIBAVUTIL_VERSION_INT, &FfmpegLibrary::avutil_version},
        {"libavcodec", LIBAVCODEC_VERSION_INT, &FfmpegLibrary::avcodec_version},
        {"libavformat", LIBAVFORMAT_VERSION_INT, &FfmpegLibrary::avformat_version},
        {"libswscale", LIBSWSCALE_VERSION_INT, &FfmpegLibrary::swscale_version},
        {"libswresample", LIBSWRESAMPLE_VERSION_INT, &FfmpegLibrary::swresample_version},
    };
    for (const auto& row : ffmpeg_rows)
        add_row(text, row.library, ffmpeg_version_text(row.built),
                ffmpeg ? ffmpeg_version_text((ffmpeg->*row.loaded)()) : "not loaded");
    if (!ffmpeg) text += "FFmpeg not loaded: " + reason + "\n";
    return text;
}

}  // namespace intro::host
