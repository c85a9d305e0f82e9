# --version through the program, held against SDL and FFmpeg linked here; and
# the version in the README, the manual built from its source and the
# Debian package's changelog.
add_dependencies(version_test intro)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_FOR_VERSION REQUIRED IMPORTED_TARGET sdl2)
find_package(PNG REQUIRED)
target_link_libraries(version_test PRIVATE PkgConfig::SDL2_FOR_VERSION PkgConfig::FFMPEG PNG::PNG)
target_compile_definitions(version_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>" INTRO_VERSION="${PROJECT_VERSION}"
  README_PATH="${PROJECT_SOURCE_DIR}/README.md" MANUAL_PATH="${PROJECT_BINARY_DIR}/platform/main/${INTRO_COMMAND}.6"
  CHANGELOG_PATH="${PROJECT_SOURCE_DIR}/debian/changelog")
