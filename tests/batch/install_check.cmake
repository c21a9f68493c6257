# Installs the batch tool's part of the build into PREFIX and checks that the program,
# the manual page and the bash completion land where users and their shells look.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component batch
                        --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/quillforge-batch share/man/man1/quillforge-batch.1
             share/bash-completion/completions/quillforge-batch)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/man/man1/quillforge-batch.1" page)
if(NOT page MATCHES "^\\.TH QUILLFORGE\\\\-BATCH 1")
  message(FATAL_ERROR "the installed manual page does not begin with its title line")
endif()
file(REMOVE_RECURSE "${PREFIX}")
