# What `cmake --install` lays out under the prefix, as a Debian system keeps
# a game or a demo: the program in games/ (Debian's /usr/games, beside every
# other game and demo), its manual in section 6, a desktop entry that opens
# the window, the icon in the hicolor theme, AppStream metadata, and the
# licence and notices. Everything the program shows is compiled into it, so
# nothing else is installed and nothing is read from the build at run time.
#
# Installed, the program goes by a longer name than the build's `intro`:
# section 6 of every Debian system with the manual pages already has an
# intro(6), the introduction to the section, and a command's manual must go
# by the command's name. The documents' folder is named after it too, as the
# package that installs them is.
set(INTRO_COMMAND textmode-intro CACHE STRING "The name the program is installed under")
include(GNUInstallDirs)
set(INTRO_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, under the prefix")
install(PROGRAMS $<TARGET_FILE:intro> DESTINATION ${INTRO_INSTALL_GAMESDIR} RENAME ${INTRO_COMMAND})

# The manual, under the installed name, its version from project().
string(TOUPPER ${INTRO_COMMAND} INTRO_COMMAND_TITLE)
set(manual ${CMAKE_CURRENT_BINARY_DIR}/${INTRO_COMMAND}.6)
configure_file(intro.6.in ${manual} @ONLY)
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The desktop entry runs the program by its full path, which is known only
# once the install names its prefix (cmake --install --prefix).
set(desktop_entry ${CMAKE_CURRENT_BINARY_DIR}/${INTRO_APP_ID}.desktop)
install(CODE "
  set(INTRO_APP_ID ${INTRO_APP_ID})
  set(INTRO_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${INTRO_INSTALL_GAMESDIR}/${INTRO_COMMAND}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/intro.desktop.in\" \"${desktop_entry}\" @ONLY)
")
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${INTRO_APP_ID}.metainfo.xml)
configure_file(intro.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the globe of the fourth scene, on the tick where the whole of it
# faces the viewer, taken from the program's own headless run as a text page
# and drawn by icon_maker (tools/icon/) as the monitor shows it, the space
# around it transparent.
set(icon_tick 8500)
set(icon_rectangle 8,0,64,50)  # half-block pixels: the globe spans columns 8 to 71
set(icon_background 0)          # black
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icon_page ${icon_dir}/globe.page)
add_custom_command(OUTPUT ${icon_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  # The console's text goes nowhere: only the page is wanted.
  COMMAND sh -c "exec \"$0\" \"$@\" >/dev/null" $<TARGET_FILE:intro>
          --headless --sound off --ticks ${icon_tick} --screen-at ${icon_tick}:${icon_page}
  DEPENDS intro
  COMMENT "Taking the icon's frame from the show"
  VERBATIM)
set(icon_files ${icon_dir}/scalable/apps/${INTRO_APP_ID}.svg)
set(icon_arguments ${icon_files})
set(icon_folders ${icon_dir}/scalable/apps)
foreach(size ${icon_sizes})
  set(png ${icon_dir}/${size}x${size}/apps/${INTRO_APP_ID}.png)
  list(APPEND icon_files ${png})
  list(APPEND icon_arguments ${size}:${png})
  list(APPEND icon_folders ${icon_dir}/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folders}
  COMMAND icon_maker ${icon_page} ${icon_rectangle} ${icon_background} ${icon_arguments}
  DEPENDS icon_maker ${icon_page}
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor FILES_MATCHING
  PATTERN "*.png" PATTERN "*.svg")

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${INTRO_COMMAND})
