# The register capture files, read back by their formats' rules.
target_link_libraries(capture_files_test PRIVATE intro_fm)
