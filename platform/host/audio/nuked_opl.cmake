# The FM chip's core: Nuked OPL3 (LGPL-2.1+) as AdPlug carries it, compiled
# from Debian's source package of AdPlug into the build, so that the native
# program and the web page run the same code and neither links AdPlug itself.
# apt-get source needs a deb-src entry and dpkg-dev; tools/setup.sh adds both.
# The package is fetched once per build tree; INTRO_ADPLUG_SOURCE_DIR lets a
# build share another's (the web build's native tools use the web build's).
include_guard(GLOBAL)
set(INTRO_ADPLUG_SOURCE_DIR ${CMAKE_BINARY_DIR}/adplug-source CACHE PATH
  "Where Debian's source package of AdPlug is unpacked for the FM chip's core")
set(adplug_source_log ${INTRO_ADPLUG_SOURCE_DIR}.log)

function(find_adplug_source result)
  file(GLOB unpacked LIST_DIRECTORIES true ${INTRO_ADPLUG_SOURCE_DIR}/adplug-*/src/nukedopl.c)
  list(SORT unpacked)
  list(POP_BACK unpacked found)
  set(${result} ${found} PARENT_SCOPE)
endfunction()

find_adplug_source(nuked_opl_c)
if(NOT nuked_opl_c)
  message(STATUS "Fetching Debian's source package adplug for the FM chip's core")
  file(MAKE_DIRECTORY ${INTRO_ADPLUG_SOURCE_DIR})
  execute_process(COMMAND apt-get source --only-source adplug
    WORKING_DIRECTORY ${INTRO_ADPLUG_SOURCE_DIR}
    OUTPUT_FILE ${adplug_source_log} ERROR_FILE ${adplug_source_log}
    RESULT_VARIABLE fetched)
  find_adplug_source(nuked_opl_c)
  if(NOT fetched EQUAL 0 OR NOT nuked_opl_c)
    message(FATAL_ERROR "'apt-get source adplug' failed (see ${adplug_source_log}); "
      "it needs a deb-src entry and dpkg-dev, which tools/setup.sh adds")
  endif()
endif()
get_filename_component(nuked_opl_dir ${nuked_opl_c} DIRECTORY)
message(STATUS "FM chip core: ${nuked_opl_dir}")

# The chip's header where AdPlug installs it, <adplug/nukedopl.h>.
set(nuked_opl_include ${CMAKE_BINARY_DIR}/nuked_opl_include)
configure_file(${nuked_opl_dir}/nukedopl.h ${nuked_opl_include}/adplug/nukedopl.h COPYONLY)

enable_language(C)
add_library(intro_nuked_opl STATIC ${nuked_opl_c})
target_include_directories(intro_nuked_opl PUBLIC ${nuked_opl_include})
# Not ours to debug, and the live sound must keep pace with the show: in a
# debug or sanitized build the core is still compiled optimised and without
# the sanitizers' checks, as Debian builds AdPlug's library.
target_compile_options(intro_nuked_opl PRIVATE
  $<$<CONFIG:Debug>:-O2> $<$<BOOL:${INTRO_SANITIZE}>:-fno-sanitize=all>)
