# The Debian package: `cmake --build build --target package` (CPack's DEB generator) makes
# voltara_<version>_<arch>.deb from the install rules, under /usr, with stripped programs, the
# dependencies dpkg-shlibdeps computes from them, the copyright file, the changelog and the manual
# pages. Included after every install rule of the project.
include(GNUInstallDirs)

set(VOLTARA_PACKAGE_MAINTAINER "Orlent <packages@orlent.example.org>" CACHE STRING
  "Maintainer named in the Debian package")
set(VOLTARA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/resources/debian)
set(VOLTARA_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/voltara)

# Manual pages and the changelog ship compressed with gzip -9n: no name and no time stamp inside, so
# a rebuild gives the same bytes.
find_program(VOLTARA_GZIP gzip REQUIRED)
function(voltara_gzip_file source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VOLTARA_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# The changelog's newest entry names the version being built; a release updates both together. The
# version has no Debian revision (Voltara is its own upstream), so the changelog is changelog.gz.
file(STRINGS ${VOLTARA_PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^voltara \\(${PROJECT_VERSION}\\) ")
  message(WARNING "resources/debian/changelog does not start with an entry for ${PROJECT_VERSION}: "
    "add one before making a package")
endif()

set(VOLTARA_PACKAGE_FILES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/man)
voltara_gzip_file(${VOLTARA_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
list(APPEND VOLTARA_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${VOLTARA_PACKAGING_DIR}/copyright
  DESTINATION ${VOLTARA_PACKAGE_DOCDIR})

# Every manual page in resources/man/ (name.section) goes to its section.
file(GLOB manpages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/*.[1-8])
foreach(page ${manpages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section ${name})
  voltara_gzip_file(${page} ${CMAKE_BINARY_DIR}/package/man/${name}.gz)
  list(APPEND VOLTARA_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/package/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(voltara_package_files ALL DEPENDS ${VOLTARA_PACKAGE_FILES})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voltara)
set(CPACK_PACKAGE_VENDOR Orlent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VOLTARA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${VOLTARA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "battery monitor for the system tray")
# Paragraphs are separated by an empty line; CPack writes them in the control file's form. No double
# quotes or semicolons: CPack's lists mangle them on the way to the control file.
set(CPACK_PACKAGE_DESCRIPTION [=[
Voltara shows a laptop's battery in the system tray: the charge or the time
remaining inside a battery icon that turns red when the battery runs low. A
click opens a window with the charge, the battery's health, its cycle count,
temperature and power draw, and the time remaining or until full.

While it runs, Voltara records the battery once a minute in a local SQLite
history and draws it as charts of power, charge and health. It warns when the
battery runs low and when charging reaches a chosen level. Its commands
voltara status and voltara history print the same for scripts, and
voltara-widget shows the battery in a small window on the desktop.]=])

set(CPACK_DEBIAN_PACKAGE_NAME voltara)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VOLTARA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VOLTARA_HOMEPAGE_URL})
# The libraries the programs link come from dpkg-shlibdeps. libcanberra is opened only when the first
# alert sound plays, so no program links it: without it the alerts are silent.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pkexec runs the charge-limit helper; without it the limit can still be read and set through UPower.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra0, pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sound-theme-freedesktop")

include(CPack)
