# cmake --install into a scratch folder, every file checked by the tool that
# reads it, and the installed program run from there.
foreach(tool mandoc desktop-file-validate appstreamcli strace setpriv readelf)
  find_program(tool_path_${tool} ${tool} REQUIRED)
endforeach()
add_test(NAME install_layout
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${INTRO_COMMAND} ${INTRO_APP_ID})
set_tests_properties(install_layout PROPERTIES TIMEOUT 300)
