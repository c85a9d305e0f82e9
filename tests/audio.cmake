# The audio test also runs the whole show through the program itself.
add_dependencies(audio_test intro)
target_compile_definitions(audio_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>")
