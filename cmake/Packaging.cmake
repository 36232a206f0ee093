# Installation into the standard layout, and the Debian package built by CPack.
include(GNUInstallDirs)

if(TARGET sonavell)
  install(TARGETS sonavell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET sonavelld)
  install(TARGETS sonavelld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The user service: systemctl --user enable --now sonavelld
  install(FILES packaging/sonavelld.service DESTINATION lib/systemd/user)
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
if(TARGET sonavell_network)
  install(TARGETS sonavell_network LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION})
endif()
foreach(module sonavell_calendar sonavell_print)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION})
  endif()
endforeach()
if(TARGET sonavell_web)
  install(TARGETS sonavell_web LIBRARY DESTINATION ${SONAVELL_MODULE_DESTINATION})
endif()

# The program's own data: found from the program's location (share/sonavell beside bin/).
set(SONAVELL_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/sonavell)
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/chord.wav)
  install(FILES resources/chord.wav DESTINATION ${SONAVELL_DATA_DESTINATION})
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/music)
  install(DIRECTORY resources/music DESTINATION ${SONAVELL_DATA_DESTINATION})
endif()

install(FILES packaging/org.sonavell.Sonavell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/org.sonavell.Sonavell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

file(GLOB SONAVELL_ICON_SIZES RELATIVE ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
  ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*)
foreach(size ${SONAVELL_ICON_SIZES})
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/sonavell.png)
    install(FILES resources/icons/hicolor/${size}/sonavell.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/sonavell.svg)
    install(FILES resources/icons/hicolor/${size}/sonavell.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
  endif()
endforeach()

# Documentation Debian expects of every package: the copyright, the changelog (compressed, as
# policy asks), and a manual page for each program.
set(SONAVELL_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonavell)
install(FILES packaging/copyright DESTINATION ${SONAVELL_DOC_DESTINATION})
set(SONAVELL_GENERATED_DOCS ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${SONAVELL_GENERATED_DOCS})
find_program(GZIP_PROGRAM gzip REQUIRED)
function(sonavell_install_gzipped source destination installed_name)
  set(output ${SONAVELL_GENERATED_DOCS}/${installed_name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "${installed_name}" target)
  add_custom_target(doc_${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()
sonavell_install_gzipped(packaging/changelog ${SONAVELL_DOC_DESTINATION} changelog)
sonavell_install_gzipped(packaging/sonavell.1 ${CMAKE_INSTALL_MANDIR}/man1 sonavell.1)
if(TARGET sonavelld)
  sonavell_install_gzipped(packaging/sonavelld.1 ${CMAKE_INSTALL_MANDIR}/man1 sonavelld.1)
endif()

set(SONAVELL_MAINTAINER "Sonavell developers <sonavell@example.org>" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonavell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonavell")
set(CPACK_PACKAGE_CONTACT "${SONAVELL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SONAVELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plays MP3 music at scheduled minutes, unattended")
set(CPACK_PACKAGE_DESCRIPTION "Sonavell starts the right music at the right minute with nobody at the
keyboard: the bells and timed broadcasts of a school campus, a factory's
breaks, a shop's opening music. It records how every playback ended, and
can play as a service without a desktop session.")
set(CPACK_PACKAGE_FILE_NAME "sonavell_${PROJECT_VERSION}_amd64")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries are found by dpkg-shlibdeps; the plugins, the tool and the font are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The installed binaries are stripped; their debug symbols go into a -dbgsym package beside it
# (CPack strips them itself when it makes that package).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa, mp3val, fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
