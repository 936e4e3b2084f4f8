# Writes the ctest list of one test program's suites (see SuiteTests.cmake). Run by ctest, with
# _program, _name, _list_file, _work_dir, _labels and _environment set.

execute_process(
    COMMAND "${_program}" --gtest_list_tests --gtest_also_run_disabled_tests
    WORKING_DIRECTORY "${_work_dir}"
    TIMEOUT 120
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _errors
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${_program} --gtest_list_tests failed (${_result}):\n${_output}${_errors}")
endif()

set(_tests "")
function(_suite_test name)
    list(APPEND _tests "${name}")
    set(_tests "${_tests}" PARENT_SCOPE)
    string(APPEND _script "add_test([==[${name}]==] [==[${_program}]==]")
    foreach(arg IN LISTS ARGN)
        string(APPEND _script " [==[${arg}]==]")
    endforeach()
    string(APPEND _script ")\n")
    set(labels "${_labels}")
    if(name MATCHES "^[^.]*\\.Postgres")
        list(APPEND labels postgres)
    endif()
    string(APPEND _script "set_tests_properties([==[${name}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${_work_dir}]==] LABELS [==[${labels}]==]")
    if(_environment)
        string(APPEND _script " ENVIRONMENT [==[${_environment}]==]")
    endif()
    string(APPEND _script ")\n")
    set(_script "${_script}" PARENT_SCOPE)
endfunction()

# Brackets and semicolons in the listing (parameter values) would be read as list syntax.
string(REPLACE "[" "(" _output "${_output}")
string(REPLACE "]" ")" _output "${_output}")
string(REPLACE ";" "," _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")

set(_script "")
set(_suite "")
set(_enabled 0)
macro(_close_suite)
    if(NOT _suite STREQUAL "" AND _enabled GREATER 0)
        _suite_test("${_name}.${_suite}" "--gtest_filter=${_suite}.*")
    endif()
    set(_enabled 0)
endmacro()
foreach(_line IN LISTS _lines)
    if(_line STREQUAL "" OR _line MATCHES "^Running main\\(\\)")
        continue()
    endif()
    if(NOT _line MATCHES "^  ")
        _close_suite()
        string(REGEX REPLACE "\\.( *#.*)?$" "" _suite "${_line}")
    else()
        string(STRIP "${_line}" _test)
        string(REGEX REPLACE " +#.*" "" _test "${_test}")
        if(_suite MATCHES "^DISABLED_" OR _test MATCHES "^DISABLED_")
            set(_disabled "${_name}.${_suite}.${_test}")
            _suite_test("${_disabled}" "--gtest_filter=${_suite}.${_test}"
                "--gtest_also_run_disabled_tests")
            string(APPEND _script "set_tests_properties([==[${_disabled}]==] PROPERTIES DISABLED TRUE)\n")
        else()
            math(EXPR _enabled "${_enabled} + 1")
        endif()
    endif()
endforeach()
_close_suite()

# The names, for scripts that label some of them further (<program>_TESTS).
string(APPEND _script "set([==[${_name}_TESTS]==] [==[${_tests}]==])\n")

# Written beside and renamed, so that a ctest starting meanwhile reads the old list or the new.
file(WRITE "${_list_file}.new" "${_script}")
file(RENAME "${_list_file}.new" "${_list_file}")
