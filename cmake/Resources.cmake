# add_module_resources(<target> <TYPE> <name> <file> [<TYPE> <name> <file> ...])
# Compiles files into a module as its resources, found at run time with FindResourceW and
# LoadBitmapW (platform/gdi/Resources.h). TYPE is BITMAP (a .bmp file; its 14-byte file
# header is dropped, as the resource holds the packed DIB), CURSOR (a .cur file, kept whole) or
# RCDATA (the bytes as they are); any other upper-case TYPE is a named type of the module's own
# (found by that name), its bytes kept as they are.
# Names are letters, digits, "_", "." and "-"; a name of digits alone (1 to 65535) is a numeric
# identifier, found with MAKEINTRESOURCEW.
set(CARTAVION_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

function(add_module_resources target)
    set(args ${ARGN})
    list(LENGTH args count)
    math(EXPR rest "${count} % 3")
    if(count EQUAL 0 OR NOT rest EQUAL 0)
        message(FATAL_ERROR "add_module_resources(${target}): give TYPE name file triples")
    endif()
    set(entries "")
    set(files "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR n "${i} + 1")
        math(EXPR f "${i} + 2")
        list(GET args ${i} type)
        list(GET args ${n} name)
        list(GET args ${f} file)
        if(NOT type MATCHES "^[A-Z][A-Z0-9_]*$")
            message(FATAL_ERROR "add_module_resources(${target}): bad type '${type}'")
        endif()
        if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
            message(FATAL_ERROR "add_module_resources(${target}): bad name '${name}'")
        endif()
        if(name MATCHES "^[0-9]+$" AND (name LESS 1 OR name GREATER 65535))
            message(FATAL_ERROR "add_module_resources(${target}): identifier '${name}' out of range")
        endif()
        get_filename_component(file ${file} ABSOLUTE)
        list(APPEND entries "${type},${name},${file}")
        list(APPEND files ${file})
    endforeach()
    string(JOIN "|" joined ${entries})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out} -DENTRIES=${joined} -P ${CARTAVION_RESOURCE_SCRIPT}
        DEPENDS ${files} ${CARTAVION_RESOURCE_SCRIPT}
        COMMENT "Compiling the resources of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()

# add_art_bitmap(<var> <name> <writer source>)
# A picture drawn by code: builds the program <name>_art_writer from the writer source, whose
# main writes its picture with fixtures::WriteIconArt (testing/writers/IconArt.h), and runs it at build
# time. <var> receives the BMP file it writes, ${CMAKE_CURRENT_BINARY_DIR}/<name>.bmp, for
# add_module_resources in the same folder. Writer sources end in .cc, so that no library's
# *.cpp pattern picks them up.
function(add_art_bitmap var name source)
    set(writer ${name}_art_writer)
    add_executable(${writer} ${source} ${CMAKE_SOURCE_DIR}/testing/writers/IconArt.cpp
        ${CMAKE_SOURCE_DIR}/testing/writers/PaletteBmpWriter.cpp ${CMAKE_SOURCE_DIR}/testing/writers/FixtureBytes.cpp)
    cartavion_target_defaults(${writer})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.bmp)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${writer}> ${out}
        DEPENDS ${writer}
        COMMENT "Drawing the picture ${name}"
        VERBATIM)
    set(${var} ${out} PARENT_SCOPE)
endfunction()
