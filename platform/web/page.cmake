# page.cmake: the page around the game, in the web build's folder beside the game's script, wasm and
# packed files: the web app's manifest, icons and screenshots, and the service worker that keeps the page
# offline.
#
# The icons are drawn by the game's icon tool (KORVANDEL_ICON_TOOL, of KORVANDEL_ICON_TOOL_SOURCE_DIR), built
# for this machine (not for the browser) as a project of its own.
# The service worker is written last, from every file of the page, so a new build is a new worker with a
# cache of its own.

include(ExternalProject)
set(KORVANDEL_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(icon_tool ${CMAKE_BINARY_DIR}/icon-tool/${KORVANDEL_ICON_TOOL})
ExternalProject_Add(web_icon_tool
    SOURCE_DIR ${KORVANDEL_ICON_TOOL_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/icon-tool
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${icon_tool})

# [file, size, maskable or not]: the manifest's icons (a maskable one for the home screens that cut their
# own shape), the one iOS puts on its home screen (opaque, iOS rounds it itself), and the tab's favicon.
set(web_icons
    "icon-192.png 192 "
    "icon-512.png 512 "
    "icon-maskable-512.png 512 maskable"
    "apple-touch-icon.png 180 maskable"
    "favicon.png 32 ")
set(web_icon_files)
foreach(entry ${web_icons})
    separate_arguments(entry)
    list(GET entry 0 name)
    list(GET entry 1 size)
    list(SUBLIST entry 2 -1 kind)
    add_custom_command(OUTPUT ${KORVANDEL_WEB_DIR}/icons/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVANDEL_WEB_DIR}/icons
        COMMAND ${icon_tool} ${size} ${KORVANDEL_WEB_DIR}/icons/${name} ${kind}
        DEPENDS web_icon_tool ${icon_tool}
        COMMENT "Drawing the page's ${name}"
        VERBATIM)
    list(APPEND web_icon_files ${KORVANDEL_WEB_DIR}/icons/${name})
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${KORVANDEL_WEB_DIR}/manifest.webmanifest COPYONLY)
# The screenshots the manifest names, which an install sheet shows: the page's own, taken in Chromium.
foreach(shot narrow wide)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/screenshots/${shot}.png ${KORVANDEL_WEB_DIR}/screenshots/${shot}.png COPYONLY)
endforeach()

add_custom_command(OUTPUT ${KORVANDEL_WEB_DIR}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DKORVANDEL_WEB_DIR=${KORVANDEL_WEB_DIR} -DKORVANDEL_PAGE_PROGRAM=${KORVANDEL_PAGE_PROGRAM}
            -P ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake
    DEPENDS ${KORVANDEL_PAGE_PROGRAM} $<TARGET_FILE:${KORVANDEL_PAGE_PROGRAM}> ${web_icon_files}
            ${KORVANDEL_WEB_DIR}/index.html ${KORVANDEL_WEB_DIR}/manifest.webmanifest
            ${KORVANDEL_WEB_DIR}/screenshots/narrow.png ${KORVANDEL_WEB_DIR}/screenshots/wide.png
            ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake ${CMAKE_CURRENT_LIST_DIR}/service-worker.js
    COMMENT "Writing the page's service worker"
    VERBATIM)

# Everything the page serves; scripts/web.sh builds this.
add_custom_target(korvandel_page ALL DEPENDS ${KORVANDEL_WEB_DIR}/service-worker.js)
