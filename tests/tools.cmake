# The build-time tools' shared source reader, and the art tests, which read
# the sources in data/ beside the stored bytes through the tools' own readers.
target_link_libraries(source_text_test PRIVATE source_text)
get_directory_property(picture_sources_dir DIRECTORY ${PROJECT_SOURCE_DIR}/data DEFINITION picture_sources_dir)
get_directory_property(image_sources_dir DIRECTORY ${PROJECT_SOURCE_DIR}/data DEFINITION image_sources_dir)
target_link_libraries(picture_art_test PRIVATE crunch_sources)
target_compile_definitions(picture_art_test PRIVATE PICTURE_SOURCE_DIR="${picture_sources_dir}")
# image_sources places the points with the system's sine table: the system comes after it.
target_link_libraries(image_art_test PRIVATE image_sources intro_system)
target_compile_definitions(image_art_test PRIVATE IMAGE_SOURCE_DIR="${image_sources_dir}")
# The song compiler run on faulty copies of the song.
add_dependencies(song_compiler_test song_compiler)
target_compile_definitions(song_compiler_test PRIVATE SONG_COMPILER="$<TARGET_FILE:song_compiler>"
  SONG_SOURCE="${PROJECT_SOURCE_DIR}/data/song/song.txt")
