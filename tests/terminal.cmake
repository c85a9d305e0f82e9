# The show in a real terminal, through tmux.
find_program(TMUX tmux)
if(TMUX)
  add_test(NAME terminal_show COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh $<TARGET_FILE:intro>)
  set_tests_properties(terminal_show PROPERTIES TIMEOUT 900)
endif()
