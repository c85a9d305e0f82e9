# The speakers' threads under ThreadSanitizer: the test and every source the
# live sound runs through compiled with it, the FM core included, in a build
# of their own within this one. AddressSanitizer and ThreadSanitizer cannot
# share a program, so the sanitizer build leaves it to the others.
if(NOT INTRO_SANITIZE)
  # Every source of these libraries, by its full path.
  set(threads_sources ${PROJECT_SOURCE_DIR}/platform/host/wall_clock.cpp)
  # The FM core comes compiled, from Debian's libadplug.a: linked as it is.
  foreach(library intro_pc intro_fm intro_output_file intro_live_audio intro_sdl intro_shared_library)
    get_target_property(folder ${library} SOURCE_DIR)
    get_target_property(files ${library} SOURCES)
    list(TRANSFORM files PREPEND ${folder}/ REGEX "^[^/]")
    list(APPEND threads_sources ${files})
  endforeach()
  add_executable(live_audio_threads_test live_audio_threads.cpp ${threads_sources})
  target_include_directories(live_audio_threads_test PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/nuked_opl_include)
  # SDL's headers as the system's, as everywhere else: their warnings are not ours.
  target_include_directories(live_audio_threads_test SYSTEM PRIVATE ${SDL2_INCLUDE_DIRS})
  target_compile_options(live_audio_threads_test PRIVATE -fsanitize=thread -O1 -g)
  target_link_options(live_audio_threads_test PRIVATE -fsanitize=thread)
  target_link_libraries(live_audio_threads_test PRIVATE intro_nuked_opl GTest::gtest GTest::gtest_main Threads::Threads
    ${CMAKE_DL_LIBS})
  gtest_discover_tests(live_audio_threads_test DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
