# Windows.cmake: what a Windows build (mingw-w64, cmake/mingw-w64-x86_64.cmake) changes. Every program
# goes into one folder, bin/, beside the layer's DLLs, so each runs there as it would from the player's
# unpacked zip; the compilers' own runtimes are linked into each program, so no other DLL is needed.
if(NOT WIN32)
    return()
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Every program here has its own main: SDL.h must not rename it for SDL's WinMain.
add_compile_definitions(SDL_MAIN_HANDLED)
# M_PI and its kin, which glibc gives by default and mingw-w64 only when asked.
add_compile_definitions(_USE_MATH_DEFINES)
# winpthreads is linked whole and first: libstdc++'s threads need it, and gcc would otherwise take its DLL.
# Whole but for its version information, which would otherwise be every program's ("POSIX WinThreads for
# Windows" in Task Manager): a copy without it, made at configure time (again when the toolchain's is newer).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread.a
    OUTPUT_VARIABLE KORVANDEL_WINPTHREAD OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KORVANDEL_WINPTHREAD_COPY ${CMAKE_BINARY_DIR}/winpthread/libwinpthread.a)
if(NOT EXISTS ${KORVANDEL_WINPTHREAD_COPY} OR ${KORVANDEL_WINPTHREAD} IS_NEWER_THAN ${KORVANDEL_WINPTHREAD_COPY})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/winpthread)
    file(COPY_FILE ${KORVANDEL_WINPTHREAD} ${KORVANDEL_WINPTHREAD_COPY}.part)
    execute_process(COMMAND ${CMAKE_AR} d ${KORVANDEL_WINPTHREAD_COPY}.part version.o COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${KORVANDEL_WINPTHREAD_COPY}.part ${KORVANDEL_WINPTHREAD_COPY})
endif()
add_link_options(-static-libgcc -static-libstdc++
    "LINKER:--whole-archive" ${KORVANDEL_WINPTHREAD_COPY} "LINKER:--no-whole-archive")

if(KORVANDEL_WINDOWS_PREFIX)
    file(GLOB KORVANDEL_WINDOWS_DLLS ${KORVANDEL_WINDOWS_PREFIX}/bin/*.dll)
    file(COPY ${KORVANDEL_WINDOWS_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

# The game's icon, drawn by tools/icon at the sizes Windows asks for (the generator is built for Windows and
# run through wine, the build's cross-compiling emulator) and put into one .ico by icoutils' icotool; the
# two largest are kept as PNG, as Windows Vista and later read them, a tenth of their size as bitmaps.
function(korvandel_windows_icon ico)
    find_package(PNG REQUIRED)
    find_program(KORVANDEL_ICOTOOL icotool REQUIRED)
    add_executable(make_icon ${PROJECT_SOURCE_DIR}/tools/icon/make_icon.cpp)
    target_link_libraries(make_icon PRIVATE PNG::PNG)
    korvandel_warnings(make_icon)
    set(folder ${CMAKE_BINARY_DIR}/windows-icon)
    set(commands)
    set(icons)
    foreach(size 16 32 48 64 128 256)
        list(APPEND commands COMMAND make_icon ${size} ${folder}/${size}.png)
        if(size GREATER 64)
            list(APPEND icons -r)
        endif()
        list(APPEND icons ${folder}/${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${ico}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        ${commands}
        COMMAND ${KORVANDEL_ICOTOOL} -c -o ${ico} ${icons}
        DEPENDS make_icon
        COMMENT "Drawing the Windows icon"
        VERBATIM)
endfunction()

# The game is a GUI program: Windows opens no console beside its window. Its resources
# (packaging/windows/) give it the game's icon, version information and manifest.
function(korvandel_windows_game target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    set(KORVANDEL_WINDOWS_ICON ${CMAKE_BINARY_DIR}/windows-icon/korvandel-vivazod.ico)
    korvandel_windows_icon(${KORVANDEL_WINDOWS_ICON})
    set(KORVANDEL_WINDOWS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
    string(REPLACE "." "," KORVANDEL_WINDOWS_VERSION_COMMAS ${KORVANDEL_WINDOWS_VERSION})
    set(KORVANDEL_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/korvandel-vivazod.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/korvandel-vivazod.manifest ${KORVANDEL_WINDOWS_MANIFEST}
        @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/korvandel-vivazod.rc.in
        ${CMAKE_BINARY_DIR}/korvandel-vivazod.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/korvandel-vivazod.rc)
    set_source_files_properties(${CMAKE_BINARY_DIR}/korvandel-vivazod.rc PROPERTIES
        OBJECT_DEPENDS "${KORVANDEL_WINDOWS_ICON};${KORVANDEL_WINDOWS_MANIFEST}")
endfunction()
