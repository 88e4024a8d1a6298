# Proof that no include runs up a layer: every quoted include of a folder's sources must name
# a header of that folder or of one below it. Run by the tests, or by hand:
#   cmake -DPESTREL_SOURCE_DIR=. -P cmake/CheckLayers.cmake
# An include without a folder (a header beside the source, pestrel_version.h) is always fine.

# Folder, then the folders its sources may include from.
set(_layers
  "text:text"
  "platform:platform"
  "bases:text,bases"
  "render:text,platform,bases,render"
  "viewer:text,platform,bases,render,viewer"
  "qt:text,platform,qt"
  "ui:text,platform,bases,render,viewer,qt,ui"
  "tools/psl:text,platform,bases,render,viewer,tools/psl"
  "web/core:text,platform,bases,render,viewer,web/core"
  "tests/support:text,platform,bases,render,viewer,tests/support")

if(NOT PESTREL_SOURCE_DIR)
  get_filename_component(PESTREL_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(_faults)
set(_checked 0)
foreach(_layer IN LISTS _layers)
  string(REPLACE ":" ";" _parts "${_layer}")
  list(GET _parts 0 _folder)
  list(GET _parts 1 _allowed)
  string(REPLACE "," ";" _allowed "${_allowed}")
  file(GLOB_RECURSE _files RELATIVE ${PESTREL_SOURCE_DIR}
       ${PESTREL_SOURCE_DIR}/${_folder}/*.h ${PESTREL_SOURCE_DIR}/${_folder}/*.cpp)
  foreach(_file IN LISTS _files)
    math(EXPR _checked "${_checked} + 1")
    file(STRINGS ${PESTREL_SOURCE_DIR}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_include IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _header "${_include}")
      if(NOT _header MATCHES "/")
        continue()
      endif()
      set(_fine FALSE)
      foreach(_below IN LISTS _allowed)
        string(LENGTH "${_below}/" _length)
        string(SUBSTRING "${_header}" 0 ${_length} _start)
        if(_start STREQUAL "${_below}/")
          set(_fine TRUE)
        endif()
      endforeach()
      if(NOT _fine)
        list(APPEND _faults "${_file}: includes ${_header}, above ${_folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  string(JOIN "\n  " _list ${_faults})
  message(FATAL_ERROR "Includes that run up a layer:\n  ${_list}")
endif()
message(STATUS "Layers: ${_checked} files, no include runs up a layer")
