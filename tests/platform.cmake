# The host's own pieces: code page 437, the terminal's keys and colours, the
# command line.
target_link_libraries(platform_test PRIVATE intro_host)
target_link_libraries(options_test PRIVATE intro_options)
target_link_libraries(wall_clock_test PRIVATE intro_host)
target_link_libraries(palette_test PRIVATE intro_host)
