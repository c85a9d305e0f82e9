#include "platform/host/sdl_library.h"

#include "platform/host/shared_library.h"

namespace intro::host {

namespace {

constexpr const char* sdl_sonames[] = {"libSDL2-2.0.so.0"};

bool look_up_all(SharedLibraries& from, SdlLibrary& table) {
#define INTRO_SDL_LOOK_UP(name) \
    if (!from.look_up(table.name, #name)) return false;
    INTRO_SDL_FUNCTIONS(INTRO_SDL_LOOK_UP)
#undef INTRO_SDL_LOOK_UP
    return true;
}

}  // namespace

const SdlLibrary* sdl_library(std::string& reason) {
    static const SharedLibraryTable<SdlLibrary> sdl(sdl_sonames, look_up_all);
    const SdlLibrary* library = sdl.get(reason);
    // The program's signals stay its own: SDL would turn SIGINT and SIGTERM
    // into a window's quit event, and a run with outputs into one that
    // loses them and says so falsely.
    if (library) library->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return library;
}

}  // namespace intro::host
