// Resources compiled into modules.

#include "platform/gdi/Resources.h"
#include "platform/fs/TextCodec.h"
#include "platform/gdi/GdiObjects.h"

#include "platform/base/SharedObject.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace platform::gdi {
namespace {

// Every lookup passes its symbol through here, so the search below can trust the table's layout.
// The version is compared before the entries are read, as another version may lay them out
// differently. A null entry list passes only with a count of 0; such an empty table later reports
// a missing type, not a missing table.
const ResourceTable* CheckedTable(const void* symbol) {
    const auto* table = static_cast<const ResourceTable*>(symbol);
    if (!table || table->version != kResourceTableVersion || (!table->entries && table->count)) {
        return nullptr;
    }
    return table;
}

const void* ProgramTable() {
    const auto self = platform::base::SharedObject::Program();
    return self.Symbol(PLATFORM_RESOURCE_TABLE_NAME);
}

const ResourceTable* TableOf(HMODULE module) {
    if (!module) {
        // The program's own table, when it exports one.
        return CheckedTable(ProgramTable());
    }
    return CheckedTable(
        reinterpret_cast<const void*>(GetProcAddress(module, PLATFORM_RESOURCE_TABLE_NAME)));
}

// The table of the shared object (or program) that holds address, never one of the objects it
// depends on, which a symbol lookup through its handle would also search.
const ResourceTable* TableAt(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 return the link map as well as the load base; both are needed,
    // the map to reopen the object and the base to compare below.
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map) {
        return nullptr;
    }
    const void* symbol = nullptr;
    // The main program has an empty name in its link map, so it can't be reopened by path.
    if (!map->l_name || !map->l_name[0]) {
        symbol = ProgramTable();
    } else if (void* handle = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD)) {
        // The object stays loaded after this reference goes: address lies in it.
        symbol = dlsym(handle, PLATFORM_RESOURCE_TABLE_NAME);
        dlclose(handle);
    }
    // dlsym on a handle also searches the object's dependencies. A table found in one of them has
    // another load base and is refused here.
    Dl_info where{};
    if (!symbol || dladdr(symbol, &where) == 0 || where.dli_fbase != info.dli_fbase) {
        return nullptr;
    }
    return CheckedTable(symbol);
}

// A number matches only an entry without text, and a text only an entry with one: a request for
// 101 never finds an entry named "101".
bool Matches(LPCWSTR wanted, uint32_t id, const char16_t* name) {
    if (IS_INTRESOURCE(wanted)) {
        return !name && id == reinterpret_cast<uintptr_t>(wanted);
    }
    return name && platform::fs::EqualsNoCase(wanted, name);
}

} // namespace

// Checks that header, colour table and rows all fit in size bytes. For 8 bits, 10 by 5 pixels and
// biClrUsed 0, the offset is 40 + 256 * 4 = 1064, a row takes 12 bytes, and 1124 bytes are needed.
// bitsOffset has meaning only when the result is true.
bool PackedDibLayout(const void* dib, size_t size, size_t& bitsOffset) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER h;
    // Copied because the resource bytes may not be aligned for the header.
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biWidth > kMaxSurfaceSide || h.biHeight > kMaxSurfaceSide ||
        h.biHeight < -kMaxSurfaceSide || h.biBitCount == 0 || h.biBitCount > 32) {
        return false;
    }
    size_t colours = 0;
    if (h.biBitCount <= 8) {
        colours = h.biClrUsed ? h.biClrUsed : (size_t{1} << h.biBitCount);
        if (colours > (size_t{1} << h.biBitCount)) {
            return false;
        }
    }
    // A negative height marks rows stored top-down. The range check above keeps the negation from
    // overflowing.
    const size_t height = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    bitsOffset = h.biSize + colours * sizeof(RGBQUAD);
    // The offset is compared first, so the unsigned subtraction can't wrap.
    return bitsOffset <= size && stride * height <= size - bitsOffset;
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace platform::gdi {
namespace {

// Scans in table order, so the first of two equal entries wins. A success leaves the last error as
// it was.
const ResourceEntry* FindIn(const ResourceTable* table, LPCWSTR name, LPCWSTR type) {
    if (!table) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool typeFound = false;
    for (uint32_t i = 0; i < table->count; ++i) {
        const ResourceEntry& entry = table->entries[i];
        if (!Matches(type, entry.typeId, entry.typeName)) {
            continue;
        }
        typeFound = true;
        if (Matches(name, entry.nameId, entry.name)) {
            return &entry;
        }
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HBITMAP BitmapOf(const ResourceTable* table, LPCWSTR name) {
    const ResourceEntry* entry = FindIn(table, name, RT_BITMAP);
    if (!entry) {
        // Replaces whichever error FindIn set, so a missing table or type reads as a missing name
        // too.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size_t bitsOffset = 0;
    if (!PackedDibLayout(entry->data, entry->size, bitsOffset)) {
        SetLastError(ERROR_INVALID_BITMAP);
        return nullptr;
    }
    // Copied out so that the header and colour table are aligned for reading.
    std::vector<uint32_t> aligned((entry->size + 3) / 4);
    std::memcpy(aligned.data(), entry->data, entry->size);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(aligned.data());
    std::optional<Surface> decoded =
        DecodeDib(info, reinterpret_cast<const uint8_t*>(aligned.data()) + bitsOffset,
                  DIB_RGB_COLORS, nullptr);
    if (!decoded) {
        SetLastError(ERROR_INVALID_BITMAP);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::move(*decoded);
    // info points into aligned, which must therefore outlive the decoding.
    if (info->bmiHeader.biBitCount == 1) {
        bitmap->surface.monochrome = true;
        for (uint32_t& p : bitmap->surface.pixels) {
            p = ToMonochrome(p);
        }
    }
    return static_cast<HBITMAP>(InsertObject(std::move(bitmap)));
}

} // namespace

HBITMAP LoadBitmapOfModuleAt(const void* address, LPCWSTR name) {
    return BitmapOf(TableAt(address), name);
}

HRSRC FindResourceOfModuleAt(const void* address, LPCWSTR name, LPCWSTR type) {
    const ResourceEntry* entry = FindIn(TableAt(address), name, type);
    // The handle is the entry's own address, so nothing is allocated or needs freeing; a null
    // entry becomes a null handle.
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

} // namespace platform::gdi

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    const ResourceEntry* entry = FindIn(TableOf(module), name, type);
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

// The module is ignored, since the handle already leads to the entry.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    return const_cast<uint8_t*>(entry->data);
}

// Nothing is locked or counted: the handle is already the data's address, and null stays null.
const void* LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        // An entry of size 0 also answers 0, but without setting an error.
        return 0;
    }
    return reinterpret_cast<const ResourceEntry*>(resource)->size;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    return BitmapOf(TableOf(instance), name);
}
