#pragma once
// Loading shared libraries by their Windows module names and finding their functions.
//
// A name "name.dll" (or "name" without extension) is looked for as libname.so, then as
// name.so; any other name is taken as it is. A name with an absolute folder ("/opt/x/a.dll",
// "\srv\a.dll") is looked for in that folder; any other name relative to the folder of the
// module that calls the loading function ("bin\a.dll" is <caller's folder>/bin/liba.so).
// Neither the current folder nor the library search path is ever used. Folder and file
// elements are matched case-insensitively (platform::fs::NativePath).
//
// A library exports functions by ordinal through one table: the symbol named by
// PLATFORM_ORDINAL_TABLE_NAME, an OrdinalTable, which a library declares with
// PLATFORM_ORDINAL_EXPORTS. GetProcAddress with an ordinal (a "name" pointer whose value is at
// most 0xFFFF, as MAKEINTRESOURCEA makes it) looks the number up there.
//
// Module handles come from the kernel handle table: loading a loaded library again returns
// the same handle and counts a reference; FreeLibrary gives one back, and the handle is
// refused after the last. Failures set the last error: ERROR_MOD_NOT_FOUND (no file of the
// name), ERROR_TOO_MANY_OPEN_FILES (the file is there, but no descriptor was left to load it),
// ERROR_BAD_EXE_FORMAT (the file is there and does not load otherwise), ERROR_PROC_NOT_FOUND,
// ERROR_INVALID_HANDLE. Any thread may call these functions.

#include "platform/sync/BaseTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// The generic function pointer type, so casting it to the real type draws no warning.
using FARPROC = void (*)();

#define MAKEINTRESOURCEA(i)                                                                        \
    (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(i))))

HMODULE LoadLibraryW(const char16_t* name);
HMODULE LoadLibraryA(const char* name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
// The file of a loaded module, or of the program for a null module. A name that does not fit
// is cut to size - 1 units; the result is then size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, char16_t* fileName, DWORD size);

inline HMODULE LoadLibrary(const char16_t* name) {
    return LoadLibraryW(name);
}

namespace platform::dynlib {

// The layout of the ordinal table; version 1.
struct OrdinalExport {
    uint32_t ordinal;
    FARPROC address;
};

struct OrdinalTable {
    uint32_t version;
    uint32_t count;
    const OrdinalExport* entries;
};

constexpr uint32_t kOrdinalTableVersion = 1;
constexpr uint32_t kMaxOrdinals = 0xFFFF;

// The files tried for a module name, in order, relative to `loaderFolder` unless the name's
// folder is absolute; spelled as given (case-insensitive lookup happens when loading).
std::string CandidateFiles(std::string_view name, std::string_view loaderFolder, int index);

// Loads a module as LoadLibraryW does, relative to the given folder instead of the caller's.
HMODULE LoadLibraryFrom(std::u16string_view name, std::string_view folder);

// One reference to a loaded library, given back by the destructor.
class Library {
public:
    Library() = default;
    explicit Library(HMODULE module) : m_module(module) {}
    Library(Library&& other) noexcept : m_module(other.m_module) { other.m_module = nullptr; }
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { Reset(); }

    bool Loaded() const { return m_module != nullptr; }
    HMODULE Handle() const { return m_module; }
    void Reset();

    // A function by name or ordinal, cast to its type; null when missing.
    template <typename F> F Proc(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(m_module, name));
    }
    template <typename F> F Proc(WORD ordinal) const {
        return reinterpret_cast<F>(GetProcAddress(m_module, MAKEINTRESOURCEA(ordinal)));
    }

private:
    HMODULE m_module = nullptr;
};

} // namespace platform::dynlib

#define PLATFORM_ORDINAL_TABLE_NAME "PlatformOrdinalTable"

// One entry of an ordinal table: PLATFORM_ORDINAL(36, LogGate).
#define PLATFORM_ORDINAL(number, function)                                                         \
    ::platform::dynlib::OrdinalExport {                                                            \
        (number), reinterpret_cast<FARPROC>(&(function))                                           \
    }

// Declares the library's ordinal table, at namespace scope in one source file:
// PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(15, IsEnabled), PLATFORM_ORDINAL(36, Gate)).
#define PLATFORM_ORDINAL_EXPORTS(...)                                                              \
    namespace {                                                                                    \
    const ::platform::dynlib::OrdinalExport kPlatformOrdinalEntries[] = {__VA_ARGS__};             \
    }                                                                                              \
    extern "C" __attribute__((visibility("default")))                                              \
    const ::platform::dynlib::OrdinalTable PlatformOrdinalTable;                                   \
    extern "C" __attribute__((visibility("default")))                                              \
    const ::platform::dynlib::OrdinalTable PlatformOrdinalTable = {                                \
        ::platform::dynlib::kOrdinalTableVersion,                                                  \
        static_cast<uint32_t>(sizeof(kPlatformOrdinalEntries) /                                    \
                              sizeof(kPlatformOrdinalEntries[0])),                                 \
        kPlatformOrdinalEntries}
