# RE2, the pattern engine, as the target qf_re2: Debian's libre2-dev on Linux, or the
# build of Debian's source package that the Windows cross build makes (found through
# CMAKE_PREFIX_PATH / QF_RE2_ROOT).
set(QF_RE2_ROOT "" CACHE PATH "Where RE2's include/ and lib/ are, when not on the system")
find_path(QF_RE2_INCLUDE_DIR re2/re2.h HINTS ${QF_RE2_ROOT}/include)
find_library(QF_RE2_LIBRARY NAMES re2 HINTS ${QF_RE2_ROOT}/lib)
if(NOT QF_RE2_INCLUDE_DIR OR NOT QF_RE2_LIBRARY)
  message(FATAL_ERROR "RE2 was not found: install libre2-dev (scripts/install-deps.sh)")
endif()
find_package(Threads REQUIRED)
add_library(qf_re2 INTERFACE)
target_include_directories(qf_re2 SYSTEM INTERFACE ${QF_RE2_INCLUDE_DIR})
target_link_libraries(qf_re2 INTERFACE ${QF_RE2_LIBRARY} Threads::Threads)
