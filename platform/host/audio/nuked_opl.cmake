# The FM chip's core: Nuked OPL3 (LGPL-2.1+) as AdPlug carries it, so that
# the native program and the web page run the same code.
#
# Native builds link it from Debian's libadplug-dev: the static libadplug.a
# holds the core as an object of its own that needs nothing but the C
# library, and the linker takes that object alone, so neither AdPlug's
# players nor libbinio nor the shared libstdc++ come with it. A package build
# may fetch nothing, and this needs only an installed package.
#
# The web page compiles the core to WebAssembly, which needs its C source;
# Debian ships that only in the source package, so the web build fetches it
# (apt-get source, which needs a deb-src entry and dpkg-dev; tools/setup.sh
# adds both), at the version of the installed libadplug-dev, so that the page
# compiles the very source of the object the native build links. The package
# is fetched once per build tree; INTRO_ADPLUG_SOURCE_DIR lets a build share
# another's.
include_guard(GLOBAL)

# The version of the installed libadplug-dev's source package: the one whose
# core both builds run.
function(installed_adplug_version result)
  execute_process(COMMAND dpkg-query -W -f=\${source:Version} libadplug-dev
    OUTPUT_VARIABLE version RESULT_VARIABLE queried ERROR_QUIET)
  if(NOT queried EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "The FM chip's core comes from Debian's libadplug-dev, which is not installed")
  endif()
  set(${result} ${version} PARENT_SCOPE)
endfunction()

if(NOT EMSCRIPTEN)
  find_path(ADPLUG_INCLUDE_DIR adplug/nukedopl.h)
  find_library(ADPLUG_STATIC_LIBRARY NAMES libadplug.a)
  if(NOT ADPLUG_INCLUDE_DIR OR NOT ADPLUG_STATIC_LIBRARY)
    message(FATAL_ERROR "The FM chip's core comes from Debian's libadplug-dev (adplug/nukedopl.h, libadplug.a); "
      "install it, or run tools/setup.sh, which does")
  endif()
  add_library(intro_nuked_opl STATIC IMPORTED GLOBAL)
  set_target_properties(intro_nuked_opl PROPERTIES
    IMPORTED_LOCATION ${ADPLUG_STATIC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ADPLUG_INCLUDE_DIR})
  message(STATUS "FM chip core: ${ADPLUG_STATIC_LIBRARY}")
  return()
endif()

set(INTRO_ADPLUG_SOURCE_DIR ${CMAKE_BINARY_DIR}/adplug-source CACHE PATH
  "Where Debian's source package of AdPlug is unpacked for the FM chip's core")
set(adplug_source_log ${INTRO_ADPLUG_SOURCE_DIR}.log)
installed_adplug_version(adplug_version)
# dpkg-source unpacks it into adplug-UPSTREAM, the version without an epoch
# or Debian's revision.
string(REGEX REPLACE "^[0-9]+:" "" adplug_upstream_version ${adplug_version})
string(REGEX REPLACE "-[^-]*$" "" adplug_upstream_version ${adplug_upstream_version})
set(nuked_opl_c ${INTRO_ADPLUG_SOURCE_DIR}/adplug-${adplug_upstream_version}/src/nukedopl.c)

if(NOT EXISTS ${nuked_opl_c})
  message(STATUS "Fetching Debian's source package adplug ${adplug_version} for the FM chip's core")
  file(MAKE_DIRECTORY ${INTRO_ADPLUG_SOURCE_DIR})
  execute_process(COMMAND apt-get source --only-source adplug=${adplug_version}
    WORKING_DIRECTORY ${INTRO_ADPLUG_SOURCE_DIR}
    OUTPUT_FILE ${adplug_source_log} ERROR_FILE ${adplug_source_log}
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS ${nuked_opl_c})
    message(FATAL_ERROR "'apt-get source adplug=${adplug_version}' failed (see ${adplug_source_log}); "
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
