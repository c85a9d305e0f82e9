# The player's seek on the virtual clock, its pages and its sound.
target_link_libraries(seek_test PRIVATE intro_host intro_fm)
