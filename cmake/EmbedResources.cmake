# Writes a module's resource table as C++ source: run by add_module_resources with
# -DOUTPUT=<source file> -DENTRIES=<TYPE,name,file|...>.
string(REPLACE "|" ";" entries "${ENTRIES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(entry IN LISTS entries)
    string(REPLACE "," ";" parts "${entry}")
    list(GET parts 0 type)
    list(GET parts 1 name)
    list(GET parts 2 file)
    file(READ ${file} hex HEX)
    if(type STREQUAL "BITMAP")
        string(SUBSTRING "${hex}" 0 4 magic)
        if(NOT magic STREQUAL "424d")
            message(FATAL_ERROR "${file} is not a BMP file")
        endif()
        string(SUBSTRING "${hex}" 28 -1 hex) # the packed DIB after the file header
        set(type_id 2)
    elseif(type STREQUAL "CURSOR")
        string(SUBSTRING "${hex}" 0 8 magic)
        if(NOT magic STREQUAL "00000200")
            message(FATAL_ERROR "${file} is not a cursor file")
        endif()
        set(type_id 1)
    elseif(type STREQUAL "RCDATA")
        set(type_id 10)
    else()
        set(type_id 0) # a named type
    endif()
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    if(size EQUAL 0)
        set(bytes "0")
    endif()
    string(APPEND arrays "const uint8_t kResource${index}[] = {${bytes}};\n")
    if(type_id EQUAL 0)
        set(type_name "u\"${type}\"")
    else()
        set(type_name "nullptr")
    endif()
    if(name MATCHES "^[0-9]+$")
        # A number names the resource by its identifier (MAKEINTRESOURCEW), as in a resource
        # script.
        math(EXPR name_id "${name}")
        set(name_text "nullptr")
    else()
        set(name_id 0)
        set(name_text "u\"${name}\"")
    endif()
    string(APPEND rows "    {${type_id}, ${type_name}, ${name_id}, ${name_text}, kResource${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Written by the build from the module's resource list; not edited by hand.
#include \"platform/gdi/Resources.h\"

namespace {
${arrays}
const platform::gdi::ResourceEntry kEntries[] = {
${rows}};
} // namespace

extern \"C\" __attribute__((visibility(\"default\"))) const platform::gdi::ResourceTable
    PlatformResourceTable;
extern \"C\" __attribute__((visibility(\"default\"))) const platform::gdi::ResourceTable
    PlatformResourceTable = {platform::gdi::kResourceTableVersion, ${index}, kEntries};
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
