#pragma once
// Resources compiled into a module: bitmaps and data blocks found by type and name.
//
// A module carries its resources in one table, the symbol named by
// PLATFORM_RESOURCE_TABLE_NAME, which the build writes from the module's resource list
// (add_module_resources in cmake/Resources.cmake). A null module means the program itself.
// Names and type names compare without regard to case; a name or type may also be a number
// (MAKEINTRESOURCEW). Bitmap resources hold a packed DIB (header, colour table, rows), as a
// BMP file does after its 14-byte file header.
//
// Errors: FindResourceW answers null with ERROR_RESOURCE_DATA_NOT_FOUND when the module has
// no table, ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND; LoadBitmapW null
// with ERROR_RESOURCE_NAME_NOT_FOUND, or ERROR_INVALID_BITMAP when the bytes do not hold a DIB
// that fits them. Resource data is read-only and lives as long as its module is loaded. Any
// thread may call these functions.

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace platform::gdi {

// The layout of a module's resource table; version 1. A type or name with a null text is the
// number beside it.
struct ResourceEntry {
    uint32_t typeId;
    const char16_t* typeName;
    uint32_t nameId;
    const char16_t* name;
    const uint8_t* data;
    uint32_t size;
};

struct ResourceTable {
    uint32_t version;
    uint32_t count;
    const ResourceEntry* entries;
};

constexpr uint32_t kResourceTableVersion = 1;

} // namespace platform::gdi

#define PLATFORM_RESOURCE_TABLE_NAME "PlatformResourceTable"

// An HRSRC names an entry of the table; the HGLOBAL of LoadResource is the data's address.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// A device bitmap made from a bitmap resource (monochrome for a 1-bit DIB, colour
// otherwise); the caller deletes it with DeleteObject.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

namespace platform::gdi {

// LoadBitmapW on the resources of the module (shared object, or the program) that holds
// address; only that module's own table counts, never one of a library it links. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when that module has no such bitmap (or no table).
HBITMAP LoadBitmapOfModuleAt(const void* address, LPCWSTR name);

// FindResourceW on the resources of the module that holds address, as LoadBitmapOfModuleAt
// finds them (ERROR_RESOURCE_DATA_NOT_FOUND when that module has no table). LoadResource and
// SizeofResource take the result with any module argument.
HRSRC FindResourceOfModuleAt(const void* address, LPCWSTR name, LPCWSTR type);

// LoadBitmapW on the resources of the module whose code calls this, as a component hands out
// a bitmap of its own (its layer icon): hidden, so each shared object that includes this
// header has its own copy and its own anchor. The program's table for code linked into it.
[[gnu::visibility("hidden")]] inline HBITMAP LoadOwnBitmap(LPCWSTR name) {
    static const char anchor = 0;
    return LoadBitmapOfModuleAt(&anchor, name);
}

} // namespace platform::gdi
