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
# includes it. kernel/locating/, kernel/geoaccess/, kernel/rendering/ and testing/ keep their
# sources in rooms ranked among themselves (the lists below): a room includes its own room, its
# folder's root files and the rooms of a lower rank, and a tests/ folder counts as its room's.
#
# Run as: cmake -DSOURCE_DIR=<repository root> -P LayoutCheck.cmake
# Optional: -DFILES=<list of files> checks only those files (relative to SOURCE_DIR).

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "LayoutCheck: SOURCE_DIR is not set")
endif()

# The platform parts in dependency order. A new part joins this list where it belongs.
set(platform_parts base sync fs dynlib profile registry com image gdi window x11 ado ipc jotlog)

# rank_rooms(<folder> <root> <rank>... [APART <room>...]) lists the rooms of <folder> from the
# lowest rank up: each <rank> names one room, or in one quoted argument several rooms that share
# the rank and so never include each other. An APART room includes no other room of its folder
# and none of them includes it. <root> places the folder's own files: "below" every room (they
# include no room), "above" (they may include every room) or "none" (the folder keeps no sources
# outside its rooms). A tests/ folder at the folder's root tests the whole folder and may include
# every room. To the rest of the tree each room is its folder's layer.
set(ranked_folders)
function(rank_rooms folder root)
    set(rooms)
    set(rank 0)
    set(apart FALSE)
    foreach(step IN LISTS ARGN)
        if(step STREQUAL "APART")
            set(apart TRUE)
            continue()
        endif()
        string(REPLACE " " ";" step_rooms "${step}")
        foreach(room IN LISTS step_rooms)
            list(APPEND rooms ${room})
            if(apart)
                set(room_rank_${folder}/${room} apart PARENT_SCOPE)
            else()
                set(room_rank_${folder}/${room} ${rank} PARENT_SCOPE)
            endif()
        endforeach()
        math(EXPR rank "${rank} + 1")
    endforeach()
    set(rooms_of_${folder} ${rooms} PARENT_SCOPE)
    string(JOIN " " names ${rooms})
    set(names_of_${folder} "${names}" PARENT_SCOPE)
    set(listed_${folder} "the layout table's rooms of ${folder}/ (${names})" PARENT_SCOPE)
    set(root_of_${folder} ${root} PARENT_SCOPE)
    set(ranked_folders ${ranked_folders} ${folder} PARENT_SCOPE)
endfunction()
# The address index at the bottom, the address search and reverse locating above it.
rank_rooms(kernel/locating none index "search reverse")
# Map data access: the file cache; the tile sets and the record readers; the geocoding files; the
# data access objects; the cursors. The root's small helpers sit below them all.
rank_rooms(kernel/geoaccess below cache "tiles records" gcd access cursors)
# Rendering: the raster; the graphic engines; the configuration; the labels; the renderer. The
# root's projection and record types sit below them all.
rank_rooms(kernel/rendering below raster engines configuration labels renderer)
# Test support: the writers; the doubles; the test framework's glue; the map builders. The shared
# helpers at the root build on all of them (and a room may use them); the peer program and the
# fake libraries stand apart.
rank_rooms(testing above writers doubles gtest builders APART ipcpeer faketourvy fakedistlib)
string(JOIN "|" ranked_folders_regex ${ranked_folders})
set(ranked_folders_regex "^(${ranked_folders_regex})/(([^/]+)/)?")

# Layer rank of each top folder; the platform is ranked per part below.
set(rank_interfaces 2)
set(rank_common 3)
set(rank_kernel 4)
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

# Sets <out> to the layer name of a repository path: "platform/<part>", a shared server folder or
# its top folder. For a path in a ranked folder sets <out_folder> to that folder and <out_room> to
# its room, to "" for a file of the folder's root and to "tests" for its root's tests/ folder;
# both are "" elsewhere.
function(layer_of path out out_folder out_room)
    set(${out_folder} "" PARENT_SCOPE)
    set(${out_room} "" PARENT_SCOPE)
    if(path MATCHES "${ranked_folders_regex}")
        set(${out_folder} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        set(${out_room} "${CMAKE_MATCH_3}" PARENT_SCOPE)
    endif()
    string(REGEX MATCH "^[^/]+" top "${path}")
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

# Sets <out> to TRUE when a file of room <from_room> of ranked folder <folder> may include a header
# of its room <to_room> (a file of a tests/ folder or a build-time program when <in_tests>), else
# to the reason it may not.
function(room_may_include folder from_room to_room in_tests out)
    set(${out} TRUE PARENT_SCOPE)
    if(from_room STREQUAL to_room OR from_room STREQUAL "tests")
        return()
    endif()
    set(from_rank "${room_rank_${folder}/${from_room}}")
    if(from_room STREQUAL "" AND root_of_${folder} STREQUAL "none")
        return() # a file outside the rooms, named once for itself
    elseif(NOT from_room STREQUAL "" AND from_rank STREQUAL "")
        return() # a file of a room the table does not list, named once for itself
    endif()
    if(to_room STREQUAL "tests")
        if(NOT in_tests)
            set(${out} "only tests include ${folder}/tests/" PARENT_SCOPE)
        endif()
        return()
    endif()
    if(to_room STREQUAL "")
        if(root_of_${folder} STREQUAL "none")
            set(${out} "${folder}/ keeps its headers in its rooms (${names_of_${folder}})"
                PARENT_SCOPE)
        endif()
        return()
    endif()
    set(to_rank "${room_rank_${folder}/${to_room}}")
    if(to_rank STREQUAL "")
        set(${out} "${folder}/${to_room}/ is not in ${listed_${folder}}" PARENT_SCOPE)
    elseif(to_rank STREQUAL "apart")
        set(${out} "${folder}/${to_room}/ stands apart: nothing else of ${folder}/ includes it"
            PARENT_SCOPE)
    elseif(from_room STREQUAL "")
        if(NOT root_of_${folder} STREQUAL "above")
            set(${out} "the files of ${folder}/'s root sit below its rooms and include none of them"
                PARENT_SCOPE)
        endif()
    elseif(from_rank STREQUAL "apart")
        set(${out} "${folder}/${from_room}/ stands apart and includes no other room of ${folder}/"
            PARENT_SCOPE)
    elseif(to_rank EQUAL from_rank)
        set(${out} "${folder}/${from_room}/ and ${folder}/${to_room}/ never include each other"
            PARENT_SCOPE)
    elseif(to_rank GREATER from_rank)
        set(${out}
            "${folder}/${to_room}/ ranks above ${folder}/${from_room}/ among the rooms of ${folder}/"
            PARENT_SCOPE)
    endif()
endfunction()

# Sets <out> to TRUE when a file of layer <from> (in a tests/ folder or a build-time program when
# <in_tests>) may include a header of layer <to>, else to the reason it may not; <from_name> and
# <to_name> name the two places (a room stands for its layer) in the reason.
function(may_include from to from_name to_name in_tests out)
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
        set(${out} "${to_name}/ is a layer above ${from_name}/" PARENT_SCOPE)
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
    layer_of("${file}" from from_folder from_room)
    set(from_name "${from}")
    if(from_folder)
        if(from_room STREQUAL "" OR from_room STREQUAL "tests")
            set(from_name "${from_folder}")
            if(root_of_${from_folder} STREQUAL "none")
                set(names "${names_of_${from_folder}}")
                message("${file}: ${from_folder}/ keeps its sources in its rooms (${names})")
                math(EXPR violations "${violations} + 1")
            endif()
        else()
            set(from_name "${from_folder}/${from_room}")
            if(NOT DEFINED room_rank_${from_name})
                message("${file}: ${from_name}/ is not in ${listed_${from_folder}}")
                math(EXPR violations "${violations} + 1")
            endif()
        endif()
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
        if(NOT DEFINED layer_of_${target})
            layer_of("${target}" layer_of_${target} folder_of_${target} room_of_${target})
        endif()
        set(to "${layer_of_${target}}")
        set(to_folder "${folder_of_${target}}")
        set(to_room "${room_of_${target}}")
        set(to_name "${to}")
        if(to_folder)
            if(to_folder STREQUAL from_folder)
                room_may_include("${to_folder}" "${from_room}" "${to_room}" ${in_tests} verdict)
            elseif(to_room STREQUAL "" OR to_room STREQUAL "tests")
                set(verdict TRUE)
                if(root_of_${to_folder} STREQUAL "none")
                    set(names "${names_of_${to_folder}}")
                    set(verdict "${to_folder}/ keeps its headers in its rooms (${names})")
                endif()
                set(to_name "${to_folder}")
            elseif(NOT DEFINED room_rank_${to_folder}/${to_room})
                set(verdict "${to_folder}/${to_room}/ is not in ${listed_${to_folder}}")
            else()
                set(verdict TRUE)
                set(to_name "${to_folder}/${to_room}")
            endif()
            if(verdict STREQUAL "TRUE" AND NOT to_folder STREQUAL from_folder)
                may_include("${from}" "${to}" "${from_name}" "${to_name}" ${in_tests} verdict)
            endif()
        else()
            may_include("${from}" "${to}" "${from_name}" "${to_name}" ${in_tests} verdict)
        endif()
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
