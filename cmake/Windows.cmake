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
add_link_options(-static-libgcc -static-libstdc++
    "LINKER:-Bstatic,--whole-archive" -lwinpthread "LINKER:--no-whole-archive,-Bdynamic")

if(KORVANDEL_WINDOWS_PREFIX)
    file(GLOB KORVANDEL_WINDOWS_DLLS ${KORVANDEL_WINDOWS_PREFIX}/bin/*.dll)
    file(COPY ${KORVANDEL_WINDOWS_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

# The game is a GUI program: Windows opens no console beside its window.
function(korvandel_windows_game target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
