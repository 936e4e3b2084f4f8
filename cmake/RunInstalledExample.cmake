# The install test: installs the build into a fresh prefix, builds examples/embed against it
# with the default compiler and no flags (what the build's sanitizers need comes with the
# package), registers the installed kernel with the installed regserver into a registry folder
# of the test's own, and runs the example on the sample map. Every step must succeed (the
# example's exit code too: no leak report), and the example must name the map and count its
# layers. The install holds nothing that only a test loads.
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
foreach(only_tests commonresources renderingresources windowresources streetviewsigns)
    if(EXISTS "${prefix}/lib/cartavion/lib${only_tests}.so")
        message(FATAL_ERROR "the install holds lib${only_tests}.so, which only tests load")
    endif()
endforeach()
# The example's configure step sees none of the build's compiler settings.
run("configuring the example" ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CXXFLAGS
    --unset=LDFLAGS ${CMAKE_COMMAND} -S "${EXAMPLE_DIR}" -B "${work}/embed" -G Ninja
    "-DCMAKE_PREFIX_PATH=${prefix}")
run("building the example" ${CMAKE_COMMAND} --build "${work}/embed")
file(MAKE_DIRECTORY "${work}/registry")
run("registering the kernel" ${CMAKE_COMMAND} -E env "CARTAVION_REGISTRY_DIR=${work}/registry"
    "${prefix}/bin/regserver" "${prefix}/lib/cartavion/libcorvane.so")
run("the example" ${CMAKE_COMMAND} -E env "CARTAVION_REGISTRY_DIR=${work}/registry"
    --unset=LSAN_OPTIONS "${work}/embed/embed" "${SAMPLE_MAP}")
if(NOT last_output MATCHES "^map \"[^\"]+\": [1-9][0-9]* layers\n$")
    message(FATAL_ERROR "the example printed: ${last_output}")
endif()
message(STATUS "${last_output}")
file(REMOVE_RECURSE "${work}")
