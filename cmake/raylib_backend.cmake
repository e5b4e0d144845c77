# raylib_backend.cmake: the real raylib as the game's backend, installed or built from a release archive.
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

# Stops a RAYLIB request, or tells an AUTO one why the built-in layer is taken instead.
function(korvandel_raylib_unusable reason)
    if(KORVANDEL_BACKEND STREQUAL "RAYLIB")
        message(FATAL_ERROR "KORVANDEL_BACKEND=RAYLIB, but ${reason}")
    endif()
    message(STATUS "Korvandel vIvazod: not using raylib: ${reason}")
endfunction()

# Accepts the raylib whose header is given when it is new enough; false (with the reason) otherwise.
function(korvandel_raylib_accept header where out_var)
    korvandel_raylib_header_version("${header}" version)
    set(${out_var} OFF PARENT_SCOPE)
    if(version STREQUAL "")
        korvandel_raylib_unusable("the raylib ${where} states no version in ${header}.")
    elseif(version VERSION_LESS KORVANDEL_RAYLIB_MIN_VERSION)
        korvandel_raylib_unusable("the raylib ${where} is ${version} (by ${header}); "
                                  "${KORVANDEL_RAYLIB_MIN_VERSION} or newer is needed.")
    else()
        set(KORVANDEL_RAYLIB_VERSION ${version} PARENT_SCOPE)
        set(KORVANDEL_RAYLIB_HEADER ${header} PARENT_SCOPE)
        set(${out_var} ON PARENT_SCOPE)
    endif()
endfunction()

# Unpacks the release archive (hash checked), vets its header, and builds raylib with the game.
function(korvandel_raylib_from_source out_var)
    set(source "${KORVANDEL_RAYLIB_SOURCE}")
    if(NOT source MATCHES "^[a-z]+://")
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        if(NOT EXISTS "${source}")
            korvandel_raylib_unusable("KORVANDEL_RAYLIB_SOURCE names ${source}, which does not exist.")
            set(${out_var} OFF PARENT_SCOPE)
            return()
        endif()
    endif()
    include(FetchContent)
    FetchContent_Declare(raylib
        URL "${source}"
        URL_HASH SHA256=${KORVANDEL_RAYLIB_SOURCE_SHA256}
        DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
    FetchContent_GetProperties(raylib)
    if(NOT raylib_POPULATED)
        FetchContent_Populate(raylib)
    endif()
    korvandel_raylib_accept("${raylib_SOURCE_DIR}/src/raylib.h" "in ${source}" accepted)
    if(accepted)
        # The library only, never its examples.
        set(BUILD_EXAMPLES OFF CACHE BOOL "raylib's examples" FORCE)
        add_subdirectory(${raylib_SOURCE_DIR} ${raylib_BINARY_DIR} EXCLUDE_FROM_ALL SYSTEM)
    endif()
    set(KORVANDEL_RAYLIB_VERSION ${KORVANDEL_RAYLIB_VERSION} PARENT_SCOPE)
    set(KORVANDEL_RAYLIB_HEADER ${KORVANDEL_RAYLIB_HEADER} PARENT_SCOPE)
    set(${out_var} ${accepted} PARENT_SCOPE)
endfunction()

# Finds an installed raylib by its package, then vets the raylib.h that package provides.
function(korvandel_raylib_installed out_var)
    set(${out_var} OFF PARENT_SCOPE)
    find_package(raylib QUIET) # no version: the header decides
    if(NOT raylib_FOUND OR NOT TARGET raylib)
        korvandel_raylib_unusable("no installed raylib was found (searched CMAKE_PREFIX_PATH and the system); "
                                  "install raylib ${KORVANDEL_RAYLIB_MIN_VERSION} or newer, or give "
                                  "-DKORVANDEL_RAYLIB_SOURCE=<path or URL of its release source archive>.")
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
    if(NOT KORVANDEL_RAYLIB_SOURCE STREQUAL "")
        korvandel_raylib_from_source(KORVANDEL_USE_RAYLIB)
        set(KORVANDEL_RAYLIB_ORIGIN "built from ${KORVANDEL_RAYLIB_SOURCE}")
    else()
        korvandel_raylib_installed(KORVANDEL_USE_RAYLIB)
        set(KORVANDEL_RAYLIB_ORIGIN "installed")
    endif()
elseif(NOT KORVANDEL_BACKEND STREQUAL "PLATFORM")
    message(FATAL_ERROR "KORVANDEL_BACKEND must be AUTO, RAYLIB or PLATFORM, not '${KORVANDEL_BACKEND}'.")
endif()
