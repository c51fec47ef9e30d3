# The program as a Linux desktop citizen: tests of the command lines, install rules,
# launcher, icons, metainfo, man pages and the Debian package.

if(TARNWELL_BUILD_TESTS AND TARGET test_cli)
  # The command-line tests run both programs and read the JSON they print. The
  # sanitizer build leaves the window out (scripts/sanitize.sh skips its one test).
  add_dependencies(test_cli tarnwell-cli)
  if(NOT TARNWELL_SANITIZE)
    add_dependencies(test_cli tarnwell)
  endif()
  target_link_libraries(test_cli PRIVATE nlohmann_json::nlohmann_json)
  # The report's writer is tested in-process against the JSON library's own output.
  target_sources(test_cli PRIVATE src/cli/CheckReport.cpp src/cli/TerminalText.cpp)
endif()

# ---- install layout ----------------------------------------------------------
# <prefix>/bin                               tarnwell, tarnwell-cli
# <prefix>/<libdir>/tarnwell/plugins         the sample plug-ins (*.so)
# <prefix>/share/tarnwell                    languages/, help/, the default new-mail sound
# <prefix>/share/applications                the launcher
# <prefix>/share/icons/hicolor/*/apps        the icon (SVG and PNG sizes)
# <prefix>/share/metainfo                    AppStream metainfo
# <prefix>/share/man/man1                    tarnwell(1), tarnwell-cli(1)
# <prefix>/lib/systemd/user                  tarnwell-check.service and .timer (the scheduled headless check)
# <prefix>/share/doc/tarnwell                copyright, changelog.gz; COPYING outside /usr
# The programs find their shipped files relative to their own folder, so the tree
# also works from a DESTDIR or an unpacked package.
include(GNUInstallDirs)
set(TARNWELL_APP_ID org.tarnwell.Tarnwell)
set(TARNWELL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tarnwell)
set(TARNWELL_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/tarnwell/plugins)
file(RELATIVE_PATH TARNWELL_REL_DATADIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TARNWELL_INSTALL_DATADIR})
file(RELATIVE_PATH TARNWELL_REL_PLUGINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TARNWELL_INSTALL_PLUGINDIR})
set_property(SOURCE src/platform/Folders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  TARNWELL_INSTALLED_DATADIR="${TARNWELL_REL_DATADIR}"
  TARNWELL_INSTALLED_PLUGINDIR="${TARNWELL_REL_PLUGINDIR}")

install(TARGETS tarnwell tarnwell-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(plugin ${SAMPLE_PLUGIN_TARGETS})
  if(NOT plugin MATCHES "^testplugin_")
    install(TARGETS ${plugin} LIBRARY DESTINATION ${TARNWELL_INSTALL_PLUGINDIR})
  endif()
endforeach()
install(DIRECTORY languages help DESTINATION ${TARNWELL_INSTALL_DATADIR})
file(GLOB TARNWELL_SOUNDS ${CMAKE_SOURCE_DIR}/sounds/*.wav)
if(TARNWELL_SOUNDS)
  install(FILES ${TARNWELL_SOUNDS} DESTINATION ${TARNWELL_INSTALL_DATADIR})
  file(COPY ${TARNWELL_SOUNDS} DESTINATION ${CMAKE_BINARY_DIR}/bin)
endif()
install(FILES desktop/${TARNWELL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${TARNWELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# systemd's user units live under lib/ of the prefix (never the multiarch libdir): /usr/lib
# and /usr/local/lib are both on its search path. The service names tarnwell-cli without
# a folder, found on systemd's fixed executable path under either prefix.
install(FILES desktop/systemd/tarnwell-check.service desktop/systemd/tarnwell-check.timer
        DESTINATION lib/systemd/user)
install(FILES desktop/icons/tarnwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES desktop/icons/tarnwell-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tarnwell.png)
endforeach()

# The maintainer and upstream contact, defined once: the package's Maintainer field,
# Upstream-Contact in debian/copyright and the changelog's trailer line come from it.
# A placeholder until the project has a real address; a packager may set it with -D.
set(TARNWELL_MAINTAINER "Tarnwell developers <tarnwell@example.org>" CACHE STRING
    "Name and address of the package's maintainer")
configure_file(desktop/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(desktop/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)

# Man pages and the package's documents, compressed as Debian wants them (gzip -9n).
find_program(GZIP_PROGRAM gzip)
set(TARNWELL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwell)
set(TARNWELL_GZ_FILES)
foreach(page tarnwell.1 tarnwell-cli.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/desktop/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/desktop/man/${page} VERBATIM)
  list(APPEND TARNWELL_GZ_FILES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/man/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
list(APPEND TARNWELL_GZ_FILES ${CMAKE_BINARY_DIR}/man/changelog.gz)
add_custom_target(tarnwell_docs ALL DEPENDS ${TARNWELL_GZ_FILES})
install(FILES ${CMAKE_BINARY_DIR}/man/changelog.gz ${CMAKE_BINARY_DIR}/debian/copyright
        DESTINATION ${TARNWELL_DOC_DIR})
# The licence text (COPYING) goes beside the copyright file, except into /usr: there the
# distribution's package ships its own copy once for all (Debian's copyright file points
# to /usr/share/common-licenses/GPL-3), and a second one would be an extra licence file.
# Decided at install time, so the Debian package (prefix /usr) leaves it out while
# `cmake --install build --prefix /usr/local` installs it.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/COPYING\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TARNWELL_DOC_DIR}\")
  endif()")

# ---- the Debian package: cpack -G DEB ------------------------------------------
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNWELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POP3 mail checker and spam filter for the system tray")
# The summary above is the synopsis; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwell checks one or more POP3 mailboxes on a schedule and shows the
headers of what waits on each server before the mail client downloads it.
Allow and block lists, rules and challenge mails keep spam on the server.
New mail is announced by desktop notifications and sounds.

tarnwell-cli checks the same accounts without a window, for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Subjects and senders in Chinese, Japanese or Korean need a font that has their
# characters; without one they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

if(TARNWELL_BUILD_TESTS AND TARGET test_install)
  # The install tests install this build tree and package it: everything shipped is built first.
  add_dependencies(test_install tarnwell tarnwell-cli tarnwell_docs)
  foreach(plugin ${SAMPLE_PLUGIN_TARGETS})
    if(NOT plugin MATCHES "^testplugin_")
      add_dependencies(test_install ${plugin})
    endif()
  endforeach()
endif()
