# One ctest test per GoogleTest suite of a test program.
#
# A test program's process costs about a fifth of a second before its first test runs under the
# sanitizers (the dynamic loader relocates, and the sanitizers' metadata is touched, page by
# page): one process per test spent more processor time starting programs than running tests.
# A suite's tests run in one process, as a developer runs them; ctest still runs the suites in
# parallel, names the suite that failed and prints its output with the failing test's name.
#
# The list is taken when ctest starts (as GoogleTest's discovery does before a test run): the
# program is asked for its tests when it (or the script that writes the list) is newer than the
# list written last time. Disabled tests
# are listed one by one as disabled ctest tests, so a run still says which tests it did not run.
# A test is named <program>.<suite>; the variable <program>_TESTS holds the names, for scripts
# that ctest runs afterwards to label some of them further.

set(CARTAVION_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsWrite.cmake)

# cartavion_suite_tests(<target> [LABELS <label>...] [ENVIRONMENT <VAR=value>...])
# Suites whose name begins with "Postgres" need the test database server and carry the label
# "postgres" as well. Tests run in the build folder.
function(cartavion_suite_tests target)
    cmake_parse_arguments(ARG "" "" "LABELS;ENVIRONMENT" ${ARGN})
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    set(labels "${ARG_LABELS}")
    set(environment "${ARG_ENVIRONMENT}")
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(_program [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${_program}\")
  if(NOT EXISTS [==[${list_file}]==] OR \"\${_program}\" IS_NEWER_THAN [==[${list_file}]==]
     OR [==[${CARTAVION_SUITE_TESTS_SCRIPT}]==] IS_NEWER_THAN [==[${list_file}]==])
    set(_name [==[${target}]==])
    set(_list_file [==[${list_file}]==])
    set(_work_dir [==[${CMAKE_BINARY_DIR}]==])
    set(_labels [==[${labels}]==])
    set(_environment [==[${environment}]==])
    include([==[${CARTAVION_SUITE_TESTS_SCRIPT}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
