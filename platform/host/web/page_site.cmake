# Makes the site: every file of the page in OUT_DIR under a name that carries
# a hash of its content (intro.3f2a1c9e.wasm), so that a cache may keep it
# for a year and a new version never mixes with an old one, except
# index.html, the one name that stays; beside each file its .br and .gz, as
# static servers serve them precompressed.
#   cmake "-DFILES=path;name=path;..." -DOUT_DIR=... -DBROTLI=... -DGZIP=... [-DPAGE_URL=...]
#         -P page_site.cmake
#
# A file is served as its path's name, or as `name` when given. In the text
# files (HTML, script, style, manifest) a quoted "./NAME" names a file of the
# site and becomes its hashed name, and a quoted "size of ./NAME" becomes
# that file's size in bytes; a file is hashed after the files it names. With
# PAGE_URL (where the site will be, https://example.org/intro/) the tags that
# a shared link's preview reads name their image by its full address.
cmake_minimum_required(VERSION 3.25)
set(text_extensions .html .js .css .webmanifest)
set(uncompressed_extensions .png)

set(names)
foreach(item ${FILES})
  if(item MATCHES "^([^=]+)=(.+)$")
    set(name ${CMAKE_MATCH_1})
    set(path_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  else()
    get_filename_component(name ${item} NAME)
    set(path_${name} ${item})
  endif()
  list(APPEND names ${name})
endforeach()

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})

# Writes `name` (whose text, for a text file, is in `text`) under its hashed
# name, and sets hashed_NAME.
function(publish name text)
  get_filename_component(extension ${name} LAST_EXT)
  get_filename_component(stem ${name} NAME_WLE)
  set(staged ${OUT_DIR}/.staged)
  if(extension IN_LIST text_extensions)
    file(WRITE ${staged} "${text}")
  else()
    file(COPY_FILE ${path_${name}} ${staged})
  endif()
  if(name STREQUAL "index.html")
    set(published ${name})
  else()
    file(SHA256 ${staged} hash)
    string(SUBSTRING ${hash} 0 8 hash)
    set(published ${stem}.${hash}${extension})
  endif()
  file(RENAME ${staged} ${OUT_DIR}/${published})
  set(hashed_${name} ${published} PARENT_SCOPE)
  file(SIZE ${OUT_DIR}/${published} size)
  set(size_${name} ${size} PARENT_SCOPE)
endfunction()

# The names that `text` refers to.
function(references text out)
  set(found)
  foreach(other ${names})
    foreach(form "\"./${other}\"" "'./${other}'" "\"size of ./${other}\"" "'size of ./${other}'")
      string(FIND "${text}" "${form}" at)
      if(at GREATER -1)
        list(APPEND found ${other})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(waiting ${names})
while(waiting)
  set(progress FALSE)
  foreach(name ${waiting})
    get_filename_component(extension ${name} LAST_EXT)
    set(text "")
    set(ready TRUE)
    if(extension IN_LIST text_extensions)
      file(READ ${path_${name}} text)
      references("${text}" named)
      foreach(other ${named})
        if(NOT DEFINED hashed_${other})
          set(ready FALSE)
        endif()
      endforeach()
      if(ready)
        foreach(other ${named})
          foreach(quote "\"" "'")
            string(REPLACE "${quote}size of ./${other}${quote}" "${quote}${size_${other}}${quote}" text "${text}")
            string(REPLACE "${quote}./${other}${quote}" "${quote}./${hashed_${other}}${quote}" text "${text}")
          endforeach()
        endforeach()
        if(name STREQUAL "index.html" AND PAGE_URL)
          string(REGEX REPLACE "(<meta (property=\"og:|name=\"twitter:)[a-z:]+\" content=\")\\./" "\\1${PAGE_URL}"
                 text "${text}")
        endif()
      endif()
    endif()
    if(ready)
      publish(${name} "${text}")
      list(REMOVE_ITEM waiting ${name})
      set(progress TRUE)
    endif()
  endforeach()
  if(NOT progress)
    message(FATAL_ERROR "These files name each other in a circle: ${waiting}")
  endif()
endwhile()

foreach(name ${names})
  get_filename_component(extension ${name} LAST_EXT)
  if(extension IN_LIST uncompressed_extensions)
    continue()
  endif()
  set(file ${OUT_DIR}/${hashed_${name}})
  execute_process(COMMAND ${BROTLI} --best --keep --force --output=${file}.br ${file} RESULT_VARIABLE brotli_status)
  execute_process(COMMAND ${GZIP} -9 --no-name --keep --force ${file} RESULT_VARIABLE gzip_status)
  if(NOT brotli_status EQUAL 0 OR NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "${hashed_${name}} could not be compressed")
  endif()
endforeach()
