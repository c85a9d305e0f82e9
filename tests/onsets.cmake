# The onset test renders the whole show through the program itself.
add_dependencies(onset_test intro)
target_compile_definitions(onset_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>")
