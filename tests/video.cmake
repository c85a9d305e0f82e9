# The video backend's tests read the files back through FFmpeg's libraries.
foreach(test video_test video_progress_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE intro_video PkgConfig::FFMPEG)
  endif()
endforeach()
# The whole road of --video, through the program itself.
add_dependencies(video_show_test intro)
target_compile_definitions(video_show_test PRIVATE INTRO_BINARY="$<TARGET_FILE:intro>")
target_link_libraries(video_show_test PRIVATE PkgConfig::FFMPEG intro_version)
