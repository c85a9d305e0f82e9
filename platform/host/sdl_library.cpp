#include "platform/host/sdl_library.h"

#include "platform/host/shared_library.h"

namespace intro::host {

namespace {

constexpr const char* sdl_sonames[] = {"libSDL2-2.0.so.0"};

bool look_up_all(SharedLibraries& from, SdlLibrary& table) {
#define INTRO_SDL_LOOK_UP(name) &&from.look_up(table.name, #name)
    return true INTRO_SDL_FUNCTIONS(INTRO_SDL_LOOK_UP);
#undef INTRO_SDL_LOOK_UP
}

}  // namespace

const SdlLibrary* sdl_library(std::string& reason) {
    static const SharedLibraryTable<SdlLibrary> sdl(sdl_sonames, look_up_all);
    return sdl.get(reason);
}

}  // namespace intro::host
