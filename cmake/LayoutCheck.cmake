# Checks that every quoted include points down the layers (or stays in its own folder):
#
#   platform/base <- platform/* <- interfaces <- common <- kernel <- component servers <- tools
#
# Inside the platform library the parts form a chain of their own (the list below): a part may
# include itself and the parts before it, so com may use the registry but never the reverse.
# Component servers include only their own folder besides the layers below them; what two
# servers share is published in interfaces/ or declared in the kernel. testing/ serves tests,
# benchmarks, fuzzers and the project's tools; a folder named tests/ follows the rules of the
# folder it tests and may also use testing/. bench/ and fuzz/ may include anything. A build-time
# program (a .cc file: the writers of a module's icons, bitmaps and fixtures, run while the tree
# is built and never linked into a library) follows the rules of its folder and may also use
# testing/'s writers, as the project's tools do. examples/ is built as an application is: it
# includes only interfaces/ and the platform. apptests/ stands where an application stands too:
# it includes only interfaces/, the platform and its own folder (its support), and nothing
# includes it. Inside the kernel, kernel/locating/ keeps its sources in three parts, one library
# each (the list below): the address index at the bottom, the address search and reverse
# locating above it, which never include each other.
#
# Run as: cmake -DSOURCE_DIR=<repository root> -P LayoutCheck.cmake
# Optional: -DFILES=<list of files> checks only those files (relative to SOURCE_DIR).

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "LayoutCheck: SOURCE_DIR is not set")
endif()

# The platform parts in dependency order. A new part joins this list where it belongs.
set(platform_parts base sync fs dynlib profile registry com image gdi window x11 ado ipc jotlog)

# The parts of kernel/locating/ and their ranks among themselves: a part includes its own folder
# and the parts of a lower rank. To the rest of the tree each part is the kernel.
set(locating_parts index search reverse)
set(locating_rank_index 0)
set(locating_rank_search 1)
set(locating_rank_reverse 1)

# Layer rank of each top folder; the platform is ranked per part below.
set(rank_interfaces 2)
set(rank_common 3)
set(rank_kernel 4)
foreach(part IN LISTS locating_parts)
    set(rank_kernel/locating/${part} 4)
endforeach()
set(server_folders coordtrans selection converter routing sequencing geocoder roadeditor
    mapeditor addressmonitor rasterviewer)
foreach(server IN LISTS server_folders)
    set(rank_${server} 5)
endforeach()
# The map editor's pooled database connection is a library of its own that the address
# monitor compiles in as well: it counts as a layer of its own among the component servers.
# The routing module's layer management is lent to the road editor as an object of one class
# that both modules compile from its headers: the road editor includes that folder alone.
set(shared_server_folders mapeditor/connection routing/engine/layers)
set(rank_mapeditor/connection 5)
set(rank_routing/engine/layers 5)
set(rank_tools 6)
set(rank_testing 7)
set(rank_bench 8)
set(rank_fuzz 8)
set(rank_apptests 9)
set(known_tops platform interfaces common kernel ${server_folders} tools testing bench fuzz
    examples apptests)

# Sets <out> to the layer name of a repository path: "platform/<part>",
# "kernel/locating/<part>" (the bare "kernel/locating" for a path of its own folder outside the
# parts) or its top folder.
function(layer_of path out)
    string(REGEX MATCH "^[^/]+" top "${path}")
    if(path MATCHES "^kernel/locating/([^/]+)/")
        set(${out} "kernel/locating/${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
    elseif(path MATCHES "^kernel/locating/")
        set(${out} "kernel/locating" PARENT_SCOPE)
        return()
    endif()
    foreach(shared IN LISTS shared_server_folders)
        if(path MATCHES "^${shared}/")
            set(${out} "${shared}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(top STREQUAL "platform")
        string(REGEX MATCH "^platform/([^/]+)" _ "${path}")
        set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "${top}" PARENT_SCOPE)
    endif()
endfunction()

# Sets <out> to the part of kernel/locating/ that layer <layer> names, to "-" for a layer of that
# folder outside its parts, and to "" for any other layer.
function(locating_part_of layer out)
    set(${out} "" PARENT_SCOPE)
    if(layer MATCHES "^kernel/locating(/(.+))?$")
        list(FIND locating_parts "${CMAKE_MATCH_2}" index)
        if(index LESS 0)
            set(${out} "-" PARENT_SCOPE)
        else()
            set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# Sets <out> to TRUE when a file of layer <from> (in a tests/ folder or a build-time program when
# <in_tests>) may include a header of layer <to>, else to the reason it may not.
function(may_include from to in_tests out)
    set(${out} TRUE PARENT_SCOPE)
    if(from STREQUAL to OR from STREQUAL "bench" OR from STREQUAL "fuzz")
        return()
    endif()
    if(from STREQUAL "examples")
        if(NOT to MATCHES "^(interfaces|platform/.*)$")
            set(${out} "an application includes only interfaces/ and the platform" PARENT_SCOPE)
        endif()
        return()
    endif()
    if(from STREQUAL "apptests")
        if(NOT to MATCHES "^(interfaces|platform/.*)$")
            set(${out} "application tests include only interfaces/, the platform and apptests/"
                PARENT_SCOPE)
            return()
        endif()
    endif()
    if(to STREQUAL "apptests")
        set(${out} "nothing includes apptests/" PARENT_SCOPE)
        return()
    endif()
    if(to STREQUAL "testing")
        if(in_tests OR from STREQUAL "tools")
            return()
        endif()
        set(${out} "testing/ serves tests, build-time programs, benchmarks, fuzzers and tools only"
            PARENT_SCOPE)
        return()
    endif()
    if(to STREQUAL "bench" OR to STREQUAL "fuzz" OR to STREQUAL "tools")
        set(${out} "nothing includes ${to}/" PARENT_SCOPE)
        return()
    endif()
    if(from STREQUAL "interfaces" AND NOT to MATCHES "^(interfaces|platform/base|platform/com)$")
        set(${out} "interfaces/ includes only platform/base, platform/com and interfaces/"
            PARENT_SCOPE)
        return()
    endif()
    if(to MATCHES "^platform/(.*)$")
        set(to_part "${CMAKE_MATCH_1}")
        list(FIND platform_parts "${to_part}" to_index)
        if(to_index LESS 0)
            set(${out} "platform/${to_part} is not in the layout table's list of platform parts"
                PARENT_SCOPE)
            return()
        endif()
        if(from MATCHES "^platform/(.*)$")
            list(FIND platform_parts "${CMAKE_MATCH_1}" from_index)
            if(from_index LESS 0)
                set(${out} "${from} is not in the layout table's list of platform parts"
                    PARENT_SCOPE)
            elseif(to_index GREATER from_index)
                set(${out} "${to} comes after ${from} in the platform's chain" PARENT_SCOPE)
            endif()
        endif()
        return()
    endif()
    if(from MATCHES "^platform/")
        set(${out} "the platform includes only the platform" PARENT_SCOPE)
        return()
    endif()
    locating_part_of("${to}" to_part)
    if(to_part)
        if(to_part STREQUAL "-")
            set(${out} "kernel/locating/ keeps its headers in its parts (${locating_parts})"
                PARENT_SCOPE)
            return()
        endif()
        locating_part_of("${from}" from_part)
        if(from_part AND NOT from_part STREQUAL "-")
            if(locating_rank_${to_part} EQUAL locating_rank_${from_part})
                set(${out} "${from}/ and ${to}/ never include each other" PARENT_SCOPE)
            elseif(locating_rank_${to_part} GREATER locating_rank_${from_part})
                set(${out} "${to}/ is a layer above ${from}/" PARENT_SCOPE)
            endif()
            return()
        endif()
    endif()
    set(from_rank ${rank_${from}})
    set(to_rank ${rank_${to}})
    if(to STREQUAL "mapeditor/connection" AND from MATCHES "^(mapeditor|addressmonitor)$")
        return()
    endif()
    if(to STREQUAL "routing/engine/layers" AND from MATCHES "^(routing|roadeditor)$")
        return()
    endif()
    if(from STREQUAL "routing/engine/layers" AND to STREQUAL "routing")
        return()
    endif()
    if(from_rank EQUAL 5 AND to_rank EQUAL 5)
        set(${out} "component servers never include each other; publish in interfaces/"
            PARENT_SCOPE)
    elseif(to_rank GREATER from_rank)
        set(${out} "${to}/ is a layer above ${from}/" PARENT_SCOPE)
    endif()
endfunction()

if(FILES)
    set(files ${FILES})
else()
    set(files)
    foreach(top IN LISTS known_tops)
        if(IS_DIRECTORY "${SOURCE_DIR}/${top}")
            file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
                "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp"
                "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.cc" "${SOURCE_DIR}/${top}/*.c")
            list(APPEND files ${found})
        endif()
    endforeach()
endif()

set(violations 0)
foreach(file IN LISTS files)
    layer_of("${file}" from)
    locating_part_of("${from}" from_part)
    if(from_part STREQUAL "-")
        message("${file}: kernel/locating/ keeps its sources in its parts (${locating_parts})")
        math(EXPR violations "${violations} + 1")
    endif()
    set(in_tests FALSE)
    if(file MATCHES "(^|/)tests/" OR file MATCHES "\\.cc$")
        set(in_tests TRUE)
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "(^|/)\\.\\.(/|$)")
            message("${file}: include \"${target}\" climbs out of its folder; include from the root")
            math(EXPR violations "${violations} + 1")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" target_top "${target}")
        list(FIND known_tops "${target_top}" known)
        if(known LESS 0 OR NOT target MATCHES "/")
            continue() # a library's own header, not one of this repository's folders
        endif()
        layer_of("${target}" to)
        may_include("${from}" "${to}" ${in_tests} verdict)
        if(NOT verdict STREQUAL "TRUE")
            message("${file}: include \"${target}\" points up the layers: ${verdict}")
            math(EXPR violations "${violations} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH files checked)
if(violations GREATER 0)
    message(FATAL_ERROR "LayoutCheck: ${violations} include(s) against the layer table")
endif()
message(STATUS "LayoutCheck: ${checked} files, every include points down the layers")
