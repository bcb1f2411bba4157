# What `cmake --install` puts beside the programs (the manual pages, the licence and the
# changelog, compressed as Debian wants them), and the Debian package that `make package`
# builds from the same install rules with CPack.

find_program(ZORABEL_GZIP gzip REQUIRED)

# zorabel_install_gzipped(SOURCE NAME DESTINATION): SOURCE compressed as NAME.gz with
# `gzip -9n` (no name and no time stamp, so the same source gives the same bytes).
function(zorabel_install_gzipped source name destination)
  set(staged ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(
    OUTPUT ${staged}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
    COMMAND ${ZORABEL_GZIP} -9nf ${staged}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(gzip_${target} ALL DEPENDS ${staged}.gz)
  install(FILES ${staged}.gz DESTINATION ${destination})
endfunction()

foreach(page zorabel.1 zorabel-replay.1 rndtool.1)
  zorabel_install_gzipped(${CMAKE_SOURCE_DIR}/man/${page} ${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(ZORABEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zorabel)
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${ZORABEL_DOC_DIR})
# A package whose version has no Debian revision is native, and its changelog is
# changelog.gz.
zorabel_install_gzipped(${CMAKE_SOURCE_DIR}/debian/changelog changelog ${ZORABEL_DOC_DIR})

# The package's version is the project's; its changelog must have an entry for it.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog ZORABEL_CHANGELOG_TOP LIMIT_COUNT 1)
string(REPLACE "." "\\." ZORABEL_VERSION_PATTERN ${PROJECT_VERSION})
if(NOT ZORABEL_CHANGELOG_TOP MATCHES "^zorabel \\(${ZORABEL_VERSION_PATTERN}\\) ")
  message(FATAL_ERROR "debian/changelog begins with '${ZORABEL_CHANGELOG_TOP}', not with an "
    "entry for version ${PROJECT_VERSION}: add one")
endif()

# The Debian package, for Linux builds only; other targets pack their programs their own way.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZORABEL developers")
set(CPACK_PACKAGE_CONTACT "The ZORABEL developers <zorabel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen, keyboard-driven reader for one book")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "zorabel shows the book tomarind.rnd in the terminal, on a screen of 80 by 25\n"
  "cells in the colours of a PC text display: pick a section in the contents\n"
  "menu and read twenty lines at a time. A sample book is included.\n"
  "\n"
  "zorabel-replay runs the same program on a scripted machine and prints every\n"
  "screen and tone as JSON lines; rndtool makes, unpacks and checks book files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The reader's packed relocations need the C library that reads them, which dpkg-shlibdeps
# does not see: it goes by symbols.
if(ZORABEL_PACKED_RELOCATIONS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
endif()
# The sound library is opened at the first tone; without it every tone rings the bell.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
