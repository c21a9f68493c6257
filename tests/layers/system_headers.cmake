# Fails when a file outside platform/ includes a POSIX or Win32 header: every system
# call goes through the platform layer, so that one source builds for Linux and Windows.
#
#   cmake -DSOURCE_DIR=<tree> -P system_headers.cmake
#
# Prints one line per offending include, "<file>:<line>: <header>", and then a count.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The folders of the program; tests and benchmarks drive the system directly.
set(checked_folders registry match engine selection settings folders ui app batch fuzz)

# Files that may still make their own system calls: none.
set(allowed)

set(c_headers "unistd|fcntl|dirent|pwd|grp|termios|signal|poll|spawn|iconv|langinfo|dlfcn|pthread|semaphore|utime|libgen|glob|fnmatch|mntent|syslog|netdb|err|ftw|aio|sched")
set(win_headers "windows|winbase|windef|winnt|winreg|winerror|winioctl|winuser|io|direct|process|shlobj|shellapi|shlwapi|aclapi|sddl|winternl|ntdef|ntstatus|tchar|fileapi|handleapi|synchapi|processthreadsapi|sysinfoapi|errhandlingapi|wchar|conio")
set(pattern "^[ \t]*#[ \t]*include[ \t]*[<\"]((${c_headers}|${win_headers})\\.h|(sys|linux|asm|arpa|netinet|bits)/[^>\"]+)[>\"]")

set(found 0)
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    if(source IN_LIST allowed)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(TOLOWER "${line}" lowered)
      if(lowered MATCHES "${pattern}")
        message("${source}:${number}: ${CMAKE_MATCH_1}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} system header include(s) outside platform/")
endif()
message("no system header outside platform/")
