# The window: its layout and keys on their own, and the program in a real
# window on a virtual X server (window_test.sh), judged by window_test_tool.
# The key table's test names the keys it checks with SDL's own names.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_FOR_TESTS REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(window_test PRIVATE intro_window PkgConfig::SDL2_FOR_TESTS)
# The program in a window needs a display server of its own; a build that has
# none to start (a package's) turns this off.
option(INTRO_DISPLAY_TESTS "Test the window on a virtual X server (Xvfb, openbox, xdotool, ImageMagick)" ON)
if(NOT INTRO_DISPLAY_TESTS)
  return()
endif()
find_package(X11 REQUIRED)
find_package(PNG REQUIRED)
add_executable(window_test_tool window_test_tool.cpp)
target_link_libraries(window_test_tool PRIVATE intro_host X11::X11 PNG::PNG)
add_test(NAME window_show
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_test.sh $<TARGET_FILE:intro> $<TARGET_FILE:window_test_tool>)
# Without Xvfb, openbox, xdotool or ImageMagick the script says what to
# install and the test is reported as skipped.
set_tests_properties(window_show PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
# In the sanitizer build the program runs without leak checks here: Mesa's
# GL driver and SDL's D-Bus connection keep allocations for the life of the
# process that the fast unwinder cannot name for a suppression, and the slow
# one deadlocks against the driver's JIT code. The headless and terminal runs
# keep the checks for the system's own code.
if(INTRO_SANITIZE)
  set_tests_properties(window_show PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
