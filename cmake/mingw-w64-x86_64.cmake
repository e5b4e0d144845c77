# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix-thread flavour, whose C++ runtime has
# std::thread and std::mutex), run under wine on the build machine.
#   KORVANDEL_WINDOWS_PREFIX  where the cross-built libraries are (scripts/windows-libraries.sh); searched
#                             before the toolchain's own folder, and read from the environment too, so
#                             CMake's own test projects see it
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANDEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANDEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANDEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANDEL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KORVANDEL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${KORVANDEL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

if(NOT KORVANDEL_WINDOWS_PREFIX AND DEFINED ENV{KORVANDEL_WINDOWS_PREFIX})
    set(KORVANDEL_WINDOWS_PREFIX "$ENV{KORVANDEL_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${KORVANDEL_MINGW_TRIPLE})
if(KORVANDEL_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${KORVANDEL_WINDOWS_PREFIX}")
    # pkg-config must never answer with the build machine's own libraries.
    set(ENV{PKG_CONFIG_LIBDIR} "${KORVANDEL_WINDOWS_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built for Windows run on the build machine through wine, in the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
