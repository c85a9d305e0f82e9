# The web build's build-time tools. They turn data/ into sources while the
# page is built, so they must run on the build machine: a native build of the
# same tree (build/web/native) makes them, and this build calls them by the
# names that data/*.cmake use.
set(native_dir ${CMAKE_BINARY_DIR}/native)
set(native_tools crunch_pack image_pack song_compiler vga_font_extract)

if(NOT EXISTS ${native_dir}/CMakeCache.txt)
  message(STATUS "Configuring the native build-time tools in ${native_dir}")
  # A clean environment: nothing of the cross compiler may leak in.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CMAKE_TOOLCHAIN_FILE
            ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${native_dir} -G ${CMAKE_GENERATOR}
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DINTRO_BENCHMARKS=OFF
            -DINTRO_WARNINGS_AS_ERRORS=${INTRO_WARNINGS_AS_ERRORS}
            -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${native_dir}/bin
    OUTPUT_FILE ${native_dir}-configure.log
    ERROR_FILE ${native_dir}-configure.log
    RESULT_VARIABLE native_configured)
  if(NOT native_configured EQUAL 0)
    file(REMOVE ${native_dir}/CMakeCache.txt)
    message(FATAL_ERROR "Configuring the native tools failed; see ${native_dir}-configure.log")
  endif()
endif()

set(native_tool_files)
foreach(tool ${native_tools})
  list(APPEND native_tool_files ${native_dir}/bin/${tool})
endforeach()
# Always asks the native build; it rebuilds a tool only when its sources
# changed, and the generated data only follows a tool that did.
add_custom_target(native_tools
  COMMAND ${CMAKE_COMMAND} --build ${native_dir} --target ${native_tools}
  BYPRODUCTS ${native_tool_files}
  COMMENT "Building the native build-time tools"
  VERBATIM)
foreach(tool ${native_tools})
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${native_dir}/bin/${tool})
endforeach()

# The native program itself, from which the page's pictures are made.
set(native_intro ${native_dir}/bin/intro)
add_custom_target(native_program
  COMMAND ${CMAKE_COMMAND} --build ${native_dir} --target intro
  BYPRODUCTS ${native_intro}
  COMMENT "Building the native program"
  VERBATIM)
# Both targets drive the one native build tree, which builds the tools for the
# program too: two ninjas at once in it would write and link the same objects.
add_dependencies(native_program native_tools)
