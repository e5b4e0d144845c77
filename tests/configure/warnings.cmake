# warnings.cmake: warnings are errors only when KORVANDEL_WERROR asks, as scripts/test.sh and CI do, so
# that a user's or packager's build on a newer compiler than the project's checks never breaks for one.
#   cmake -DPROJECT_DIR=<project> -DWORK_DIR=<scratch folder> -P warnings.cmake
cmake_minimum_required(VERSION 3.25)

# One case a line: name | extra configure arguments (comma-separated) | whether -Werror is in the game's
# compile line.
set(CASES
    "by-hand-release|-DCMAKE_BUILD_TYPE=Release|no"
    "project-checks|-DKORVANDEL_WERROR=ON|yes"
    "asked-off|-DKORVANDEL_WERROR=OFF|no")

set(failures 0)
foreach(case IN LISTS CASES)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 arguments)
    list(GET fields 2 werror)
    string(REPLACE "," ";" arguments "${arguments}")
    set(build "${WORK_DIR}/${name}")
    file(REMOVE_RECURSE "${build}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${PROJECT_DIR}" -B "${build}" -DKORVANDEL_BACKEND=PLATFORM
                -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${arguments}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    set(found "no")
    if(status EQUAL 0)
        file(READ "${build}/compile_commands.json" commands)
        # The game's own rules file: every target of the project's code is held alike.
        if(commands MATCHES "\"command\": \"[^\"]*-Werror[^\"]*src/gameplay\\.cpp\"")
            set(found "yes")
        endif()
    endif()
    if(NOT status EQUAL 0 OR NOT found STREQUAL werror)
        message("FAILED ${name}: wanted -Werror: ${werror}, got status ${status}, -Werror: ${found}\n${out}")
        math(EXPR failures "${failures} + 1")
    else()
        message("ok ${name}")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} warnings case(s) failed")
endif()
