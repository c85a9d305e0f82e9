# The player's bar on its own.
target_link_libraries(player_bar_test PRIVATE intro_window)
