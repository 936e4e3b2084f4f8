# The layout check's test of kernel/locating's parts: each case is one file with one include,
# written into a scratch tree and checked alone; the check must pass it, or fail it naming the
# rule given.
#
# Run as: cmake -DSOURCE_DIR=<repository root> -DWORK_DIR=<scratch folder> -P LayoutCheckTest.cmake

if(NOT SOURCE_DIR OR NOT WORK_DIR)
    message(FATAL_ERROR "LayoutCheckTest: SOURCE_DIR and WORK_DIR must be set")
endif()

# file | included header | the rule the check names, empty where it must pass
set(cases
    "kernel/locating/search/A.cpp|kernel/locating/index/B.h|"
    "kernel/locating/reverse/A.cpp|kernel/locating/index/B.h|"
    "kernel/locating/search/tests/ATest.cpp|kernel/locating/index/tests/B.h|"
    "kernel/locating/index/A.cpp|kernel/locating/search/B.h|kernel/locating/search/ is a layer above kernel/locating/index/"
    "kernel/locating/index/tests/ATest.cpp|kernel/locating/reverse/B.h|kernel/locating/reverse/ is a layer above kernel/locating/index/"
    "kernel/locating/search/A.h|kernel/locating/reverse/B.h|kernel/locating/search/ and kernel/locating/reverse/ never include each other"
    "kernel/locating/reverse/tests/ATest.cpp|kernel/locating/search/B.h|kernel/locating/reverse/ and kernel/locating/search/ never include each other"
    "kernel/locating/A.cpp|kernel/locating/index/B.h|kernel/locating/ keeps its sources in its parts"
    "kernel/locating/tests/ATest.cpp|common/B.h|kernel/locating/ keeps its sources in its parts"
    "kernel/geoquery/A.cpp|kernel/locating/B.h|kernel/locating/ keeps its headers in its parts"
    "kernel/geoquery/A.cpp|kernel/locating/search/B.h|"
    "kernel/locating/index/A.cpp|kernel/geoaccess/B.h|"
    "kernel/locating/search/A.cpp|geocoder/B.h|geocoder/ is a layer above kernel/locating/search/"
    "testing/A.h|kernel/locating/reverse/B.h|"
    "common/A.cpp|kernel/locating/index/B.h|kernel/locating/index/ is a layer above common/"
)

set(failures 0)
foreach(case IN LISTS cases)
    string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|(.*)$" _ "${case}")
    set(file "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(rule "${CMAKE_MATCH_3}")
    file(REMOVE_RECURSE ${WORK_DIR})
    file(WRITE ${WORK_DIR}/${file} "#include \"${header}\"\n")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -DFILES=${file}
                -P ${SOURCE_DIR}/cmake/LayoutCheck.cmake
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(rule STREQUAL "")
        if(NOT status EQUAL 0)
            message("${file} including ${header} must pass:\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        string(FIND "${output}" "${file}: " named_file)
        string(FIND "${output}" "${rule}" named_rule)
        if(status EQUAL 0 OR named_file LESS 0 OR named_rule LESS 0)
            message("${file} including ${header} must fail with \"${rule}\":\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

list(LENGTH cases count)
if(failures GREATER 0)
    message(FATAL_ERROR "LayoutCheckTest: ${failures} of ${count} cases answered wrong")
endif()
message(STATUS "LayoutCheckTest: ${count} cases")
