# Run by CPack over the staged files of the packages (one folder per package under
# CPACK_TEMPORARY_DIRECTORY), before it packs them, to do what Debian's packaging
# tools do: the programs are stripped of their symbols, debug data and the sections
# that only name the compiler, and every manual page is compressed with gzip -9n.
file(GLOB_RECURSE qf_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")

set(qf_programs ${qf_staged})
list(FILTER qf_programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program IN LISTS qf_programs)
  execute_process(COMMAND "${CPACK_QF_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed: ${status}")
  endif()
endforeach()

set(qf_pages ${qf_staged})
list(FILTER qf_pages INCLUDE REGEX "/share/man/man[0-9]/[^/]+\\.[0-9]$")
foreach(page IN LISTS qf_pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed: ${status}")
  endif()
endforeach()
