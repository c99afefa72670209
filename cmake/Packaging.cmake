# Installation and the Debian package.
#
# `cmake --install <build>` puts the executable, its desktop entry, icons and AppStream metadata under the
# install prefix; `cpack -G DEB` in the build folder turns the same install into vantle_<version>_<arch>.deb.
# One application id names the desktop entry, the icons, the metadata and (in main.cpp) the desktop file
# name the window reports, so desktops match the window to its launcher entry and icon.

include(GNUInstallDirs)

set(VANTLE_APP_ID "com.local.Vantle")
# The date of the release that PROJECT_VERSION names; change both together.
set(VANTLE_RELEASE_DATE "2026-12-16")

set(_vantle_data "${PROJECT_SOURCE_DIR}/data")
target_compile_definitions(vantle PRIVATE VANTLE_APP_ID="${VANTLE_APP_ID}")

install(TARGETS vantle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_vantle_data}/${VANTLE_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file("${_vantle_data}/${VANTLE_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${VANTLE_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${VANTLE_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 24 32 48 64 128 256 512)
  install(FILES "${_vantle_data}/icons/hicolor/${size}x${size}/apps/${VANTLE_APP_ID}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantle RENAME copyright)

# The Debian package. Library dependencies come from the binary (dpkg-shlibdeps); the tools and the player's
# GStreamer plugins are run-time dependencies that no library link shows. yt-dlp must be the bookworm-backports
# one or newer: bookworm's own lacks options Vantle passes.
set(CPACK_PACKAGE_NAME "vantle")
set(CPACK_PACKAGE_VENDOR "Tessary")
set(CPACK_PACKAGE_CONTACT "Vantle maintainers <maintainers@vantle.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Save video and audio from links and work on your media files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Vantle is a desktop application that saves video and audio from web links and works on local media\n"
       "files. It drives yt-dlp for link analysis, downloads and captions, and ffmpeg for inspection,\n"
       "conversion and its video tools.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, yt-dlp (>= 2025.01.01), gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-plugins-bad, gstreamer1.0-libav, fonts-dejavu-core, fonts-material-design-icons-iconfont")
# gio (libglib2.0-bin) opens folders and files in the desktop's own applications; the platform plugins give a
# native Wayland window and the desktop's file dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-bin, qt6-wayland, qt6-gtk-platformtheme")

include(CPack)
