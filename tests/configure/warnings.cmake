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

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
foreach(case IN LISTS CASES)
    configure_case_fields("${case}" name arguments werror)
    string(REPLACE "," ";" arguments "${arguments}")
    set(build "${WORK_DIR}/${name}")
    configure_case("${build}" -DKORVANDEL_BACKEND=PLATFORM -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${arguments})
    set(found "no")
    if(case_status EQUAL 0)
        file(READ "${build}/compile_commands.json" commands)
        # The game's own rules file: every target of the project's code is held alike.
        if(commands MATCHES "\"command\": \"[^\"]*-Werror[^\"]*src/gameplay\\.cpp\"")
            set(found "yes")
        endif()
    endif()
    set(held OFF)
    if(case_status EQUAL 0 AND found STREQUAL werror)
        set(held ON)
    endif()
    configure_case_result(${name} ${held} "wanted -Werror: ${werror}, got status ${case_status}, -Werror: ${found}\n${case_output}")
endforeach()
configure_cases_end(warnings)
