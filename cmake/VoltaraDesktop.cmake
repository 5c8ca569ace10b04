# What a desktop program ships besides itself: the desktop entry with its actions, the application
# icon in the hicolor theme (scalable and 16 to 256 px) and the AppStream metadata.
include(GNUInstallDirs)

set(VOLTARA_HOMEPAGE_URL "https://voltara.example.org" CACHE STRING "Home page named in the AppStream metadata")
set(VOLTARA_SCREENSHOTS_URL "https://voltara.example.org/images" CACHE STRING
  "Where the screenshots of docs/images are published, for the AppStream metadata")

set(VOLTARA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(VOLTARA_METAINFO ${CMAKE_BINARY_DIR}/com.orlent.voltara.metainfo.xml)
configure_file(${VOLTARA_DESKTOP_DIR}/com.orlent.voltara.metainfo.xml.in ${VOLTARA_METAINFO} @ONLY)

install(FILES ${VOLTARA_DESKTOP_DIR}/com.orlent.voltara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VOLTARA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VOLTARA_DESKTOP_DIR}/com.orlent.voltara.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${VOLTARA_DESKTOP_DIR}/icons/${size}x${size}/com.orlent.voltara.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
