# What an application builds against: `cmake --install <build folder> --prefix <prefix>` puts
#   <prefix>/lib/cartavion   the component servers, the libraries they load (libplatform.so,
#                            the map data access, the logging library, the display back-end)
#                            and the marker file that makes this folder the modules' own
#                            folder, as the build's modules folder has it (the resource modules
#                            that only tests load stay in the build);
#   <prefix>/bin             regserver and mapdemo;
#   <prefix>/include/cartavion  the published interfaces (interfaces/) and the platform headers
#                            an application includes (platform/);
#   <prefix>/lib/cmake/Cartavion  the package file: find_package(Cartavion) gives the target
#                            Cartavion::platform (libplatform.so with the include folder, and in
#                            a build with sanitizers their flags and the leak checker's rule of
#                            <prefix>/share/cartavion) and Cartavion_MODULE_DIR.
# Modules find each other in their own folder; the programs find it beside their bin folder.
set(CARTAVION_INSTALL_MODULE_DIR lib/cartavion)
set(cartavion_installed_libraries platform platformx11 jotlog geoaccess gridmar tourvy13 alertis
    corvane imgrin pathrel findara strakel tesmar fenmoor pixadel)
set(cartavion_installed_programs regserver mapdemo)

foreach(target IN LISTS cartavion_installed_libraries)
    if(TARGET ${target})
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
        install(TARGETS ${target} LIBRARY DESTINATION ${CARTAVION_INSTALL_MODULE_DIR})
    endif()
endforeach()
foreach(target IN LISTS cartavion_installed_programs)
    if(TARGET ${target})
        set_target_properties(${target} PROPERTIES
            INSTALL_RPATH "$ORIGIN/../${CARTAVION_INSTALL_MODULE_DIR}")
        install(TARGETS ${target} RUNTIME DESTINATION bin)
    endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/ModuleFolderMarker.txt
        DESTINATION ${CARTAVION_INSTALL_MODULE_DIR}
        RENAME QOR.Logistics.Cartavion.manifest)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/interfaces ${CMAKE_SOURCE_DIR}/platform
        DESTINATION include/cartavion
        FILES_MATCHING PATTERN "*.h"
        PATTERN "tests" EXCLUDE)
# The sanitizers this build compiles and links with (not libFuzzer's coverage, which the
# sanitizer runtime answers): the package file hands them on to an application.
string(TOUPPER "${CMAKE_BUILD_TYPE}" cartavion_build_type)
set(cartavion_package_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${cartavion_build_type}}")
string(REGEX MATCHALL "-f(no-)?sanitize(-recover)?=[^ ]+" cartavion_sanitizer_flags
       "${cartavion_package_flags}")
set(CARTAVION_PACKAGE_SANITIZER_COMPILE)
foreach(flag IN LISTS cartavion_sanitizer_flags)
    if(NOT flag MATCHES "fuzzer")
        list(APPEND CARTAVION_PACKAGE_SANITIZER_COMPILE ${flag})
    endif()
endforeach()
string(REGEX MATCHALL "-fsanitize=[^ ]+" cartavion_sanitizer_flags "${CMAKE_EXE_LINKER_FLAGS}")
set(CARTAVION_PACKAGE_SANITIZER_LINK)
foreach(flag IN LISTS cartavion_sanitizer_flags)
    if(NOT flag MATCHES "fuzzer")
        list(APPEND CARTAVION_PACKAGE_SANITIZER_LINK ${flag})
    endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/CartavionConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/CartavionConfig.cmake @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/CartavionConfig.cmake DESTINATION lib/cmake/Cartavion)
install(FILES ${CMAKE_SOURCE_DIR}/tools/LeakSuppressions.cpp DESTINATION share/cartavion)

# The README's embedding example, built against a tree installed from this build and run on
# the sample map with the system's default compiler and no flags of its own, as the README
# gives it: the test of what an application gets from an install.
if(CARTAVION_TESTS AND TARGET sample_map AND TARGET mapdemo)
    add_test(NAME Install.EmbeddingExampleRunsAgainstTheInstalledTree
        COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DEXAMPLE_DIR=${CMAKE_SOURCE_DIR}/examples/embed
            -DSAMPLE_MAP=${CMAKE_BINARY_DIR}/samplemap
            -P ${CMAKE_SOURCE_DIR}/cmake/RunInstalledExample.cmake)
    set_tests_properties(Install.EmbeddingExampleRunsAgainstTheInstalledTree PROPERTIES
        LABELS "install" TIMEOUT 600)
endif()
