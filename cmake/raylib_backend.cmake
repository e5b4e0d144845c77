# raylib_backend.cmake: the real raylib as the game's backend, installed or built from a release archive.
# A RAYLIB request takes, in order: the archive KORVANDEL_RAYLIB_SOURCE names; an installed raylib; raylib
# 4.5.0's public release, downloaded from KORVANDEL_RAYLIB_URL. AUTO never downloads.
#
# A raylib is judged by the version its raylib.h states, never by its CMake files: raylib 4.5.0's own
# version file, pkg-config file and library name still say 4.2.0, so asking find_package for 4.5 would
# refuse exactly the release the game is written for.
#
# Sets KORVANDEL_USE_RAYLIB (ON when raylib is the backend), KORVANDEL_RAYLIB_VERSION and
# KORVANDEL_RAYLIB_HEADER. A RAYLIB request that cannot be met stops the configure with the reason.

set(KORVANDEL_RAYLIB_MIN_VERSION 4.5)
set(KORVANDEL_RAYLIB_SOURCE "" CACHE STRING
    "Path (relative to the project) or URL of a raylib release source archive, built together with the game")
set(KORVANDEL_RAYLIB_SOURCE_SHA256 ccfa9aa60c21ac79634cf65d0d5ee629f9372e20f049f52e8de8a653e7ee9792 CACHE STRING
    "SHA-256 of that archive (the default is raylib 4.5.0's release source)")
# Where a RAYLIB build with no KORVANDEL_RAYLIB_SOURCE and no installed raylib takes raylib from: the
# public 4.5.0 release. That archive is compressed by its host, so it is checked by what it unpacks to,
# the files raylib is built from, against the tree of the pinned release source.
set(KORVANDEL_RAYLIB_URL "https://github.com/raysan5/raylib/archive/refs/tags/4.5.0.tar.gz" CACHE STRING
    "Where raylib 4.5.0's release source is downloaded from when no raylib is installed")
set(KORVANDEL_RAYLIB_TREE_SHA256 89a561c51d850b659ac5537517fecbf8bbd142885b8a0b7c383ebeb6c4b5650a CACHE STRING
    "SHA-256 of the files raylib is built from in the release at KORVANDEL_RAYLIB_URL")

# The SHA-256 of the files raylib is built from (its CMake files, licence and src/; not its examples),
# whatever compressed them: one "SHA-256  path" line a file, in order, hashed again.
function(korvandel_raylib_tree_sha256 folder out_var)
    file(GLOB_RECURSE files RELATIVE "${folder}" "${folder}/cmake/*" "${folder}/src/*")
    list(APPEND files CMakeLists.txt CMakeOptions.txt LICENSE raylib.pc.in)
    list(SORT files)
    set(listing "")
    foreach(file IN LISTS files)
        if(NOT EXISTS "${folder}/${file}")
            set(${out_var} "missing ${file}" PARENT_SCOPE)
            return()
        endif()
        file(SHA256 "${folder}/${file}" hash)
        string(APPEND listing "${hash}  ${file}\n")
    endforeach()
    string(SHA256 tree "${listing}")
    set(${out_var} ${tree} PARENT_SCOPE)
endfunction()

# Reads the version a raylib.h states, "major.minor" (or its RAYLIB_VERSION text), "" when it states none.
function(korvandel_raylib_header_version header out_var)
    file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*define[ \t]+RAYLIB_VERSION")
    set(major "")
    set(minor "")
    set(text "")
    foreach(line IN LISTS lines)
        if(line MATCHES "RAYLIB_VERSION_MAJOR[ \t]+([0-9]+)")
            set(major ${CMAKE_MATCH_1})
        elseif(line MATCHES "RAYLIB_VERSION_MINOR[ \t]+([0-9]+)")
            set(minor ${CMAKE_MATCH_1})
        elseif(line MATCHES "RAYLIB_VERSION[ \t]+\"([0-9][0-9.]*)")
            set(text ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT major STREQUAL "" AND NOT minor STREQUAL "")
        set(${out_var} "${major}.${minor}" PARENT_SCOPE)
    else()
        set(${out_var} "${text}" PARENT_SCOPE)
    endif()
endfunction()

# Stops a RAYLIB request, with what to do (ADVICE), or tells an AUTO one, as information, why the built-in
# layer is taken instead: that is the default, nothing to fix. The reason may come in several parts, joined.
function(korvandel_raylib_unusable)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "ADVICE" "")
    string(JOIN "" reason ${arg_UNPARSED_ARGUMENTS})
    if(KORVANDEL_BACKEND STREQUAL "RAYLIB")
        string(STRIP "${reason} ${arg_ADVICE}" reason)
        message(FATAL_ERROR "KORVANDEL_BACKEND=RAYLIB, but ${reason}")
    endif()
    string(REGEX REPLACE "\\.$" "" reason "${reason}")
    message(STATUS "Korvandel vIvazod: raylib is not used (${reason}); the game builds on its own layer, "
                   "platform/, which needs none")
endfunction()

# Accepts the raylib whose header is given when it is new enough; false (with the reason) otherwise.
function(korvandel_raylib_accept header where out_var)
    korvandel_raylib_header_version("${header}" version)
    set(${out_var} OFF PARENT_SCOPE)
    if(version STREQUAL "")
        korvandel_raylib_unusable("the raylib ${where} states no version in ${header}.")
    elseif(version VERSION_LESS KORVANDEL_RAYLIB_MIN_VERSION)
        korvandel_raylib_unusable("the raylib ${where} is ${version} (by ${header}). "
                                  "${KORVANDEL_RAYLIB_MIN_VERSION} or newer is needed.")
    else()
        set(KORVANDEL_RAYLIB_VERSION ${version} PARENT_SCOPE)
        set(KORVANDEL_RAYLIB_HEADER ${header} PARENT_SCOPE)
        set(${out_var} ON PARENT_SCOPE)
    endif()
endfunction()

# Downloads a raylib archive into the build tree once (HTTPS peers verified), or stops with what to do
# on a machine without a connection.
function(korvandel_raylib_download url hash out_var)
    string(REGEX REPLACE "^.*/" "" name "${url}")
    set(file "${CMAKE_BINARY_DIR}/_deps/raylib-download/${name}")
    if(NOT EXISTS "${file}")
        set(check "")
        if(NOT hash STREQUAL "")
            set(check EXPECTED_HASH SHA256=${hash})
        endif()
        message(STATUS "Korvandel vIvazod: downloading raylib from ${url}")
        file(DOWNLOAD "${url}" "${file}.part" STATUS status TLS_VERIFY ON INACTIVITY_TIMEOUT 60 ${check})
        list(GET status 0 code)
        if(NOT code EQUAL 0)
            file(REMOVE "${file}.part")
            list(GET status 1 reason)
            message(FATAL_ERROR "KORVANDEL_BACKEND=RAYLIB: raylib could not be downloaded from ${url} (${reason}). "
                                "Without a connection, give its release source archive as "
                                "-DKORVANDEL_RAYLIB_SOURCE=<path to raylib-4.5.0.tar.gz>, or install raylib "
                                "${KORVANDEL_RAYLIB_MIN_VERSION} or newer.")
        endif()
        file(RENAME "${file}.part" "${file}")
    endif()
    set(${out_var} "${file}" PARENT_SCOPE)
endfunction()

# Unpacks a release archive (by its SHA-256, or for the default download by its tree), vets its header,
# and builds raylib with the game.
function(korvandel_raylib_from_source source out_var)
    set(${out_var} OFF PARENT_SCOPE)
    set(archive "${source}")
    set(hash ${KORVANDEL_RAYLIB_SOURCE_SHA256})
    if(source STREQUAL KORVANDEL_RAYLIB_URL AND KORVANDEL_RAYLIB_SOURCE STREQUAL "")
        set(hash "") # checked by its tree below
        korvandel_raylib_download("${source}" "" archive)
    elseif(source MATCHES "^[a-z]+://")
        korvandel_raylib_download("${source}" "${hash}" archive)
    else()
        get_filename_component(archive "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        if(NOT EXISTS "${archive}")
            korvandel_raylib_unusable("KORVANDEL_RAYLIB_SOURCE names ${archive}, which does not exist.")
            return()
        endif()
        set(source "${archive}")
    endif()
    set(check "")
    if(NOT hash STREQUAL "")
        set(check URL_HASH SHA256=${hash})
    endif()
    include(FetchContent)
    # Unpacked only: raylib joins the build below, once its header has been vetted.
    FetchContent_Declare(raylib
        URL "${archive}"
        ${check}
        DOWNLOAD_EXTRACT_TIMESTAMP TRUE
        SOURCE_SUBDIR unpacked-only)
    FetchContent_MakeAvailable(raylib)
    if(hash STREQUAL "")
        korvandel_raylib_tree_sha256("${raylib_SOURCE_DIR}" tree)
        if(NOT tree STREQUAL KORVANDEL_RAYLIB_TREE_SHA256)
            message(FATAL_ERROR "The raylib downloaded from ${source} does not match raylib 4.5.0's release "
                                "(its files hash to ${tree}, not ${KORVANDEL_RAYLIB_TREE_SHA256}); "
                                "it is not built.")
        endif()
    endif()
    korvandel_raylib_accept("${raylib_SOURCE_DIR}/src/raylib.h" "in ${source}" accepted)
    if(accepted)
        # The library only, never its examples. raylib 4.5.0 asks for CMake 3.0, which CMake 4 refuses
        # unless told the oldest policies it may assume. (CMake 3.31 still warns of it, as raylib's own line.)
        set(BUILD_EXAMPLES OFF CACHE BOOL "raylib's examples" FORCE)
        set(CMAKE_POLICY_VERSION_MINIMUM 3.10)
        add_subdirectory(${raylib_SOURCE_DIR} ${raylib_BINARY_DIR} EXCLUDE_FROM_ALL SYSTEM)
    endif()
    set(KORVANDEL_RAYLIB_VERSION ${KORVANDEL_RAYLIB_VERSION} PARENT_SCOPE)
    set(KORVANDEL_RAYLIB_HEADER ${KORVANDEL_RAYLIB_HEADER} PARENT_SCOPE)
    set(${out_var} ${accepted} PARENT_SCOPE)
endfunction()

# Finds an installed raylib by its package, then vets the raylib.h that package provides.
function(korvandel_raylib_installed out_var)
    set(${out_var} OFF PARENT_SCOPE)
    if(NOT TARGET raylib) # a RAYLIB request has already looked
        find_package(raylib QUIET) # no version: the header decides
    endif()
    if(NOT raylib_FOUND OR NOT TARGET raylib)
        set(advice "Install raylib ${KORVANDEL_RAYLIB_MIN_VERSION} or newer, or give"
                   "-DKORVANDEL_RAYLIB_SOURCE=<path or URL of its release source archive>.")
        string(JOIN " " advice ${advice})
        korvandel_raylib_unusable("no installed raylib was found (searched CMAKE_PREFIX_PATH and the system)."
                                  ADVICE "${advice}")
        return()
    endif()
    get_target_property(include_dirs raylib INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT include_dirs)
        set(include_dirs "")
    endif()
    list(APPEND include_dirs ${raylib_INCLUDE_DIRS} ${raylib_INCLUDE_DIR})
    unset(KORVANDEL_RAYLIB_FOUND_HEADER CACHE)
    find_file(KORVANDEL_RAYLIB_FOUND_HEADER raylib.h PATHS ${include_dirs} NO_DEFAULT_PATH NO_CACHE)
    if(NOT KORVANDEL_RAYLIB_FOUND_HEADER)
        korvandel_raylib_unusable("the raylib package found in ${raylib_DIR} provides no raylib.h "
                                  "(looked in: ${include_dirs}).")
        return()
    endif()
    korvandel_raylib_accept("${KORVANDEL_RAYLIB_FOUND_HEADER}" "found in ${raylib_DIR}" accepted)
    set(KORVANDEL_RAYLIB_VERSION ${KORVANDEL_RAYLIB_VERSION} PARENT_SCOPE)
    set(KORVANDEL_RAYLIB_HEADER ${KORVANDEL_RAYLIB_HEADER} PARENT_SCOPE)
    set(${out_var} ${accepted} PARENT_SCOPE)
endfunction()

set(KORVANDEL_USE_RAYLIB OFF)
if(KORVANDEL_BACKEND STREQUAL "AUTO" OR KORVANDEL_BACKEND STREQUAL "RAYLIB")
    if(KORVANDEL_RAYLIB_SOURCE STREQUAL "" AND KORVANDEL_BACKEND STREQUAL "RAYLIB")
        find_package(raylib QUIET) # no version: the header decides
    endif()
    if(NOT KORVANDEL_RAYLIB_SOURCE STREQUAL "")
        korvandel_raylib_from_source("${KORVANDEL_RAYLIB_SOURCE}" KORVANDEL_USE_RAYLIB)
        set(KORVANDEL_RAYLIB_ORIGIN "built from ${KORVANDEL_RAYLIB_SOURCE}")
    elseif(KORVANDEL_BACKEND STREQUAL "RAYLIB" AND NOT raylib_FOUND)
        # Asked for raylib, none installed: its public release, downloaded. AUTO never downloads.
        message(STATUS "Korvandel vIvazod: no installed raylib was found, so raylib 4.5.0's release is taken")
        korvandel_raylib_from_source("${KORVANDEL_RAYLIB_URL}" KORVANDEL_USE_RAYLIB)
        set(KORVANDEL_RAYLIB_ORIGIN "built from ${KORVANDEL_RAYLIB_URL}")
    else()
        korvandel_raylib_installed(KORVANDEL_USE_RAYLIB)
        set(KORVANDEL_RAYLIB_ORIGIN "installed")
    endif()
elseif(NOT KORVANDEL_BACKEND STREQUAL "PLATFORM")
    message(FATAL_ERROR "KORVANDEL_BACKEND must be AUTO, RAYLIB or PLATFORM, not '${KORVANDEL_BACKEND}'.")
endif()
