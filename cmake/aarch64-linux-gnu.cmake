# Cross-building for 64-bit ARM Linux (Raspberry Pi OS, the Linux of ARM Chromebooks) on an amd64 Debian,
# with Debian's cross toolchain (crossbuild-essential-arm64) and the :arm64 libraries of multiarch
# (dpkg --add-architecture arm64), which live beside this machine's own under /usr/lib/aarch64-linux-gnu.
#   KORVANDEL_ARM64_ROOT  the root the arm64 programs find their loader and libraries in when they run here
#                         under qemu-user (default /, where multiarch puts them; read from the environment
#                         too, so CMake's own test projects see it)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KORVANDEL_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KORVANDEL_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORVANDEL_ARM64_TRIPLE}-g++)
set(CMAKE_AR ${KORVANDEL_ARM64_TRIPLE}-gcc-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${KORVANDEL_ARM64_TRIPLE}-gcc-ranlib CACHE FILEPATH "ranlib")
set(CMAKE_STRIP ${KORVANDEL_ARM64_TRIPLE}-strip CACHE FILEPATH "strip")
set(CMAKE_LIBRARY_ARCHITECTURE ${KORVANDEL_ARM64_TRIPLE})

# pkg-config must answer with the arm64 libraries, never this machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KORVANDEL_ARM64_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Programs (python3, gzip, lame, desktop-file-validate) are this machine's; libraries and their CMake files
# only the arm64 ones, found by the library architecture under /usr.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Debian package is for arm64 (CPack would ask this machine's dpkg, which says amd64), and
# dpkg-shlibdeps reads the binary's libraries from the arm64 packages.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

# The tests and the build's own tools (the icon drawer) run here under qemu-user: qemu-aarch64-static needs
# no binfmt handler in the kernel.
if(NOT KORVANDEL_ARM64_ROOT AND DEFINED ENV{KORVANDEL_ARM64_ROOT})
    set(KORVANDEL_ARM64_ROOT "$ENV{KORVANDEL_ARM64_ROOT}")
endif()
if(NOT KORVANDEL_ARM64_ROOT)
    set(KORVANDEL_ARM64_ROOT /)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/arm64/qemu-run.sh ${KORVANDEL_ARM64_ROOT})
