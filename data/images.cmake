# Run-length images, point objects and the noise tile: the sources in
# data/images packed into one generated file and the header declaring them.
set(image_sources_dir ${CMAKE_CURRENT_SOURCE_DIR}/images)
set(image_source_files
  ${image_sources_dir}/scene0_top.txt
  ${image_sources_dir}/scene0_low.txt
  ${image_sources_dir}/scene1.txt
  ${image_sources_dir}/scene3_map.txt
  ${image_sources_dir}/points_a.txt
  ${image_sources_dir}/points_b.txt
  ${image_sources_dir}/noise_pattern.txt)
add_packed_art(NAME images TOOL image_pack COMMENT "Packing the run-length images, point objects and noise tile"
  SOURCES ${image_source_files})
