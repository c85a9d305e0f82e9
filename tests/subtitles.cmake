# The subtitles: the typed-text watcher on its own, and the program's files
# and streams held against the scenes' own texts.
target_link_libraries(subtitles_test PRIVATE intro_rehearsal PkgConfig::FFMPEG)
add_dependencies(subtitles_test intro)
target_compile_definitions(subtitles_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>"
                                                  SCENES_DIR="${PROJECT_SOURCE_DIR}/scenes")
