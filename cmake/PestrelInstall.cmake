include(GNUInstallDirs)

# pestrel_install_program(TARGET [APPEND_BASES BASE.psl...])
# Installs a program into the bindir stripped the way Debian strips programs (symbols, and
# the .comment and .note sections that nothing reads), then, when bases are given, appends
# them to the installed file with psl. Strip drops whatever follows the executable image,
# so the bases come after it.
function(pestrel_install_program target)
  cmake_parse_arguments(ARG "" "" "APPEND_BASES" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(_code "
    set(_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
    if(EXISTS \"${CMAKE_STRIP}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\${_installed}\" RESULT_VARIABLE _strip)
      if(NOT _strip EQUAL 0)
        message(FATAL_ERROR \"strip failed on \${_installed}\")
      endif()
    endif()
  ")
  if(ARG_APPEND_BASES)
    string(JOIN "\" \"" _bases_quoted ${ARG_APPEND_BASES})
    string(APPEND _code "
    execute_process(COMMAND \"$<TARGET_FILE:psl>\" append \"\${_installed}\" \"${_bases_quoted}\"
                    RESULT_VARIABLE _append)
    if(NOT _append EQUAL 0)
      message(FATAL_ERROR \"psl append failed on \${_installed}\")
    endif()
    message(STATUS \"Appended the sample bases to \${_installed}\")
  ")
  endif()
  install(CODE "${_code}")
endfunction()
