# Helpers that make every folder's CMakeLists.txt read the same.
#
# Sources are picked up by pattern: every .cpp of a library's folder (and its sub-folders)
# belongs to the library, except those under tests/ and those under folders that another
# library of the same folder names with EXCLUDE.

set(CARTAVION_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2
    -Wimplicit-fallthrough)
if(CARTAVION_WERROR)
    list(APPEND CARTAVION_WARNINGS -Werror)
endif()

function(cartavion_collect_sources out dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER found EXCLUDE REGEX "/tests/")
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER found EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Shared objects must resolve every symbol at link time, except under clang's sanitizers,
# whose runtime lives only in the executable.
function(cartavion_no_undefined target)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

# Unity builds (the CI presets): a target's sources are compiled in groups, each group one
# translation unit, which parses the headers its members share once. cmake/UnityGroups.py
# makes the groups so that no two members define the same name at file scope (in an unnamed
# namespace, static, or a macro). A source whose clash it cannot see is listed in
# cmake/UnityExclusions.cmake and compiled on its own. The groups are made when the build is
# configured: after a new file-scope name that clashes within a group (a "redefinition" error
# in a Unity/unity_*.cxx file), configure again.
option(CARTAVION_UNITY "Compile the sources of each target in groups (unity build)" OFF)
set(CARTAVION_UNITY_BATCH 12 CACHE STRING "Sources per group of a unity build")
include(${CMAKE_CURRENT_LIST_DIR}/UnityExclusions.cmake)
if(CARTAVION_UNITY)
    # GCC warns of a class with a member or base of an unnamed namespace's type only where the
    # class is defined in an included file, for the header's other includers; in a unity
    # build every source is an included file of its group, with no other includer.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND CARTAVION_WARNINGS -Wno-subobject-linkage)
    endif()
    find_package(Python3 COMPONENTS Interpreter)
    if(NOT Python3_Interpreter_FOUND)
        message(WARNING "No Python 3 to group the sources with: the unity build is off")
        set(CARTAVION_UNITY OFF)
    endif()
    set(cartavion_unity_excluded_paths)
    foreach(source IN LISTS CARTAVION_UNITY_EXCLUDED)
        list(APPEND cartavion_unity_excluded_paths ${CMAKE_SOURCE_DIR}/${source})
    endforeach()
endif()

# Called once, when the whole build is declared: groups the sources of every target that
# cartavion_target_defaults saw, in one run of cmake/UnityGroups.py.
function(cartavion_apply_unity_groups)
    get_property(targets GLOBAL PROPERTY CARTAVION_UNITY_TARGETS)
    set(listing)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|c)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE
                       OUTPUT_VARIABLE absolute)
            if(absolute IN_LIST cartavion_unity_excluded_paths OR NOT EXISTS ${absolute})
                continue()
            endif()
            string(APPEND listing "${target}\t${absolute}\n")
        endforeach()
    endforeach()
    set(in ${CMAKE_BINARY_DIR}/CMakeFiles/unity-sources.txt)
    set(out ${CMAKE_BINARY_DIR}/CMakeFiles/unity-groups.cmake)
    file(WRITE ${in} "${listing}")
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/UnityGroups.py
                ${CARTAVION_UNITY_BATCH} ${in} ${out} ${CMAKE_BINARY_DIR}/CMakeFiles/unity-names.json
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Grouping the sources for the unity build failed")
    endif()
    include(${out})
endfunction()

# Compiler options of the libraries' own sources (every static, shared and module library),
# after the build type's flags. The ci preset compiles them with libFuzzer's coverage
# instrumentation, so the fuzz targets link the same objects the tests link instead of a third
# compilation of every library; programs, tests and benchmarks are compiled without it.
set(CARTAVION_LIBRARY_COMPILE_OPTIONS "" CACHE STRING
    "Compiler options of the libraries' own sources (a list)")

function(cartavion_target_defaults target)
    target_compile_options(${target} PRIVATE ${CARTAVION_WARNINGS})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
        target_compile_options(${target} PRIVATE ${CARTAVION_LIBRARY_COMPILE_OPTIONS})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    if(CARTAVION_UNITY)
        set_property(GLOBAL APPEND PROPERTY CARTAVION_UNITY_TARGETS ${target})
    endif()
endfunction()

# cartavion_program_relative_paths(<target> <NAME> <path> [<NAME> <path> ...])
# The compile definitions NAME="<path>" for files of the build or of the checkout that a test
# program or benchmark opens, each path given relative to the program folder (bin/ of the
# build): "../samplemap", "../../../roadeditor/schema". So they read the same in every clone and
# every preset, and a fresh clone finds the objects in the compiler cache, where an absolute
# path would make each of them a miss. The program makes them absolute against its own folder
# (fixtures::FromProgramFolder, testing/BuildPaths.h; apphost's own in apptests/support).
# A path may be a generator expression of a file of the build ($<TARGET_FILE:...>).
function(cartavion_program_relative_paths target)
    set(pairs ${ARGN})
    list(LENGTH pairs count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "cartavion_program_relative_paths(${target}): give NAME path pairs")
    endif()
    set(bin ${CMAKE_BINARY_DIR}/bin)
    # The program folder as /proc/self/exe will name it, for paths outside the build folder.
    file(REAL_PATH ${CMAKE_BINARY_DIR} real_build)
    set(definitions)
    while(pairs)
        list(POP_FRONT pairs name path)
        if(path MATCHES "\\$<")
            set(relative "$<PATH:RELATIVE_PATH,${path},${bin}>")
        else()
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE in_build)
            if(in_build)
                file(RELATIVE_PATH relative ${bin} ${path})
            else()
                file(REAL_PATH ${path} real_path)
                file(RELATIVE_PATH relative ${real_build}/bin ${real_path})
            endif()
        endif()
        list(APPEND definitions "${name}=\"${relative}\"")
    endwhile()
    target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

# add_subsystem_library(<name> [DIR <folder>] [SOURCES ...] [EXCLUDE sub-folders ...]
#                       [LINKS targets ...])
# A static, position-independent library with hidden visibility: each component server
# that links it keeps its own copy.
function(add_subsystem_library name)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;EXCLUDE;LINKS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    if(ARG_SOURCES)
        set(srcs ${ARG_SOURCES})
    else()
        cartavion_collect_sources(srcs ${ARG_DIR} EXCLUDE ${ARG_EXCLUDE})
    endif()
    if(NOT srcs)
        message(FATAL_ERROR "${name}: the library folder ${ARG_DIR} has no sources")
    endif()
    add_library(${name} STATIC ${srcs})
    cartavion_target_defaults(${name})
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(ARG_LINKS)
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    endif()
endfunction()

# add_shared_subsystem_library(<name> [DIR <folder>] [EXCLUDE sub-folders ...]
#                              [LINKS targets ...])
# A subsystem built once per process, as a shared library whose classes are its exported
# interface (default visibility): modules that hand each other its objects run one copy of
# its code and of its process-wide values. The base libraries it links (common) stay hidden
# static copies inside it, as in every module; modules that link it get their own copy of
# them too.
function(add_shared_subsystem_library name)
    cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;LINKS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    cartavion_collect_sources(srcs ${ARG_DIR} EXCLUDE ${ARG_EXCLUDE})
    if(NOT srcs)
        message(FATAL_ERROR "${name}: the library folder ${ARG_DIR} has no sources")
    endif()
    add_library(${name} SHARED ${srcs})
    cartavion_target_defaults(${name})
    if(ARG_LINKS)
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    endif()
    cartavion_no_undefined(${name})
endfunction()

# add_component_server(<name> SOURCES ... LINKS ...)
# A shared library that exports only what its sources mark as exported.
function(add_component_server name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    cartavion_target_defaults(${name})
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    cartavion_no_undefined(${name})
endfunction()

# add_subsystem_tests(<label> LINKS targets ... [DIR <tests folder>] [ALSO <tests folders> ...])
# One GoogleTest executable <label>_tests from tests/*.cpp and the *.cpp of the ALSO folders
# (the tests of a library's subfolders, kept beside the sources they test), labelled <label>. Files named
# *ThreadsTest.cpp go into a second executable <label>_threads_tests labelled <label> and
# threads, so the ThreadSanitizer build compiles only those.
function(add_subsystem_tests label)
    if(NOT CARTAVION_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DIR;NAME" "LINKS;ALSO" ${ARGN})
    foreach(lib IN LISTS ARG_LINKS)
        if(NOT TARGET ${lib})
            message(FATAL_ERROR "${label} tests link ${lib}, which is not a target")
        endif()
    endforeach()
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    endif()
    if(NOT ARG_NAME)
        set(ARG_NAME ${label})
    endif()
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    foreach(dir IN LISTS ARG_ALSO)
        file(GLOB_RECURSE also CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND all ${also})
    endforeach()
    set(threads ${all})
    list(FILTER threads INCLUDE REGEX "ThreadsTest\\.cpp$")
    set(plain ${all})
    list(FILTER plain EXCLUDE REGEX "ThreadsTest\\.cpp$")
    if(plain AND NOT CARTAVION_THREAD_TESTS_ONLY)
        _cartavion_test_exe(${ARG_NAME}_tests "${plain}" "${ARG_LINKS}" "${label}")
    endif()
    if(threads)
        _cartavion_test_exe(${ARG_NAME}_threads_tests "${threads}" "${ARG_LINKS}" "${label};threads")
        set_property(GLOBAL APPEND PROPERTY CARTAVION_THREAD_TEST_TARGETS ${ARG_NAME}_threads_tests)
    endif()
endfunction()

# Compiler options of the test programs' own sources only, after the build type's flags (the
# ci preset sets -O0: a test file costs about a quarter less to compile unoptimised, while the
# libraries the tests drive keep the build type's optimisation and every sanitizer check).
set(CARTAVION_TEST_COMPILE_OPTIONS "" CACHE STRING
    "Compiler options of the test programs' own sources (a list)")

set(CARTAVION_TEST_PRECOMPILED_HEADERS
    <gmock/gmock.h> <gtest/gtest.h> <algorithm> <atomic> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <string> <thread> <vector>)

# The program that owns the test programs' shared precompiled header. It is built like a test
# program (position-independent executable, GoogleTest's definitions), so the header is valid
# for every one of them; it runs nothing.
function(_cartavion_test_pch_host)
    if(TARGET cartavion_test_pch_host)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/cartavion_test_pch_host.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    add_executable(cartavion_test_pch_host ${source})
    cartavion_target_defaults(cartavion_test_pch_host)
    target_link_libraries(cartavion_test_pch_host PRIVATE GTest::gmock GTest::gtest)
    target_compile_options(cartavion_test_pch_host PRIVATE ${CARTAVION_TEST_COMPILE_OPTIONS})
    target_precompile_headers(cartavion_test_pch_host PRIVATE ${CARTAVION_TEST_PRECOMPILED_HEADERS})
    # clang writes the build's absolute paths into the header: ccache hashes a checksum of what
    # the header is made of instead (cmake/PchChecksum.py), so a fresh clone in another folder
    # finds the test objects of an earlier one.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CCACHE_PROGRAM)
        find_package(Python3 COMPONENTS Interpreter)
        if(Python3_Interpreter_FOUND)
            file(RELATIVE_PATH dir ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
            set(pch ${dir}/CMakeFiles/cartavion_test_pch_host.dir/cmake_pch.hxx.pch)
            add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${pch}.sum
                COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/PchChecksum.py
                        ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${pch}
                DEPENDS ${CMAKE_BINARY_DIR}/${pch} ${CMAKE_SOURCE_DIR}/cmake/PchChecksum.py
                COMMENT "Checksum of the test programs' precompiled header"
                VERBATIM)
            add_custom_target(cartavion_test_pch_sum DEPENDS ${CMAKE_BINARY_DIR}/${pch}.sum)
            set_property(GLOBAL PROPERTY CARTAVION_TEST_PCH_HEADER
                         ${dir}/CMakeFiles/cartavion_test_pch_host.dir/cmake_pch.hxx)
        endif()
    endif()
endfunction()

function(_cartavion_test_exe exe srcs links labels)
    add_executable(${exe} ${srcs})
    set_property(GLOBAL APPEND PROPERTY CARTAVION_TEST_TARGETS ${exe})
    cartavion_target_defaults(${exe})
    target_compile_options(${exe} PRIVATE ${CARTAVION_TEST_COMPILE_OPTIONS})
    target_link_libraries(${exe} PRIVATE ${links} testing_support testing_gtest GTest::gmock GTest::gtest_main)
    # GoogleTest's headers are most of a test file's compile time: they are parsed once, into
    # one precompiled header that every test program shares. A header of each program's own
    # would cost about a hundred megabytes per program, gigabytes in all.
    _cartavion_test_pch_host()
    if(TARGET cartavion_test_pch_sum)
        # The header by a path relative to the build folder, where the compiler runs, which
        # clang takes with the precompiled header beside it: CMake's own way names it by its
        # absolute path behind -Xclang, which ccache cannot make relative, so every clone in
        # another folder would miss the cache again.
        get_property(header GLOBAL PROPERTY CARTAVION_TEST_PCH_HEADER)
        target_compile_options(${exe} PRIVATE -Winvalid-pch -include ${header})
        add_dependencies(${exe} cartavion_test_pch_sum)
    else()
        target_precompile_headers(${exe} REUSE_FROM cartavion_test_pch_host)
    endif()
    # Tests read and write a registry of the build tree's own, never the user's: classes a
    # developer registered by hand must not change what a test finds.
    cartavion_suite_tests(${exe}
        LABELS ${labels}
        ENVIRONMENT "CARTAVION_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry")
endfunction()

# Stops the configure step when a target links a name that is neither a target nor a library
# the system provides: a typo in a link list would otherwise surface only as a linker error,
# or not at all for a target that is never built.
set(CARTAVION_SYSTEM_LIBRARIES dl pthread m rt)

function(_cartavion_check_links_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${target} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(item IN LISTS links)
            if(TARGET "${item}" OR item MATCHES "^(-|\\$<|/|::@)" OR item IN_LIST CARTAVION_SYSTEM_LIBRARIES)
                continue()
            endif()
            message(FATAL_ERROR "${target} links '${item}', which is not a target (imported targets must be global: find_package makes them so here, pkg_check_modules needs GLOBAL)")
        endforeach()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        _cartavion_check_links_in(${child})
    endforeach()
endfunction()

function(cartavion_check_link_targets)
    _cartavion_check_links_in(${CMAKE_SOURCE_DIR})
endfunction()

# Stops the configure step when a target's compile definition names a folder of this checkout
# or build: every object of that target would miss the compiler cache in any other clone. Such
# paths go through cartavion_program_relative_paths.
function(_cartavion_check_definitions_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        set(definitions)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(own ${target} COMPILE_DEFINITIONS)
            if(own)
                list(APPEND definitions ${own})
            endif()
        endif()
        get_target_property(interface ${target} INTERFACE_COMPILE_DEFINITIONS)
        if(interface)
            list(APPEND definitions ${interface})
        endif()
        foreach(definition IN LISTS definitions)
            if(NOT definition MATCHES "^[^=]+=\"?(.*)$")
                continue()
            endif()
            set(value "${CMAKE_MATCH_1}")
            cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${value}" in_source)
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${value}" in_build)
            if(in_source OR in_build
               OR value MATCHES "^\\$<TARGET_(FILE|LINKER_FILE|SONAME_FILE|BUNDLE)")
                message(FATAL_ERROR "${target}: the compile definition '${definition}' names a "
                        "path of this checkout; give it with cartavion_program_relative_paths")
            endif()
        endforeach()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        _cartavion_check_definitions_in(${child})
    endforeach()
endfunction()

function(cartavion_check_path_definitions)
    _cartavion_check_definitions_in(${CMAKE_SOURCE_DIR})
endfunction()
