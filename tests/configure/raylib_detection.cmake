# raylib_detection.cmake: configures the project against fake raylib prefixes and archives and checks
# which backend it picks. raylib 4.5.0's CMake files call it 4.2.0 while its raylib.h says 4.5: the header
# must decide.
#   cmake -DPROJECT_DIR=<project> -DWORK_DIR=<scratch folder> -P raylib_detection.cmake
cmake_minimum_required(VERSION 3.25)
# The project's own tree hash of a raylib release, for the stand-in downloads; nothing else is chosen.
set(KORVANDEL_BACKEND PLATFORM)
include(${PROJECT_DIR}/cmake/raylib_backend.cmake)

# One case a line: name | where raylib is (prefix: installed, with CMake files that give the version;
# archive: a release source archive; download: the same as the public release to download, by its tree,
# or "download altered" with other files; none, where the download finds no file) | raylib.h's version lines | backend | OK or FAIL | what the
# configure output must contain (a regex; @PREFIX@ and @ARCHIVE@ are the fake prefix and archive).
set(CASES
    "release-4.5.0|prefix 4.2.0|MAJOR 4,MINOR 5,TEXT 4.5|RAYLIB|OK|using raylib 4\\.5 \\(installed\\), its raylib\\.h at @PREFIX@/include/raylib\\.h"
    "header-4.2|prefix 4.2.0|MAJOR 4,MINOR 2,TEXT 4.2|RAYLIB|FAIL|raylib found in @PREFIX@/lib/cmake/raylib is 4\\.2 \\(by @PREFIX@/include/raylib\\.h\\)\\. 4\\.5 or newer is needed"
    "text-only-5.0|prefix 5.0.0|TEXT 5.0|RAYLIB|OK|using raylib 5\\.0 \\(installed"
    "no-version|prefix 4.5.0||RAYLIB|FAIL|states no version in @PREFIX@/include/raylib\\.h"
    "auto-header-4.2|prefix 4.2.0|MAJOR 4,MINOR 2|AUTO|OK|is 4\\.2 .*using the built-in platform layer"
    "none|none||RAYLIB|FAIL|no installed raylib was found"
    "archive-4.5|archive|MAJOR 4,MINOR 5|RAYLIB|OK|using raylib 4\\.5 \\(built from @ARCHIVE@\\)"
    "archive-4.2|archive|MAJOR 4,MINOR 2|RAYLIB|FAIL|the raylib in @ARCHIVE@ is 4\\.2"
    "none-says-what-to-do|none||RAYLIB|FAIL|could not be downloaded from @URL@ .*-DKORVANDEL_RAYLIB_SOURCE=<path to raylib-4\\.5\\.0\\.tar\\.gz>"
    "auto-never-downloads|none||AUTO|OK|raylib is not used \\(no installed raylib was found \\(searched CMAKE_PREFIX_PATH and the system\\)\\). the game builds on its own layer, platform/, which needs none.*using the built-in platform layer"
    "download-4.5|download|MAJOR 4,MINOR 5|RAYLIB|OK|no installed raylib was found, so raylib 4\\.5\\.0's release is taken.*using raylib 4\\.5 \\(built from @URL@\\)"
    "download-altered|download altered|MAJOR 4,MINOR 5|RAYLIB|FAIL|downloaded from @URL@ does not match raylib 4\\.5\\.0's release")

# The text of a raylib.h that states only the given version lines.
function(fake_header header_lines out_var)
    set(header "// a stand-in raylib.h: only its version lines\n")
    foreach(line IN LISTS header_lines)
        if(line MATCHES "^(MAJOR|MINOR) (.*)")
            string(APPEND header "#define RAYLIB_VERSION_${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
        elseif(line MATCHES "^TEXT (.*)")
            string(APPEND header "#define RAYLIB_VERSION  \"${CMAKE_MATCH_1}\"\n")
        endif()
    endforeach()
    set(${out_var} "${header}" PARENT_SCOPE)
endfunction()

# Writes a source archive whose CMake project makes a header-only raylib target; its tree (the files the
# real release is checked by) goes into tree_var.
function(write_fake_archive folder archive header_lines tree_var)
    fake_header("${header_lines}" header)
    file(WRITE "${folder}/raylib/src/raylib.h" "${header}")
    file(WRITE "${folder}/raylib/CMakeLists.txt"
         "add_library(raylib INTERFACE)\n"
         "target_include_directories(raylib INTERFACE \${CMAKE_CURRENT_SOURCE_DIR}/src)\n")
    foreach(file cmake/Fake.cmake CMakeOptions.txt LICENSE raylib.pc.in)
        file(WRITE "${folder}/raylib/${file}" "# ${file} of a stand-in raylib\n")
    endforeach()
    korvandel_raylib_tree_sha256("${folder}/raylib" tree)
    set(${tree_var} ${tree} PARENT_SCOPE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${archive}" raylib WORKING_DIRECTORY "${folder}")
endfunction()

# Writes a prefix with a raylib package that says `package_version` and a raylib.h with `header_lines`.
function(write_fake_prefix prefix package_version header_lines)
    fake_header("${header_lines}" header)
    file(WRITE "${prefix}/include/raylib.h" "${header}")
    file(WRITE "${prefix}/lib/cmake/raylib/raylib-config.cmake"
         "add_library(raylib INTERFACE IMPORTED)\n"
         "set_target_properties(raylib PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${prefix}/include\")\n")
    file(WRITE "${prefix}/lib/cmake/raylib/raylib-config-version.cmake"
         "set(PACKAGE_VERSION ${package_version})\n"
         "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
         "    set(PACKAGE_VERSION_UNSUITABLE TRUE)\n"
         "else()\n"
         "    set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
         "endif()\n")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
foreach(case IN LISTS CASES)
    configure_case_fields("${case}" name where header_lines backend outcome expected)
    string(REPLACE "," ";" header_lines "${header_lines}")

    set(prefix "${WORK_DIR}/${name}/prefix")
    set(archive "${WORK_DIR}/${name}/raylib.tar.gz")
    # A download never leaves this folder: by default it finds no file.
    set(url "file://${WORK_DIR}/${name}/download/raylib-4.5.0.tar.gz")
    file(REMOVE_RECURSE "${WORK_DIR}/${name}")
    if(where MATCHES "^prefix (.*)")
        write_fake_prefix("${prefix}" "${CMAKE_MATCH_1}" "${header_lines}")
        set(find_args "-DCMAKE_PREFIX_PATH=${prefix}")
    elseif(where STREQUAL "archive")
        write_fake_archive("${WORK_DIR}/${name}" "${archive}" "${header_lines}" tree)
        file(SHA256 "${archive}" hash)
        set(find_args "-DKORVANDEL_RAYLIB_SOURCE=${archive}" "-DKORVANDEL_RAYLIB_SOURCE_SHA256=${hash}")
    elseif(where MATCHES "^download")
        write_fake_archive("${WORK_DIR}/${name}/download" "${WORK_DIR}/${name}/download/raylib-4.5.0.tar.gz"
                           "${header_lines}" tree)
        if(where STREQUAL "download altered")
            string(SHA256 tree "another tree")
        endif()
        set(find_args "-DCMAKE_DISABLE_FIND_PACKAGE_raylib=ON" "-DKORVANDEL_RAYLIB_TREE_SHA256=${tree}")
    else()
        set(find_args "-DCMAKE_DISABLE_FIND_PACKAGE_raylib=ON")
    endif()
    configure_case("${WORK_DIR}/${name}/build" -DKORVANDEL_BACKEND=${backend} ${find_args} -DKORVANDEL_RAYLIB_URL=${url})
    string(REPLACE "@PREFIX@" "${prefix}" expected "${expected}")
    string(REPLACE "@ARCHIVE@" "${archive}" expected "${expected}")
    string(REPLACE "@URL@" "${url}" expected "${expected}")
    set(succeeded FAIL)
    if(case_status EQUAL 0)
        set(succeeded OK)
    endif()
    set(held OFF)
    if(outcome STREQUAL succeeded AND case_flat MATCHES "${expected}")
        set(held ON)
    endif()
    configure_case_result(${name} ${held} "wanted ${outcome} and /${expected}/, got status ${case_status}:\n${case_output}")
endforeach()
configure_cases_end("raylib detection")
