// The engine tests' stand-in for the logging library: every entry is handed on to the
// recording stand-in beside it (libfakelog.so), so its record reads as before, and every
// write (channel, level, format) is kept as well, for tests that check a line that other lines
// follow.

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/jotlog/JotlogInterface.h"
#include "platform/jotlog/JotlogString.h"
#include "platform/jotlog/tests/lib/FakeJotlog.h"
#include "routing/engine/tests/lib/LoggedLine.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using RecordOfEntry = FakeLogRecord* (*)();

// The recording stand-in, loaded from this library's own folder on first use.
struct RecordingLog {
    // The entry pointers below lead into this library, so the handle is kept in the same object as
    // they are.
    platform::dynlib::Library library;
    jotlog::GateEntry gate = nullptr;
    jotlog::WriteEntry write = nullptr;
    jotlog::ConfigureEntry configure = nullptr;
    jotlog::EnabledEntry enabled = nullptr;
    jotlog::SetConfigurationFileEntry setConfigurationFile = nullptr;
    RecordOfEntry recordOf = nullptr;
};

// The function-local static makes the load happen once, on the first call, and the language makes
// a second thread wait until it is finished. Callers test each pointer before using it, because an
// entry can be null.
const RecordingLog& Recording() {
    static const RecordingLog log = [] {
        RecordingLog loaded;
        Dl_info self{};
        // dladdr finds the shared object that contains this function's own address, which gives
        // this library's file whatever the working directory is. It returns 0 on failure; every
        // entry then stays null and the forwarders below answer with their defaults.
        if (dladdr(reinterpret_cast<const void*>(&Recording), &self) == 0 ||
            self.dli_fname == nullptr) {
            return loaded;
        }
        const std::string path = self.dli_fname;
        // The folder is all that stands before the last slash: "/tmp/t/liba.so" has it at index 6,
        // so the load looks in "/tmp/t".
        loaded.library = platform::dynlib::Library(
            platform::dynlib::LoadLibraryFrom(u"libfakelog.so", path.substr(0, path.rfind('/'))));
        loaded.gate = loaded.library.Proc<jotlog::GateEntry>(jotlog::kGateOrdinal);
        loaded.write = loaded.library.Proc<jotlog::WriteEntry>(jotlog::kWriteOrdinal);
        loaded.configure = loaded.library.Proc<jotlog::ConfigureEntry>(jotlog::kConfigureOrdinal);
        loaded.enabled = loaded.library.Proc<jotlog::EnabledEntry>(jotlog::kEnabledOrdinal);
        loaded.setConfigurationFile = loaded.library.Proc<jotlog::SetConfigurationFileEntry>(
            jotlog::kSetConfigurationFileOrdinal);
        // This entry is looked up by its exported name, while the five above are looked up by
        // ordinal.
        loaded.recordOf = loaded.library.Proc<RecordOfEntry>("FakeLogRecordOf");
        return loaded;
    }();
    return log;
}

// Guards g_lines, which Write appends to and EveryLineLogLines copies and empties.
std::mutex g_lock;
std::vector<rtgtest::LoggedLine> g_lines;

// The text of a string object the client hands over, read from its words.
std::string Text(const void* object) {
    if (object == nullptr) {
        return "";
    }
    // The words are copied out of the client's object, then the record's words from the address
    // found there. A null at any of the three steps gives an empty text.
    jotlog::StringWords words;
    std::memcpy(&words, object, sizeof(words));
    if (words.record == nullptr) {
        return "";
    }
    jotlog::RecordWords record;
    std::memcpy(&record, words.record, sizeof(record));
    return record.data != nullptr ? record.data : "";
}

uint8_t Gate() {
    return Recording().gate != nullptr ? Recording().gate() : 0;
}

// Keeps the line first, then hands the same arguments on. Without a recording entry it answers 1,
// where the other forwarders answer 0.
uint8_t Write(const void* channel, int32_t level, const void* format, va_list* arguments,
              int32_t flag) {
    {
        // The inner block releases the lock before the call below, so the recording library never
        // runs under it.
        const std::lock_guard<std::mutex> held(g_lock);
        // The format is stored unexpanded, so "%d" stays "%d", and the argument list reaches the
        // recording library unread.
        g_lines.push_back({Text(channel), level, Text(format)});
    }
    return Recording().write != nullptr ? Recording().write(channel, level, format, arguments, flag)
                                        : 1;
}

uint8_t Configure(int32_t kind, int32_t option, const void* descriptor, int32_t reserved) {
    return Recording().configure != nullptr
               ? Recording().configure(kind, option, descriptor, reserved)
               : 0;
}

int32_t IsEnabled() {
    return Recording().enabled != nullptr ? Recording().enabled() : 0;
}

uint8_t SetConfigurationFile(const char* path) {
    return Recording().setConfigurationFile != nullptr ? Recording().setConfigurationFile(path) : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) FakeLogRecord* FakeLogRecordOf() {
    return Recording().recordOf != nullptr ? Recording().recordOf() : nullptr;
}

// Copying and clearing happen under one lock, so no write can slip in between and be lost. The
// copy replaces what out held; a null out with clear set just empties the list.
extern "C" __attribute__((visibility("default"))) void
EveryLineLogLines(std::vector<rtgtest::LoggedLine>* out, bool clear) {
    const std::lock_guard<std::mutex> held(g_lock);
    if (out != nullptr) {
        *out = g_lines;
    }
    if (clear) {
        g_lines.clear();
    }
}

PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(jotlog::kGateOrdinal, Gate),
                         PLATFORM_ORDINAL(jotlog::kWriteOrdinal, Write),
                         PLATFORM_ORDINAL(jotlog::kConfigureOrdinal, Configure),
                         PLATFORM_ORDINAL(jotlog::kEnabledOrdinal, IsEnabled),
                         PLATFORM_ORDINAL(jotlog::kSetConfigurationFileOrdinal,
                                          SetConfigurationFile));
