# Makes or removes the folder of unwritable_folder_windows_test.cpp, run by ctest on the build machine:
#   cmake -DFOLDER=... -DSTEP=make|remove -P unwritable_folder.cmake
# make: the folder, a mark, hs.txt holding 25, then both made immutable (root ignores permission bits);
# a refused chattr leaves them writable, and the test skips. remove: only a folder holding the mark.
set(mark ${FOLDER}/.korvandel-test-folder)
if(STEP STREQUAL "make")
    if(EXISTS ${mark})
        execute_process(COMMAND chattr -i ${FOLDER} ${FOLDER}/hs.txt ERROR_QUIET)
    endif()
    file(MAKE_DIRECTORY ${FOLDER})
    file(WRITE ${mark} "")
    file(WRITE ${FOLDER}/hs.txt "25")
    execute_process(COMMAND chattr +i ${FOLDER}/hs.txt ${FOLDER} RESULT_VARIABLE refused ERROR_QUIET)
    if(refused)
        message(STATUS "chattr +i was refused: the unwritable folder's test skips")
    endif()
elseif(STEP STREQUAL "remove")
    if(NOT EXISTS ${mark})
        return()
    endif()
    execute_process(COMMAND chattr -i ${FOLDER} ${FOLDER}/hs.txt ERROR_QUIET)
    file(REMOVE_RECURSE ${FOLDER})
endif()
