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
set(images_h ${data_generated_dir}/data/images.h)
set(images_cpp ${CMAKE_CURRENT_BINARY_DIR}/images.cpp)
add_generated_data(TARGET images_packed OUTPUT ${images_h} ${images_cpp}
  COMMENT "Packing the run-length images, point objects and noise tile"
  COMMAND image_pack ${images_h} ${images_cpp} ${image_source_files}
  DEPENDS image_pack ${image_source_files})
