# Run-length images, point objects and the noise tile: the sources in
# data/images packed into one generated file.
set(image_sources_dir ${CMAKE_CURRENT_SOURCE_DIR}/images)
set(image_source_files
  ${image_sources_dir}/scene0_top.txt
  ${image_sources_dir}/scene0_low.txt
  ${image_sources_dir}/scene1.txt
  ${image_sources_dir}/scene3_map.txt
  ${image_sources_dir}/points_a.txt
  ${image_sources_dir}/points_b.txt
  ${image_sources_dir}/noise_pattern.txt)
set(images_cpp ${CMAKE_CURRENT_BINARY_DIR}/images.cpp)
add_custom_command(
  OUTPUT ${images_cpp}
  COMMAND image_pack ${images_cpp} ${image_source_files}
  DEPENDS image_pack ${image_source_files}
  COMMENT "Packing the run-length images, point objects and noise tile"
  VERBATIM)
# The library lives in the parent directory, which cannot see this rule itself.
add_custom_target(images_packed DEPENDS ${images_cpp})
add_dependencies(intro_system images_packed)
target_sources(intro_system PRIVATE ${images_cpp})

# The art test reads the sources to compare them with what unpacks; its target
# is made later, by tests/, so it is configured once the whole tree is read.
function(configure_image_art_test sources_dir)
  if(TARGET image_art_test)
    target_compile_definitions(image_art_test PRIVATE IMAGE_SOURCE_DIR="${sources_dir}")
    target_link_libraries(image_art_test PRIVATE image_sources)
  endif()
endfunction()
cmake_language(EVAL CODE
  "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL configure_image_art_test [[${image_sources_dir}]])")
