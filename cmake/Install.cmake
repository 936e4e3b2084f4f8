# What an application builds against: `cmake --install <build folder> --prefix <prefix>` puts
#   <prefix>/lib/cartavion   the component servers, the libraries they load (libplatform.so,
#                            the map data access, the logging library, the display back-end,
#                            the resource modules) and the marker file that makes this folder
#                            the modules' own folder, as the build's modules folder has it;
#   <prefix>/bin             regserver and mapdemo;
#   <prefix>/include/cartavion  the published interfaces (interfaces/) and the platform headers
#                            an application includes (platform/);
#   <prefix>/lib/cmake/Cartavion  the package file: find_package(Cartavion) gives the target
#                            Cartavion::platform (libplatform.so with the include folder) and
#                            Cartavion_MODULE_DIR.
# Modules find each other in their own folder; the programs find it beside their bin folder.
set(CARTAVION_INSTALL_MODULE_DIR lib/cartavion)
set(cartavion_installed_libraries platform platformx11 jotlog geoaccess commonresources
    renderingresources windowresources streetviewsigns gridmar tourvy13 alertis corvane imgrin
    pathrel findara strakel tesmar fenmoor pixadel)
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
install(FILES ${CMAKE_SOURCE_DIR}/cmake/CartavionConfig.cmake DESTINATION lib/cmake/Cartavion)

# The README's embedding example, built against a tree installed from this build and run on
# the sample map: the test of what an application gets from an install.
if(CARTAVION_TESTS AND TARGET sample_map AND TARGET mapdemo)
    add_test(NAME Install.EmbeddingExampleRunsAgainstTheInstalledTree
        COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DEXAMPLE_DIR=${CMAKE_SOURCE_DIR}/examples/embed
            -DSAMPLE_MAP=${CMAKE_BINARY_DIR}/samplemap
            -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
            "-DCXX_FLAGS=${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_DEBUG}"
            "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
            -P ${CMAKE_SOURCE_DIR}/cmake/RunInstalledExample.cmake)
    set_tests_properties(Install.EmbeddingExampleRunsAgainstTheInstalledTree PROPERTIES
        LABELS "install" TIMEOUT 600)
endif()
