# find_package(Cartavion): an installed Cartavion (cmake --install of its build).
# Gives the imported target Cartavion::platform (libplatform.so and the include folder of the
# published interfaces and platform headers) and Cartavion_MODULE_DIR, the folder of the
# component servers that regserver registers.
get_filename_component(_cartavion_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(Cartavion_MODULE_DIR "${_cartavion_prefix}/lib/cartavion")
if(NOT TARGET Cartavion::platform)
    find_package(Threads REQUIRED)
    add_library(Cartavion::platform SHARED IMPORTED)
    set_target_properties(Cartavion::platform PROPERTIES
        IMPORTED_LOCATION "${Cartavion_MODULE_DIR}/libplatform.so"
        INTERFACE_INCLUDE_DIRECTORIES "${_cartavion_prefix}/include/cartavion"
        INTERFACE_LINK_LIBRARIES Threads::Threads)
endif()
set(Cartavion_FOUND TRUE)
unset(_cartavion_prefix)
