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
set(pictures_h ${data_generated_dir}/data/pictures.h)
set(pictures_cpp ${CMAKE_CURRENT_BINARY_DIR}/pictures.cpp)
add_generated_data(TARGET pictures_crunched OUTPUT ${pictures_h} ${pictures_cpp}
  COMMENT "Crunching the text-mode pictures"
  COMMAND crunch_pack ${pictures_h} ${pictures_cpp} ${picture_source_files}
  DEPENDS crunch_pack ${picture_source_files})
