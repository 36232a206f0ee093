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
# The program looks for its network module in lib/sonavell beside its bin folder.
if(TARGET sonavell_network)
  install(TARGETS sonavell_network LIBRARY DESTINATION lib/sonavell)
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonavell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonavell")
set(CPACK_PACKAGE_CONTACT "Sonavell developers <sonavell@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plays MP3 music at scheduled minutes, unattended")
set(CPACK_PACKAGE_DESCRIPTION "Sonavell starts the right music at the right minute with nobody at the keyboard:\n the bells and timed broadcasts of a school campus, a factory's breaks, a shop's\n opening music, and records how every playback ended.")
set(CPACK_PACKAGE_FILE_NAME "sonavell_${PROJECT_VERSION}_amd64")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries are found by dpkg-shlibdeps; the plugins, the tool and the font are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa, mp3val, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
