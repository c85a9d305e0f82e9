# The song's patterns: tracker text compiled to the stored bytes.
set(song_source ${CMAKE_CURRENT_SOURCE_DIR}/song/song.txt)
set(song_patterns_cpp ${CMAKE_CURRENT_BINARY_DIR}/song_patterns.cpp)
add_custom_command(
  OUTPUT ${song_patterns_cpp}
  COMMAND song_compiler ${song_source} ${song_patterns_cpp}
  DEPENDS song_compiler ${song_source}
  COMMENT "Compiling the song's patterns"
  VERBATIM)
# The library lives in the parent directory, which cannot see this rule itself.
add_custom_target(song_patterns DEPENDS ${song_patterns_cpp})
add_dependencies(intro_system song_patterns)
target_sources(intro_system PRIVATE ${song_patterns_cpp})
