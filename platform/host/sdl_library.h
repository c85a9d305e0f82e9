// SDL2, loaded when the speakers or the window first need it. Debian's SDL
// pulls in the sound servers', X11's and Wayland's libraries: a show in the
// terminal without music never maps any of them. Its headers are used at build
// time only, for the functions' types.
#pragma once
#include <SDL.h>

#include <string>

namespace intro::host {

// Every SDL function the host calls, one entry each.
// clang-format off: one line a group of SDL's functions
#define INTRO_SDL_FUNCTIONS(F)                                                                                        \
    F(SDL_InitSubSystem)                                                                                              \
    F(SDL_QuitSubSystem)                                                                                              \
    F(SDL_Quit) F(SDL_GetError) F(SDL_SetHint) F(SDL_GetVersion) F(SDL_OpenAudioDevice) F(SDL_PauseAudioDevice)       \
        F(SDL_CloseAudioDevice) F(SDL_LockAudioDevice) F(SDL_UnlockAudioDevice) F(SDL_GetCurrentVideoDriver)          \
            F(SDL_GetDisplayUsableBounds) F(SDL_RegisterEvents) F(SDL_PushEvent) F(SDL_PollEvent)                     \
                F(SDL_WaitEventTimeout) F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_ShowWindow)                    \
                    F(SDL_GetWindowFlags) F(SDL_GetWindowSize) F(SDL_SetWindowFullscreen) F(SDL_SetWindowMinimumSize) \
                        F(SDL_SetWindowTitle) F(SDL_ShowCursor) F(SDL_CreateRenderer) F(SDL_DestroyRenderer)          \
                            F(SDL_GetRendererInfo) F(SDL_GetRendererOutputSize) F(SDL_RenderSetVSync)                 \
                                F(SDL_SetRenderTarget) F(SDL_SetRenderDrawColor) F(SDL_RenderClear) F(SDL_RenderCopy) \
                                    F(SDL_RenderPresent) F(SDL_GL_GetProcAddress) F(SDL_CreateTexture)                \
                                        F(SDL_DestroyTexture) F(SDL_SetTextureScaleMode) F(SDL_SetTextureBlendMode)   \
                                            F(SDL_LockTexture) F(SDL_UnlockTexture) F(SDL_UpdateTexture)
// clang-format on

struct SdlLibrary {
// A declaration, not an expression: the name cannot be parenthesised.
#define INTRO_SDL_POINTER(name) decltype(&::name) name;  // NOLINT(bugprone-macro-parentheses)
    INTRO_SDL_FUNCTIONS(INTRO_SDL_POINTER)
#undef INTRO_SDL_POINTER
};

// The library, loaded on the first call and kept for the process's life;
// nullptr, with the loader's reason in `reason`, when it cannot be loaded.
const SdlLibrary* sdl_library(std::string& reason);

}  // namespace intro::host
