# Start points: the clock rules' arithmetic against the golden run, and runs
# of the program from a start point against the whole run.
target_link_libraries(start_test PRIVATE intro_show_clock intro_fm)
add_dependencies(start_test intro)
target_compile_definitions(start_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>"
  GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
