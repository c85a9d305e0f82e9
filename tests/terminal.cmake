# The show in a real terminal, through tmux.
# Without tmux the script says what to install and the test is reported as
# skipped.
add_test(NAME terminal_show COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh $<TARGET_FILE:intro>)
set_tests_properties(terminal_show PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
# The palette at sixteen colours, with a script as the terminal that answers its questions or not.
add_test(NAME terminal_palette COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/terminal_palette_test.py $<TARGET_FILE:intro>)
set_tests_properties(terminal_palette PROPERTIES TIMEOUT 600)
