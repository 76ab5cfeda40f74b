# What `make install` puts on the system, and the Debian package CPack builds of it
# (`make package`): the program, its manual page, the completion scripts for bash, zsh and
# fish, and, in the package alone, its copyright, changelog and lintian overrides.
include(GNUInstallDirs)
option(GRADES_PACKAGE "Install what the Debian package holds besides the program (make package)" OFF)

install(TARGETS grades RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page compressed, as Debian keeps them (and man reads them anywhere).
set(GRADES_MANUAL_GZ ${CMAKE_BINARY_DIR}/grades.1.gz)
add_custom_command(
  OUTPUT ${GRADES_MANUAL_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/grades.1 > ${GRADES_MANUAL_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/grades.1
  VERBATIM)
add_custom_target(grades_manual ALL DEPENDS ${GRADES_MANUAL_GZ})
install(FILES ${GRADES_MANUAL_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Each shell's completion, written by the program itself from its command table, where
# that shell looks for the completions of packages.
set(GRADES_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completion)
set(GRADES_COMPLETIONS
    "bash|grades.bash|${CMAKE_INSTALL_DATADIR}/bash-completion/completions|grades"
    "zsh|_grades|${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions|_grades"
    "fish|grades.fish|${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d|grades.fish")
set(GRADES_COMPLETION_FILES)
foreach(entry IN LISTS GRADES_COMPLETIONS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 shell)
  list(GET parts 1 file)
  list(GET parts 2 destination)
  list(GET parts 3 name)
  add_custom_command(
    OUTPUT ${GRADES_COMPLETION_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GRADES_COMPLETION_DIR}
    COMMAND grades completion ${shell} > ${GRADES_COMPLETION_DIR}/${file}
    DEPENDS grades
    VERBATIM)
  list(APPEND GRADES_COMPLETION_FILES ${GRADES_COMPLETION_DIR}/${file})
  install(FILES ${GRADES_COMPLETION_DIR}/${file} DESTINATION ${destination} RENAME ${name})
endforeach()
add_custom_target(grades_completions ALL DEPENDS ${GRADES_COMPLETION_FILES})

if(NOT GRADES_PACKAGE)
  return()
endif()

set(GRADES_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${GRADES_CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${GRADES_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(grades_changelog ALL DEPENDS ${GRADES_CHANGELOG_GZ})
install(FILES packaging/copyright ${GRADES_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/grades)
# Why lintian's two errors about static linking are expected.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME grades)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grades)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The grades developers <grades@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The bash completion is installed for bash-completion to load on demand.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "record of the classes taken, with credits and grade point average")
set(CPACK_PACKAGE_DESCRIPTION
    "grades is a full-screen terminal program in which a student keeps the
record of every class taken, semester by semester, and gets the total number
of credits and the grade point average: a DOS text-screen program carried into
today's terminals, with the same screens, keys, colours and binary data file.

Beside the screens, commands report the figures per semester (as text, CSV,
JSON or an SVG picture), try changes that are never saved, find the average
still needed for a target, check the record, and export and import it as CSV
or JSON.")

# Linked statically, the program has no shared libraries for dpkg-shlibdeps to find.
# What it still takes from the system: the terminal descriptions (ncurses-base, an
# essential package) and, in a locale whose character set is not UTF-8, the C library's
# character-set converters, which a static program loads from the libc6 of the very
# glibc version it was linked with.
if(GRADES_STATIC AND NOT GRADES_SANITIZE)
  execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE glibc
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE glibc_found)
  if(NOT glibc_found EQUAL 0 OR NOT glibc MATCHES "^glibc ([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "the package needs the version of glibc: getconf GNU_LIBC_VERSION")
  endif()
  math(EXPR glibc_next "${CMAKE_MATCH_2} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}), libc6 (<< ${CMAKE_MATCH_1}.${glibc_next})")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
