# The song's patterns: tracker text compiled to the stored bytes.
set(song_source ${CMAKE_CURRENT_SOURCE_DIR}/song/song.txt)
set(song_patterns_cpp ${CMAKE_CURRENT_BINARY_DIR}/song_patterns.cpp)
add_generated_data(TARGET song_patterns OUTPUT ${song_patterns_cpp}
  COMMENT "Compiling the song's patterns"
  COMMAND song_compiler ${song_source} ${song_patterns_cpp}
  DEPENDS song_compiler ${song_source})
