# The show played again in one process, against the golden run.
target_link_libraries(show_memory_test PRIVATE intro_host)
target_compile_definitions(show_memory_test PRIVATE GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden")
