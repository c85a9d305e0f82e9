# Crunched text-mode pictures: the sources in data/pictures encoded into one
# generated file, in the order the pictures are stored.
set(picture_sources_dir ${CMAKE_CURRENT_SOURCE_DIR}/pictures)
set(picture_source_files
  ${picture_sources_dir}/titlebox_b.txt
  ${picture_sources_dir}/titlebox_a.txt
  ${picture_sources_dir}/line_a.txt
  ${picture_sources_dir}/line_b.txt
  ${picture_sources_dir}/helmet_a.txt
  ${picture_sources_dir}/helmet_b.txt
  ${picture_sources_dir}/figure_a.txt
  ${picture_sources_dir}/figure_b.txt
  ${picture_sources_dir}/helmet_full.txt
  ${picture_sources_dir}/face_full.txt
  ${picture_sources_dir}/head_a.txt
  ${picture_sources_dir}/head_b.txt
  ${picture_sources_dir}/title_big.txt
  ${picture_sources_dir}/figure_cave.txt)
set(pictures_cpp ${CMAKE_CURRENT_BINARY_DIR}/pictures.cpp)
add_custom_command(
  OUTPUT ${pictures_cpp}
  COMMAND crunch_pack ${pictures_cpp} ${picture_source_files}
  DEPENDS crunch_pack ${picture_source_files}
  COMMENT "Crunching the text-mode pictures"
  VERBATIM)
# The library lives in the parent directory, which cannot see this rule itself.
add_custom_target(pictures_crunched DEPENDS ${pictures_cpp})
add_dependencies(intro_system pictures_crunched)
target_sources(intro_system PRIVATE ${pictures_cpp})

# The art test reads the sources to compare them with what the decoder draws;
# its target is made later, by tests/, so it is configured once the whole
# tree is read.
function(configure_picture_art_test sources_dir)
  if(TARGET picture_art_test)
    target_compile_definitions(picture_art_test PRIVATE PICTURE_SOURCE_DIR="${sources_dir}")
    target_link_libraries(picture_art_test PRIVATE crunch_sources)
  endif()
endfunction()
cmake_language(EVAL CODE
  "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL configure_picture_art_test [[${picture_sources_dir}]])")
