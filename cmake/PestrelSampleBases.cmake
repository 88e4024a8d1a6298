# pestrel_append_sample_bases(TARGET): the sample bases (data/bases) go after the image of the
# program TARGET once it is linked, with psl; a change of a base relinks it. Linking again
# gives a file without them, so they are appended after every link (and strip would remove
# them, so the install appends them again after its strip). Sets PESTREL_APPENDED_BASES in
# the caller to the bases appended; empty when there are none (or no psl) to append.
function(pestrel_append_sample_bases target)
  get_property(_bases GLOBAL PROPERTY PESTREL_SAMPLE_BASES)
  if(NOT (TARGET psl AND TARGET sample_bases AND _bases))
    set(PESTREL_APPENDED_BASES "" PARENT_SCOPE)
    return()
  endif()
  add_dependencies(${target} psl sample_bases)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_bases})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:psl> append $<TARGET_FILE:${target}> ${_bases}
    COMMENT "Appending the sample bases to ${target}"
    VERBATIM)
  set(PESTREL_APPENDED_BASES ${_bases} PARENT_SCOPE)
endfunction()
