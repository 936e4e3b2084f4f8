# The layout check's test of the ranked rooms (kernel/locating/, kernel/geoaccess/,
# kernel/rendering/ and testing/): each case is one file with one include, written into a scratch
# tree and checked alone; the check must pass it, or fail it naming the rule given.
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
    "kernel/locating/index/A.cpp|kernel/locating/search/B.h|kernel/locating/search/ ranks above kernel/locating/index/"
    "kernel/locating/index/tests/ATest.cpp|kernel/locating/reverse/B.h|kernel/locating/reverse/ ranks above kernel/locating/index/"
    "kernel/locating/search/A.h|kernel/locating/reverse/B.h|kernel/locating/search/ and kernel/locating/reverse/ never include each other"
    "kernel/locating/reverse/tests/ATest.cpp|kernel/locating/search/B.h|kernel/locating/reverse/ and kernel/locating/search/ never include each other"
    "kernel/locating/A.cpp|kernel/locating/index/B.h|kernel/locating/ keeps its sources in its rooms"
    "kernel/locating/tests/ATest.cpp|common/B.h|kernel/locating/ keeps its sources in its rooms"
    "kernel/geoquery/A.cpp|kernel/locating/B.h|kernel/locating/ keeps its headers in its rooms"
    "kernel/geoquery/A.cpp|kernel/locating/search/B.h|"
    "kernel/locating/index/A.cpp|kernel/geoaccess/B.h|"
    "kernel/locating/search/A.cpp|geocoder/B.h|geocoder/ is a layer above kernel/locating/search/"
    "testing/A.h|kernel/locating/reverse/B.h|"
    "common/A.cpp|kernel/locating/index/B.h|kernel/locating/index/ is a layer above common/"
    # A room includes its own room, lower ranks and its folder's root; a tests/ folder is its room's.
    "kernel/geoaccess/cursors/A.cpp|kernel/geoaccess/cache/B.h|"
    "kernel/geoaccess/gcd/A.h|kernel/geoaccess/records/B.h|"
    "kernel/geoaccess/cache/A.cpp|kernel/geoaccess/B.h|"
    "kernel/geoaccess/cache/A.cpp|kernel/geoaccess/cursors/B.h|kernel/geoaccess/cursors/ ranks above kernel/geoaccess/cache/ among the rooms of kernel/geoaccess/"
    "kernel/geoaccess/cache/tests/ATest.cpp|kernel/geoaccess/access/B.h|kernel/geoaccess/access/ ranks above kernel/geoaccess/cache/"
    "kernel/geoaccess/tiles/A.h|kernel/geoaccess/records/B.h|kernel/geoaccess/tiles/ and kernel/geoaccess/records/ never include each other"
    "kernel/rendering/raster/A.cpp|kernel/rendering/engines/B.h|kernel/rendering/engines/ ranks above kernel/rendering/raster/"
    "kernel/rendering/renderer/A.cpp|kernel/rendering/labels/B.h|"
    # A root below its rooms includes none of them; a root above may include each but an apart one.
    "kernel/geoaccess/A.cpp|kernel/geoaccess/cache/B.h|the files of kernel/geoaccess/'s root sit below its rooms"
    "kernel/rendering/MapProjection.h|kernel/rendering/raster/B.h|the files of kernel/rendering/'s root sit below its rooms"
    "testing/A.h|testing/builders/B.h|"
    "testing/builders/A.cpp|testing/B.h|"
    "testing/writers/A.cpp|testing/doubles/B.h|testing/doubles/ ranks above testing/writers/"
    "testing/A.h|testing/ipcpeer/B.h|testing/ipcpeer/ stands apart: nothing else of testing/ includes it"
    "testing/faketourvy/A.cpp|testing/writers/B.h|testing/faketourvy/ stands apart and includes no other room"
    # The tests/ folder of a folder's root tests every room, and only tests include it.
    "kernel/geoaccess/tests/ATest.cpp|kernel/geoaccess/cursors/B.h|"
    "testing/tests/ATest.cpp|testing/builders/B.h|"
    "kernel/geoaccess/cache/A.cpp|kernel/geoaccess/tests/B.h|only tests include kernel/geoaccess/tests/"
    # A room the table does not list, from inside and from outside; outside, a room is its layer.
    "kernel/geoaccess/lookup/A.cpp|common/B.h|kernel/geoaccess/lookup/ is not in the layout table's rooms of kernel/geoaccess/"
    "kernel/layers/A.cpp|kernel/rendering/paint/B.h|kernel/rendering/paint/ is not in the layout table's rooms of kernel/rendering/"
    "kernel/layers/A.cpp|kernel/geoaccess/cursors/B.h|"
    "kernel/geoaccess/cache/A.cpp|geocoder/B.h|geocoder/ is a layer above kernel/geoaccess/cache/"
    "kernel/layers/A.cpp|testing/writers/B.h|testing/ serves tests"
    "kernel/layers/tests/ATest.cpp|testing/writers/B.h|"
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
