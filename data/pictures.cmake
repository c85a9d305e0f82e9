# Crunched text-mode pictures: the sources in data/pictures encoded into one
# generated file, in the order the pictures are stored, and the header that
# declares each with its start and length.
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
add_packed_art(NAME pictures TOOL crunch_pack COMMENT "Crunching the text-mode pictures"
  SOURCES ${picture_source_files})
