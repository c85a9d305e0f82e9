# The whole show headless, music on, once with a skip, in the sanitizer build.
if(INTRO_SANITIZE)
  add_test(NAME whole_show_sanitized COMMAND $<TARGET_FILE:intro> --headless --sound on --key 3000:x)
  set_tests_properties(whole_show_sanitized PROPERTIES TIMEOUT 1800)
endif()
