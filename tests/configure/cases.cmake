# cases.cmake: the case-runner of the configure test scripts. include() it, then, case by case:
#   configure_case_fields(CASE NAME...)       the fields of a case line "a|b|c" into variables NAME...
#   configure_case(BUILD ARGUMENT...)         configures the project into BUILD (no tests, no benchmarks),
#                                             setting case_status and case_output (case_flat: unwrapped)
#   configure_case_result(NAME HELD DETAILS)  prints "ok NAME", or "FAILED NAME: DETAILS" and counts it
# and at the end configure_cases_end(WHAT), which fails the script if any case failed. Functions, not
# macros: a macro would read the backslashes of a case's regex a second time.
set_property(GLOBAL PROPERTY configure_case_failures 0)

function(configure_case_fields case)
    string(REPLACE "|" ";" values "${case}")
    set(index 0)
    foreach(name ${ARGN})
        list(GET values ${index} value)
        set(${name} "${value}" PARENT_SCOPE)
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()

function(configure_case build)
    file(REMOVE_RECURSE "${build}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${PROJECT_DIR}" -B "${build}" -DKORVANDEL_TESTS=OFF -DKORVANDEL_BENCH=OFF ${ARGN}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}") # CMake wraps long messages
    set(case_status "${status}" PARENT_SCOPE)
    set(case_output "${output}" PARENT_SCOPE)
    set(case_flat "${flat}" PARENT_SCOPE)
endfunction()

function(configure_case_result name held details)
    if(held)
        message("ok ${name}")
    else()
        message("FAILED ${name}: ${details}")
        get_property(failures GLOBAL PROPERTY configure_case_failures)
        math(EXPR failures "${failures} + 1")
        set_property(GLOBAL PROPERTY configure_case_failures ${failures})
    endif()
endfunction()

function(configure_cases_end what)
    get_property(failures GLOBAL PROPERTY configure_case_failures)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} ${what} case(s) failed")
    endif()
endfunction()
