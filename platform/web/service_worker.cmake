# service_worker.cmake: writes the page's service worker, service-worker.js, into the page's folder from
# the template beside this script, with every file of the page and its SHA-256, and a build name drawn
# from all of them: any change of any file (or of the worker) is a new worker with a new cache.
#   cmake -DKORVANDEL_WEB_DIR=build-web/web -DKORVANDEL_PAGE_PROGRAM=korvandel -P service_worker.cmake

if(NOT IS_DIRECTORY "${KORVANDEL_WEB_DIR}")
    message(FATAL_ERROR "service_worker.cmake: no page folder '${KORVANDEL_WEB_DIR}'")
endif()
file(GLOB icons RELATIVE ${KORVANDEL_WEB_DIR} ${KORVANDEL_WEB_DIR}/icons/*.png)
file(GLOB screenshots RELATIVE ${KORVANDEL_WEB_DIR} ${KORVANDEL_WEB_DIR}/screenshots/*.png)
list(SORT icons)
list(SORT screenshots)
if(NOT KORVANDEL_PAGE_PROGRAM)
    message(FATAL_ERROR "service_worker.cmake: KORVANDEL_PAGE_PROGRAM names no program")
endif()
set(program ${KORVANDEL_PAGE_PROGRAM})
set(files index.html manifest.webmanifest ${program}.js ${program}.wasm ${program}.data ${icons} ${screenshots})

file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/service-worker.js all)
set(entries "")
foreach(name ${files})
    if(NOT EXISTS ${KORVANDEL_WEB_DIR}/${name})
        message(FATAL_ERROR "service_worker.cmake: the page has no ${name}")
    endif()
    file(SHA256 ${KORVANDEL_WEB_DIR}/${name} sha)
    string(APPEND entries "  [\"${name}\", \"${sha}\"],\n")
    string(SHA256 all "${all}${name}${sha}")
endforeach()
string(SUBSTRING ${all} 0 16 KORVANDEL_BUILD)
set(KORVANDEL_FILES "[\n${entries}]")
configure_file(${CMAKE_CURRENT_LIST_DIR}/service-worker.js ${KORVANDEL_WEB_DIR}/service-worker.js @ONLY)
