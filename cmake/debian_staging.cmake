# Run by CPack over the staged files of each package, before it packs them: every
# manual page is compressed with gzip -9n, as Debian's policy wants.
file(GLOB_RECURSE qf_pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[0-9]")
message(STATUS "staging: ${CPACK_TEMPORARY_DIRECTORY} ${qf_pages}")
foreach(page IN LISTS qf_pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed: ${status}")
  endif()
endforeach()
