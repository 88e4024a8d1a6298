# The core's layers, each a static library of its own folder, and the proof that none of
# them reaches the toolkit.
#
#   text      cp1251, the folds and the wildcard mask, the HTML sanitizer, HTML to text
#   platform  the interfaces the core talks through (page view, settings store, clipboard,
#             message box, search prompt, clock), their in-memory variants, plain Linux calls
#   bases     records, discovery, header values, opening a base           (on text)
#   render    pages and their frames, the filter, the information page    (on bases, platform)
#   viewer    reading, search, settings, favourites, the library          (on render)
#
# The folders a layer may include from are listed in CheckLayers.cmake, which the tests run.

# pestrel_add_layer(NAME SOURCES... [LINKS target...]): one layer of the core. It sees the
# source tree and the generated headers, and links only the layers (and libraries) named.
function(pestrel_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE pestrel_warnings)
  set_property(GLOBAL APPEND PROPERTY PESTREL_CORE_LAYERS ${name})
endfunction()

# Everything `target` links, directly or through the libraries it links.
function(_pestrel_collect_links target out)
  set(_seen ${${out}})
  foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_links ${target} ${_property})
    if(NOT _links)
      continue()
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(_link IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_link})
      if(TARGET ${_link})
        _pestrel_collect_links(${_link} _seen)
      endif()
    endforeach()
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Stops the configuration when any layer of the core links Qt, directly or through another
# library: the core must build and run without the toolkit.
function(pestrel_check_core_without_qt)
  get_property(_layers GLOBAL PROPERTY PESTREL_CORE_LAYERS)
  foreach(_layer IN LISTS _layers)
    set(_links)
    _pestrel_collect_links(${_layer} _links)
    foreach(_link IN LISTS _links)
      if(_link MATCHES "Qt")
        message(FATAL_ERROR "${_layer} must not link Qt (found ${_link})")
      endif()
    endforeach()
  endforeach()
endfunction()
