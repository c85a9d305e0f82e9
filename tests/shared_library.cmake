# Libraries opened at run time: the loader alone, FFmpeg's table held against
# the same libraries linked, and what the program itself maps.
target_link_libraries(shared_library_test PRIVATE intro_shared_library)
target_link_libraries(ffmpeg_library_test PRIVATE intro_video PkgConfig::FFMPEG)
add_dependencies(mapped_libraries_test intro)
target_compile_definitions(mapped_libraries_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>")
# FFmpeg's sonames, from its headers.
target_include_directories(mapped_libraries_test PRIVATE ${FFMPEG_INCLUDE_DIRS})
