# Installation into the standard layout, and the Debian packages built by CPack, one a part:
#   common    sonavell-common  what both programs use: their shared libraries, the network and
#                              web console modules, the alert sound and the music, with
#                              GStreamer and mp3val
#   window    sonavell         the window program with its calendar and print modules, desktop
#                              entry, metainfo and icons (Qt Widgets, X11, fonts)
#   service   sonavelld        the player without a window and its user unit: Qt Core and D-Bus
include(GNUInstallDirs)

if(TARGET sonavell)
  install(TARGETS sonavell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
endif()
if(TARGET sonavelld)
  install(TARGETS sonavelld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
  # The user service: systemctl --user enable --now sonavelld
  install(FILES packaging/sonavelld.service DESTINATION lib/systemd/user COMPONENT service)
endif()
# The program's modules, in its private folder under the multiarch library folder
# (/usr/lib/x86_64-linux-gnu/sonavell): no other program links them, so the dynamic linker's
# cache never needs to know them. The program looks for them there, relative to its bin folder.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(SONAVELL_MODULE_DESTINATION lib/${CMAKE_LIBRARY_ARCHITECTURE}/sonavell)
else()
  set(SONAVELL_MODULE_DESTINATION lib/sonavell)
endif()
if(TARGET sonavell_runtime)
  target_compile_definitions(sonavell_runtime PUBLIC SONAVELL_MODULE_FOLDER="${SONAVELL_MODULE_DESTINATION}")
endif()
# The shared libraries of both programs and of the modules live there too, found through the
# run path: the programs' relative to their bin folder, the modules' their own folder.
foreach(library sonavell_core sonavell_exchange sonavell_runtime)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION} COMPONENT common NAMELINK_SKIP)
  endif()
endforeach()
file(RELATIVE_PATH SONAVELL_BIN_TO_MODULES /${CMAKE_INSTALL_BINDIR} /${SONAVELL_MODULE_DESTINATION})
foreach(target sonavell sonavelld)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${SONAVELL_BIN_TO_MODULES}")
  endif()
endforeach()
foreach(target sonavell_exchange sonavell_runtime sonavell_network sonavell_calendar sonavell_print sonavell_web sonavell_mqtt)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()
if(TARGET sonavell_network)
  install(TARGETS sonavell_network LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION} COMPONENT common)
endif()
foreach(module sonavell_calendar sonavell_print)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION} COMPONENT window)
  endif()
endforeach()
if(TARGET sonavell_web)
  install(TARGETS sonavell_web LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION} COMPONENT common)
endif()
if(TARGET sonavell_mqtt)
  install(TARGETS sonavell_mqtt LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION} COMPONENT common)
endif()

# The program's own data: found from the program's location (share/sonavell beside bin/).
set(SONAVELL_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/sonavell)
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/chord.wav)
  install(FILES resources/chord.wav DESTINATION ${SONAVELL_DATA_DESTINATION} COMPONENT common)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/music)
  install(DIRECTORY resources/music DESTINATION ${SONAVELL_DATA_DESTINATION} COMPONENT common)
endif()

install(FILES packaging/org.sonavell.Sonavell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
install(FILES packaging/org.sonavell.Sonavell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

file(GLOB SONAVELL_ICON_SIZES RELATIVE ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
  ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*)
foreach(size ${SONAVELL_ICON_SIZES})
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/sonavell.png)
    install(FILES resources/icons/hicolor/${size}/sonavell.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps COMPONENT window)
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/sonavell.svg)
    install(FILES resources/icons/hicolor/${size}/sonavell.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps COMPONENT window)
  endif()
endforeach()

# Documentation Debian expects of every package: the copyright, the changelog (compressed, as
# policy asks) in each package's own folder, and a manual page for each program.
set(SONAVELL_GENERATED_DOCS ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${SONAVELL_GENERATED_DOCS})
find_program(GZIP_PROGRAM gzip REQUIRED)
function(sonavell_gzip source installed_name output_variable)
  set(output ${SONAVELL_GENERATED_DOCS}/${installed_name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "${installed_name}" target)
  add_custom_target(doc_${target} ALL DEPENDS ${output})
  set(${output_variable} ${output} PARENT_SCOPE)
endfunction()
sonavell_gzip(packaging/changelog changelog SONAVELL_CHANGELOG_GZ)
set(SONAVELL_PACKAGES common:sonavell-common window:sonavell)
if(TARGET sonavelld)
  list(APPEND SONAVELL_PACKAGES service:sonavelld)
endif()
foreach(pair ${SONAVELL_PACKAGES})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES packaging/copyright ${SONAVELL_CHANGELOG_GZ}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
sonavell_gzip(packaging/sonavell.1 sonavell.1 SONAVELL_WINDOW_MAN_GZ)
install(FILES ${SONAVELL_WINDOW_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
if(TARGET sonavelld)
  sonavell_gzip(packaging/sonavelld.1 sonavelld.1 SONAVELL_SERVICE_MAN_GZ)
  install(FILES ${SONAVELL_SERVICE_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
endif()

set(SONAVELL_MAINTAINER "Sonavell developers <sonavell@example.org>" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonavell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonavell")
set(CPACK_PACKAGE_CONTACT "${SONAVELL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SONAVELL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(SONAVELL_HOMEPAGE "https://sonavell.example.org/" CACHE STRING "The project's home page, for the packages")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SONAVELL_HOMEPAGE}")
# Libraries are found by dpkg-shlibdeps, for each package its own; the plugins, the tool and
# the font are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own shared libraries come with sonavell-common, which every package depends on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# The installed binaries are stripped; their debug symbols go into a -dbgsym package beside
# each package with binaries (CPack strips them itself when it makes that package).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL common window)
if(TARGET sonavelld)
  list(APPEND CPACK_COMPONENTS_ALL service)
endif()
set(SONAVELL_ABOUT "Sonavell starts the right music at the right minute with nobody at the
keyboard: the bells and timed broadcasts of a school campus, a factory's
breaks, a shop's opening music. It records how every playback ended.")
# The two programs share the plan files and settings; each needs the common parts of exactly
# this build.
set(SONAVELL_COMMON_DEPENDS "sonavell-common (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_COMMON_PACKAGE_NAME sonavell-common)
set(CPACK_DEBIAN_COMMON_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa, mp3val")
# Spoken announcements need the synthesizer; without it a plan's file plays instead.
set(CPACK_DEBIAN_COMMON_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, espeak-ng")
set(CPACK_COMPONENT_COMMON_DESCRIPTION "Plays MP3 music at scheduled minutes - common files
${SONAVELL_ABOUT}

This package holds what the window program and the service share: their
libraries, the network and web console modules, the alert sound and the
built-in music.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME sonavell)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
  "${SONAVELL_COMMON_DEPENDS}, fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "Plays MP3 music at scheduled minutes, unattended
${SONAVELL_ABOUT}

This package holds the window program: its plan lists and dialogs, the
play log, the run sheet with its printing, and holidays from and to
iCalendar files. For a machine without a desktop, install sonavelld.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME sonavelld)
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "${SONAVELL_COMMON_DEPENDS}")
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS "sonavell")
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "Plays MP3 music at scheduled minutes, as a service
${SONAVELL_ABOUT}

This package holds sonavelld, the player without a window, with its
systemd user unit: the same plan files, options and play log as the
window program, for a machine where nobody logs in. It needs no display.")
include(CPack)
