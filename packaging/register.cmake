# The last step of "cmake --install": tells the desktop about the new desktop entry, file
# type and icons by bringing its caches up to date, with the tools that are there. Only for
# an install into a real prefix: a staged one (DESTDIR, which the package build uses too)
# leaves the caches to the package manager's triggers on the system it is installed on.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

set(_data "${CMAKE_INSTALL_PREFIX}/${PESTREL_DATADIR}")

function(pestrel_refresh tool)
  find_program(_tool_path ${tool} NO_CACHE)
  if(NOT _tool_path)
    message(STATUS "${tool} not found; its cache is left as it was")
    return()
  endif()
  execute_process(COMMAND ${_tool_path} ${ARGN} RESULT_VARIABLE _result)
  list(GET ARGN -1 _folder)
  if(_result EQUAL 0)
    message(STATUS "Updated with ${tool}: ${_folder}")
  else()
    message(WARNING "${tool} ${ARGN} failed (${_result})")
  endif()
endfunction()

pestrel_refresh(update-mime-database "${_data}/mime")
pestrel_refresh(update-desktop-database -q "${_data}/applications")
# A theme that has an icon cache ignores icons newer than the cache until it is rebuilt.
if(EXISTS "${_data}/icons/hicolor/icon-theme.cache")
  pestrel_refresh(gtk-update-icon-cache -q -t -f "${_data}/icons/hicolor")
endif()
