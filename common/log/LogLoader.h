#pragma once
// The logging client's hold on the outside logging library "jotlog": one loader per component
// server, created on first use, which loads the library once and binds its five entries by
// ordinal (platform/jotlog/JotlogInterface.h). The calls of LogClient.h go through
// LogLoader::Instance(); tests may build loaders of their own from a list of names.
//
// Where the library is looked for: first the absolute path in the environment variable
// CARTAVION_JOTLOG when it is set (a relative value is ignored), then "jotlog.dll",
// "jotlogd.dll", "bin\jotlog.dll", "..\bin\jotlog.dll", "jotlib.netcore.dll",
// "bin\jotlib.netcore.dll", "..\bin\jotlib.netcore.dll" in this order, each relative to the
// folder of the component server itself (libjotlog.so, then jotlog.so; see
// platform/dynlib/DynamicLibrary.h). Neither the current folder nor the library search path
// is used. When nothing loads, the loader stays without a library for good.
//
// Results without the library or without the entry: Gate 0, Write 1, Configure 0,
// IsEnabled 0, SetIniFile 0. Any thread may call every member; the loader keeps no per-call
// state, and a resolved entry is never dropped while the loader lives.

#include "platform/dynlib/DynamicLibrary.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

class Utf8String;

class LogLoader {
public:
    // The component server's loader, created on the first call; null once the component
    // server is being unloaded and the loader has been destroyed.
    static LogLoader* Instance();

    // Looks for the library as described above.
    LogLoader();
    // Looks for the library under the given names only (a list ending with a null entry).
    explicit LogLoader(const char* const* names);
    ~LogLoader();
    LogLoader(const LogLoader&) = delete;
    LogLoader& operator=(const LogLoader&) = delete;

    // The first of the names (ending with a null entry) that loads, relative to this
    // module's folder unless absolute; null when none does.
    static HMODULE LoadFirst(const char* const* names);

    bool Loaded() const { return m_library.Loaded(); }
    HMODULE Module() const { return m_library.Handle(); }
    // The library's entry with this ordinal (1 to 66), or null.
    FARPROC Entry(uint16_t ordinal);

    // The library's entries as the interface has them.
    uint8_t Gate();
    uint8_t Write(const Utf8String* channel, int32_t level, const Utf8String* format,
                  va_list* arguments, int32_t flag);
    uint8_t Configure(int32_t kind, int32_t option, const Utf8String* descriptor, int32_t reserved);
    int32_t IsEnabled();
    uint8_t SetIniFile(const char* path);

    // The logging calls of LogClient.h made on this loader. `arguments` is the caller's
    // started argument list (or null for none).
    uint8_t FormatV(const char* channel, int32_t level, const char* format, va_list* arguments);
    uint8_t Text(const char* channel, int32_t level, const char* text);
    uint8_t Utf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text);
    uint8_t ConfigureOutput(int32_t kind, const char* descriptor, int32_t option);

private:
    static constexpr uint16_t kMaxOrdinal = 66;

    platform::dynlib::Library m_library;
    // Entries by ordinal; index 0 is unused. Filled on first resolution and kept.
    std::atomic<FARPROC> m_entries[kMaxOrdinal + 1] = {};
};
