# The layers hold: each probe is a file that includes one header, compiled
# with one module's view of the tree. A header below the module builds; one
# above it, or of the emulated PC or a host, does not exist for it. The probes
# are built only by these tests, one at a time, since they share the build.
set(layer_probes
  # module         header                       found
  intro_effects    core/scene_clock.h           yes
  intro_effects    scenes/scene_0.h             no
  intro_screen     writer/writer.h              no
  intro_core       effects/tunnel.h             no
  intro_scenes     program/entry.h              no
  intro_scenes     writer/writer.h              yes
  intro_core       music/player.h               yes
  intro_music      core/timer.h                 no
  intro_program    platform/video.h             yes
  intro_program    platform/pc/machine.h        no
  intro_program    platform/host/headless.h     no
  intro_pc         platform/host/show_clock.h   no
  intro_pc         core/timer.h                 no)
set(probe_number 0)
while(layer_probes)
  list(POP_FRONT layer_probes module header found)
  math(EXPR probe_number "${probe_number} + 1")
  set(probe layer_probe_${probe_number})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${probe}.cpp "#include \"${header}\"\n")
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/${probe}.cpp)
  target_link_libraries(${probe} PRIVATE ${module})
  string(REPLACE "/" "_" header_name ${header})
  add_test(NAME layers.${module}.${header_name} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target ${probe})
  if(found)
    set_tests_properties(layers.${module}.${header_name} PROPERTIES RESOURCE_LOCK build_tree)
  else()
    set_tests_properties(layers.${module}.${header_name} PROPERTIES RESOURCE_LOCK build_tree
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  endif()
endwhile()
