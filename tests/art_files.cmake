# The editors' files: the art_files tool run on every piece, and ansilove and
# the program itself to look at what it exports.
find_program(ANSILOVE ansilove REQUIRED)
find_package(PNG REQUIRED)
add_dependencies(art_files_test art_files_tool intro)
# image_sources places the points with the system's sine table: the system comes after it.
target_link_libraries(art_files_test PRIVATE art_files image_sources intro_system PNG::PNG)
target_compile_definitions(art_files_test PRIVATE ART_FILES_BINARY="$<TARGET_FILE:art_files_tool>"
  INTRO_BINARY="$<TARGET_FILE:intro>" ANSILOVE_BINARY="${ANSILOVE}" DATA_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data")
