# The emulated FM chip (AdPlug's Nuked OPL3 core) and live output (SDL2).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ADPLUG REQUIRED IMPORTED_TARGET adplug)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(intro_host PUBLIC PkgConfig::ADPLUG PkgConfig::SDL2)
