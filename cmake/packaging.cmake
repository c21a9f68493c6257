# The Debian packages, made by CPack (cpack -G DEB in the build folder, or
# scripts/package.sh):
#   quillforge-batch  the batch tool, its manual page and bash completion; no Qt
#   quillforge        the window, its help, manual page, desktop entry, icon and
#                     AppStream metadata; depends on quillforge-batch of its version
# Each holds its copyright file and the changelog under /usr/share/doc/PACKAGE/.
# A new version needs an entry at the top of packaging/changelog and a release in the
# AppStream metadata; scripts/check-packages.sh checks both.
include(GNUInstallDirs)

set(QF_PACKAGE_CONTACT "Quillforge authors <quillforge@example.org>" CACHE STRING
    "The maintainer the packages name")
set(QF_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages' version")

# changelog.Debian.gz, compressed as Debian wants it: at the highest level, without
# the file's name and time, so that the same changelog gives the same bytes.
set(qf_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${qf_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(quillforge-changelog ALL DEPENDS ${qf_changelog_gz})

set(qf_components batch)
if(QF_BUILD_GUI)
  list(APPEND qf_components window)
endif()
foreach(component IN LISTS qf_components)
  if(component STREQUAL "batch")
    set(package quillforge-batch)
  else()
    set(package quillforge)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright-${package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright
          COMPONENT ${component})
  install(FILES ${qf_changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillforge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QF_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VENDOR "the Quillforge authors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL ${qf_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The programs go in stripped and the manual pages compressed, as in every Debian
# package (cmake/debian_staging.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_staging.cmake)
set(CPACK_QF_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QF_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE quillforge)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_BATCH_PACKAGE_NAME quillforge-batch)
set(CPACK_DEBIAN_BATCH_DESCRIPTION "same text changes in many files at once, from a terminal
quillforge-batch applies an ordered list of edits (replace a text with another,
add a text to the start or the end of every line, or of the whole file) to
every file that matches a filter in a folder, or to the files it is given,
rewriting them in place. It shows the changes as a unified diff first when
asked, keeps each run so that it can be undone, and settles a run cut short.

This package holds the batch tool, its manual page and its bash completion.
It needs no graphical library.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quillforge)
set(CPACK_COMPONENT_WINDOW_DEPENDS batch)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "same text changes in many files at once, in a window
Quillforge gathers the files that match a filter such as *.htm; *.html in a
folder, with or without its subfolders, and applies an ordered list of edits
to every one of them: replace a text with another, add a text to the start or
the end of every line, or of the whole file. It previews the changes as a
diff, keeps each run so that it can be undone, and settles a run cut short.

This package holds the window, its help, its desktop entry and icon. The batch
tool is in quillforge-batch.")

include(CPack)
