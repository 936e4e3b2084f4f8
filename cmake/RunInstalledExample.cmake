# The install test: installs the build into a fresh prefix, builds examples/embed against it
# with the build's own compiler and flags, registers the installed kernel with the installed
# regserver into a registry folder of the test's own, and runs the example on the sample map.
# Every step must succeed, and the example must name the map and count its layers.
set(work "${BUILD_DIR}/install-test")
file(REMOVE_RECURSE "${work}")
set(prefix "${work}/prefix")

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${what} failed (${code}):\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run("the install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
run("configuring the example" ${CMAKE_COMMAND} -S "${EXAMPLE_DIR}" -B "${work}/embed"
    -G Ninja -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_PREFIX_PATH=${prefix}")
run("building the example" ${CMAKE_COMMAND} --build "${work}/embed")
file(MAKE_DIRECTORY "${work}/registry")
run("registering the kernel" ${CMAKE_COMMAND} -E env "CARTAVION_REGISTRY_DIR=${work}/registry"
    "${prefix}/bin/regserver" "${prefix}/lib/cartavion/libcorvane.so")
# In a sanitizer build the leak checker is told to leave alone the block that fontconfig
# loses once per process while it reads the system's font configuration (as the tools do).
file(WRITE "${work}/leaks.txt" "leak:libfontconfig.so\n")
run("the example" ${CMAKE_COMMAND} -E env "CARTAVION_REGISTRY_DIR=${work}/registry"
    "LSAN_OPTIONS=suppressions=${work}/leaks.txt:print_suppressions=0"
    "${work}/embed/embed" "${SAMPLE_MAP}")
if(NOT last_output MATCHES "^map \"[^\"]+\": [1-9][0-9]* layers\n$")
    message(FATAL_ERROR "the example printed: ${last_output}")
endif()
message(STATUS "${last_output}")
file(REMOVE_RECURSE "${work}")
