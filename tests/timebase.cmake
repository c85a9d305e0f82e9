# The conversions between clocks, and the card's blink.
target_link_libraries(timebase_test PRIVATE intro_pc intro_show_clock)
