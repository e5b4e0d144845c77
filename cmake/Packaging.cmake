# Installing the game like any desktop game, and its Debian package.
#
# `cmake --install` lays out, under the prefix:
#   bin/korvandel                      the game, which still plays in whatever folder it is started in
#   bin/korvandel-vivazod              the launcher: runs the game in the player's own data folder
#                                      (both in games/ instead in the Debian package)
#   share/games/korvandel-vivazod/     the music, linked from there into each player's folder (not under
#                                      share/ itself: with the prefix ~/.local that is the player's folder)
#   share/applications/, share/metainfo/, share/icons/hicolor/   the menu entry, its description, the icon
#   share/man/man6/, share/doc/korvandel-vivazod/                the manual pages, licence and changelog
# The launcher finds the game and the music relative to itself, so every prefix works. CPack turns the
# same install into korvandel-vivazod_VERSION-1_ARCH.deb (scripts/package.sh).

# The web build runs in a browser page: nothing to install on a desktop. The Windows build ships as a zip
# (scripts/windows.sh).
if(EMSCRIPTEN OR WIN32)
    return()
endif()

set(KORVANDEL_PACKAGE_NAME korvandel-vivazod)
set(KORVANDEL_LICENSE MIT)
set(KORVANDEL_RELEASE_DATE 2026-12-22)
set(KORVANDEL_WEB_URL "" CACHE STRING
    "Where the project's files are published, once the game has a home: the AppStream home page, and its
    screenshot docs/waiting-screen.png under it (left out of the metadata while empty)")
# Debian keeps games in /usr/games, so the package puts both programs there (scripts/package.sh); the
# launcher finds the game beside itself and the music one folder up, so either place works.
set(KORVANDEL_INSTALL_BINDIR bin CACHE STRING "Where the game and its launcher go under the prefix")
set(KORVANDEL_MAINTAINER "Korvandel vIvazod developers <maintainers@korvandel.invalid>" CACHE STRING
    "The Debian package's Maintainer field")

set(KORVANDEL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(KORVANDEL_INSTALL_BUILD_DIR ${CMAKE_BINARY_DIR}/install-files)
set(KORVANDEL_DATA_DIR share/games/${KORVANDEL_PACKAGE_NAME})
set(KORVANDEL_DOC_DIR share/doc/${KORVANDEL_PACKAGE_NAME})

install(TARGETS korvandel RUNTIME DESTINATION ${KORVANDEL_INSTALL_BINDIR})
install(PROGRAMS ${KORVANDEL_PACKAGING_DIR}/korvandel-vivazod DESTINATION ${KORVANDEL_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/goodmusic.mp3 DESTINATION ${KORVANDEL_DATA_DIR})
install(FILES ${KORVANDEL_PACKAGING_DIR}/${KORVANDEL_APP_ID}.desktop DESTINATION share/applications)

set(KORVANDEL_METAINFO_HOMEPAGE "")
set(KORVANDEL_METAINFO_SCREENSHOTS "")
if(KORVANDEL_WEB_URL)
    string(REGEX REPLACE "/+$" "" web_url "${KORVANDEL_WEB_URL}")
    set(KORVANDEL_METAINFO_HOMEPAGE "  <url type=\"homepage\">${web_url}</url>\n")
    set(KORVANDEL_METAINFO_SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>The waiting screen, between two games</caption>
      <image>${web_url}/docs/waiting-screen.png</image>
    </screenshot>
  </screenshots>\n")
endif()
configure_file(${KORVANDEL_PACKAGING_DIR}/${KORVANDEL_APP_ID}.metainfo.xml.in
    ${KORVANDEL_INSTALL_BUILD_DIR}/${KORVANDEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KORVANDEL_INSTALL_BUILD_DIR}/${KORVANDEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The icon is drawn by tools/icon from the game's own look, at every size the menus ask for.
find_package(PNG REQUIRED)
add_executable(make_icon ${PROJECT_SOURCE_DIR}/tools/icon/make_icon.cpp)
target_link_libraries(make_icon PRIVATE PNG::PNG)
korvandel_warnings(make_icon)
set(KORVANDEL_ICON_SIZES 16 32 48 64 128 256)
set(KORVANDEL_ICONS)
foreach(size ${KORVANDEL_ICON_SIZES})
    set(icon ${KORVANDEL_INSTALL_BUILD_DIR}/icons/${size}x${size}/${KORVANDEL_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVANDEL_INSTALL_BUILD_DIR}/icons/${size}x${size}
        COMMAND make_icon ${size} ${icon}
        DEPENDS make_icon
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND KORVANDEL_ICONS ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the Debian changelog go in compressed, without a time stamp, as Debian expects.
find_program(KORVANDEL_GZIP gzip REQUIRED)
set(KORVANDEL_GZIPPED)
foreach(source korvandel.6 korvandel-vivazod.6 changelog)
    set(copy ${KORVANDEL_INSTALL_BUILD_DIR}/${source})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${KORVANDEL_PACKAGING_DIR}/${source} ${copy}
        COMMAND ${KORVANDEL_GZIP} -9nf ${copy}
        DEPENDS ${KORVANDEL_PACKAGING_DIR}/${source}
        VERBATIM)
    list(APPEND KORVANDEL_GZIPPED ${copy}.gz)
endforeach()
install(FILES ${KORVANDEL_INSTALL_BUILD_DIR}/korvandel.6.gz ${KORVANDEL_INSTALL_BUILD_DIR}/korvandel-vivazod.6.gz
    DESTINATION share/man/man6)
install(FILES ${KORVANDEL_INSTALL_BUILD_DIR}/changelog.gz DESTINATION ${KORVANDEL_DOC_DIR}
    RENAME changelog.Debian.gz)
install(FILES ${KORVANDEL_PACKAGING_DIR}/copyright DESTINATION ${KORVANDEL_DOC_DIR})

add_custom_target(install_files ALL DEPENDS ${KORVANDEL_ICONS} ${KORVANDEL_GZIPPED})

# --- The Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KORVANDEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVANDEL_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "Korvandel vIvazod developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: steer a blue disc with the mouse, dodge red hazards")
set(CPACK_PACKAGE_DESCRIPTION
    "You are the blue disc: it sits wherever your mouse cursor is. Red hazards
fly in from a random edge of the window, each aimed at where you were when
it appeared. Every hazard that gets past you adds to your score; the first
one that touches you ends the game. The longer a game lasts, the more often
hazards come, the faster they fly and the more each one is worth.

Each player's best score is kept in their own data folder.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries come from the binary itself, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
